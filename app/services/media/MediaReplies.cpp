/*
 * Turns the dynamically typed replies of the media host into typed records, or into a type error
 * naming the key or reply that did not fit. Small readers for text, flags and numbers carry the
 * rules on absent and null values, and the public readers combine them. Items go through
 * ItemFields, which finds the known keys in one pass, and then readItem, which checks and converts
 * them. Single items, document lists and pages share that path, but a page first sets aside
 * certain unusable items so that they do not fail the rest. The functions keep no state between
 * calls.
 */
#include "app/services/media/MediaReplies.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>

#include "protocol/MediaMethods.h"

namespace bn {

namespace {

Error wrongShape(const QString& what) { return Error::type(QStringLiteral("Invalid media reply: %1").arg(what)); }

// Absent, null and non-boolean values all count as false, so a permission or mark holds only when
// the host plainly says true.
bool isTrue(const engine::Value* value) { return value && value->isBool() && *value->asBool(); }
bool isTrue(const engine::Value& map, const char* key) { return isTrue(map.find(key)); }

// The mirror of isTrue: only an explicit false gives false. It suits flags whose default is true,
// such as sizeKnown, where an absent key must not change the default.
bool isNotFalse(const engine::Value* value) { return !(value && value->isBool() && !*value->asBool()); }

// An empty string passes here. A caller that needs content must check for it, as readItem does for
// the uri.
Result<QString> requiredText(const engine::Value* value, const char* key)
{
    if (!value || !value->isString())
        return wrongShape(QString::fromLatin1(key));
    return QString::fromStdString(*value->asString());
}

// Absent and null both give an empty string, but a present value of another type still fails.
Result<QString> optionalText(const engine::Value* value, const char* key)
{
    if (!value || value->isNull())
        return QString();
    if (!value->isString())
        return wrongShape(QString::fromLatin1(key));
    return QString::fromStdString(*value->asString());
}
Result<QString> optionalText(const engine::Value& map, const char* key) { return optionalText(map.find(key), key); }

// The values of the keys an item map may carry, found in one pass over the
// map (a page holds hundreds of items): for each key the first value, as
// Value::find gives it.
class ItemFields {
public:
    // The order must match the names array in the constructor, because a key's position there is
    // its index in values_. Count stays last, as it sizes both arrays.
    enum Key {
        Uri,
        Name,
        Mime,
        Size,
        Date,
        Width,
        Height,
        Path,
        Revision,
        Source,
        CanDelete,
        Screenshot,
        ScreenRecording,
        ExactComparable,
        SizeKnown,
        Count
    };

    // Stores pointers into the item's map and copies nothing, so the Value must outlive this
    // object. A value that is not a map leaves all fields null; readItem then reports the wrong
    // shape.
    explicit ItemFields(const engine::Value& item)
    {
        using namespace protocol::item_key;
        static const std::array<std::string_view, Count> names{
            uri,      name,     mime,   size,      date,       width,           height,
            path,     revision, source, canDelete, screenshot, screenRecording, exactComparable,
            sizeKnown};
        const engine::Map* map = item.asMap();
        if (!map)
            return;
        for (const auto& [key, value] : *map) {
            const std::string* text = key.asString();
            if (!text)
                continue;
            for (std::size_t k = 0; k < names.size(); ++k)
                if (*text == names[k]) {
                    // A repeated key keeps its first value; later ones are passed over.
                    if (!values_[k])
                        values_[k] = &value;
                    // The names differ from each other, so no other name can match this key.
                    break;
                }
        }
    }
    const engine::Value* operator[](Key key) const { return values_[std::size_t(key)]; }

private:
    std::array<const engine::Value*, Count> values_{};
};

// The list is required and must hold only strings: an absent key, a null or one element of another
// type fails the whole list.
Result<QStringList> textList(const engine::Value& map, const char* key)
{
    const engine::Value* value = map.find(key);
    if (!value || !value->isList())
        return wrongShape(QString::fromLatin1(key));
    QStringList list;
    for (const engine::Value& element : *value->asList()) {
        if (!element.isString())
            return wrongShape(QString::fromLatin1(key));
        list.push_back(QString::fromStdString(*element.asString()));
    }
    return list;
}

// A size, date, width or height sent as a floating-point number that cuts to
// no 64-bit integer.
bool hasUnusableNumber(const ItemFields& fields)
{
    using namespace protocol::item_key;
    // These are the four numbers readItem converts. One added there but not here would fail the
    // whole page when it is NaN, instead of skipping its item.
    for (const auto& [key, field] : {std::pair{size, ItemFields::Size}, std::pair{date, ItemFields::Date},
                                     std::pair{width, ItemFields::Width}, std::pair{height, ItemFields::Height}}) {
        const engine::Value* value = fields[field];
        // Only doubles are judged here. A size sent as NaN makes the item skippable, while a size
        // sent as a string is left for readItem to reject as a wrong shape.
        if (value && value->isDouble() && !readMediaNumber(value, key, false))
            return true;
    }
    return false;
}

Result<MediaItem> readItem(const engine::Value& value, const ItemFields& fields)
{
    using namespace protocol::item_key;
    using F = ItemFields;
    // The fields of a value that is not a map are all null, so without this test the error would
    // name the uri rather than the item.
    if (!value.isMap())
        return wrongShape(QStringLiteral("item"));
    MediaItem item;
    auto itemUri = requiredText(fields[F::Uri], uri);
    if (!itemUri)
        return itemUri.error();
    // The uri is what later host calls use to name the item, so an empty one is refused even
    // though requiredText accepts it.
    if (itemUri.value().isEmpty())
        return wrongShape(QStringLiteral("empty uri"));
    auto itemName = requiredText(fields[F::Name], name);
    if (!itemName)
        return itemName.error();
    auto itemMime = requiredText(fields[F::Mime], mime);
    if (!itemMime)
        return itemMime.error();
    item.uri = itemUri.value();
    item.name = itemName.value();
    item.mime = itemMime.value();
    // Each tuple pairs a key, used for the error text, with its field and the member to fill.
    // Absent or null numbers become 0, and negative ones are raised to 0: a width of -5 is stored
    // as 0.
    for (auto [key, field, target] :
         {std::tuple{size, F::Size, &item.size}, std::tuple{date, F::Date, &item.date},
          std::tuple{width, F::Width, &item.width}, std::tuple{height, F::Height, &item.height}}) {
        auto number = readMediaNumber(fields[field], key, false);
        if (!number)
            return number.error();
        *target = std::max<qint64>(0, number.value());
    }
    auto itemPath = optionalText(fields[F::Path], path);
    if (!itemPath)
        return itemPath.error();
    auto itemRevision = optionalText(fields[F::Revision], revision);
    if (!itemRevision)
        return itemRevision.error();
    item.path = itemPath.value();
    item.revision = itemRevision.value();
    const engine::Value* itemSource = fields[F::Source];
    // Only the exact document word marks a picked document. An absent, unknown or non-text source
    // is treated as a library item and does not fail.
    item.isDocument = itemSource && itemSource->isString() && *itemSource->asString() == documentSource;
    item.canDelete = isTrue(fields[F::CanDelete]);
    item.screenshot = isTrue(fields[F::Screenshot]);
    item.screenRecording = isTrue(fields[F::ScreenRecording]);
    item.exactComparable = isNotFalse(fields[F::ExactComparable]);
    // The flag alone does not decide this. A raw size of -1 has already been stored as 0, so the
    // original field is read again below to tell it from a true 0.
    item.sizeKnown = isNotFalse(fields[F::SizeKnown]);
    // A negative size is unknown, never a number to add up or format.
    if (const auto raw = readMediaNumber(fields[F::Size], size, false); raw && raw.value() < 0)
        item.sizeKnown = false;
    return item;
}

}  // namespace

// The key is used only for the error text. With `required` set, null fails just as an absent value
// does, and `ifNull` is not used.
Result<qint64> readMediaNumber(const engine::Value* value, const char* key, bool required, qint64 ifNull)
{
    if (!value)
        return required ? Result<qint64>(wrongShape(QString::fromLatin1(key))) : Result<qint64>(ifNull);
    if (value->isNull())
        return required ? Result<qint64>(wrongShape(QString::fromLatin1(key))) : Result<qint64>(ifNull);
    if (value->isInt())
        return qint64(*value->asInt());
    if (value->isDouble()) {
        // Cutting comes before the range test, so 12.9 gives 12 and -0.5 gives 0. NaN and
        // infinities pass through trunc unchanged and are caught below. The test must precede the
        // cast, since converting a double outside the range of qint64 is undefined behaviour in
        // C++. The lower bound itself, -2^63, is a valid qint64, hence "<" there and ">=" above.
        const double number = std::trunc(*value->asDouble());
        // 2^63 is the first double past the int64 range.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return wrongShape(QString::fromLatin1(key));
        return qint64(number);
    }
    return wrongShape(QString::fromLatin1(key));
}

Result<MediaAccess> readMediaAccess(const engine::Value& reply)
{
    using namespace protocol::access_key;
    if (!reply.isMap())
        return wrongShape(QStringLiteral("access"));
    auto version = optionalText(reply, selectionVersion);
    if (!version)
        return version.error();
    // The values are matched to MediaAccess by position, so reordering its fields would silently
    // swap permissions. A flag missing from the reply reads as false and grants nothing.
    return MediaAccess{isTrue(reply, supported), isTrue(reply, images), isTrue(reply, videos), isTrue(reply, selected),
                       version.value()};
}

Result<MediaItem> readMediaItem(const engine::Value& value) { return readItem(value, ItemFields(value)); }

// One bad element fails the whole list; unlike readMediaPage, nothing is skipped or counted here.
Result<MediaItems> readMediaItems(const engine::Value& reply)
{
    if (!reply.isList())
        return wrongShape(QStringLiteral("items"));
    MediaItems items;
    items.reserve(reply.asList()->size());
    for (const engine::Value& element : *reply.asList()) {
        auto item = readMediaItem(element);
        if (!item)
            return item.error();
        items.push_back(std::move(item).value());
    }
    return items;
}

Result<MediaPage> readMediaPage(const engine::Value& reply)
{
    using namespace protocol::page_key;
    if (!reply.isMap())
        return wrongShape(QStringLiteral("page"));
    const engine::Value* list = reply.find(items);
    if (!list || !list->isList())
        return wrongShape(QString::fromLatin1(items));
    // An item without identity, or with a number no count can hold (NaN, an
    // infinity, beyond 64 bits), cannot be listed: it counts as skipped.
    MediaItems pageItems;
    qint64 unreadable = 0;
    pageItems.reserve(list->asList()->size());
    for (const engine::Value& element : *list->asList()) {
        const ItemFields fields(element);
        const engine::Value* uri = fields[ItemFields::Uri];
        // Only an empty uri or an unusable number skips an item. A missing uri, or an element that
        // is not a map, goes on to readItem and fails the page.
        if ((uri && uri->isString() && uri->asString()->empty()) || hasUnusableNumber(fields)) {
            ++unreadable;
            continue;
        }
        auto item = readItem(element, fields);
        if (!item)
            return item.error();
        pageItems.push_back(std::move(item).value());
    }
    // The cursor is required: falling back to 0 would hand the caller a made-up position for the
    // next page.
    auto cursor = readMediaNumber(reply.find(after), after, true);
    if (!cursor)
        return cursor.error();
    auto left = readMediaNumber(reply.find(skipped), skipped, false);
    if (!left)
        return left.error();
    // The host's own count and the items left out above are added together: 3 from the host and 2
    // here give 5. A negative host count is taken as 0 first, so it cannot hide the local ones.
    return MediaPage{std::move(pageItems), cursor.value(), isTrue(reply, done),
                     std::max<qint64>(0, left.value()) + unreadable};
}

Result<MediaMeasurement> readMediaMeasurement(const engine::Value& reply, const MediaItem& item)
{
    using namespace protocol::measure_key;
    if (!reply.isMap())
        return wrongShape(QStringLiteral("measure"));
    auto bytes = readMediaNumber(reply.find(size), size, true);
    if (!bytes)
        return bytes.error();
    // A listing may carry an unknown size, but a measurement exists to supply one, so a negative
    // value fails here instead of being raised to 0.
    if (bytes.value() < 0)
        return wrongShape(QStringLiteral("negative size"));
    // An absent or null digest is allowed and leaves the measurement without one. An empty string
    // still counts as a digest, and any other type fails.
    const engine::Value* text = reply.find(digest);
    std::optional<QString> contentDigest;
    if (text && text->isString())
        contentDigest = QString::fromStdString(*text->asString());
    else if (text && !text->isNull())
        return wrongShape(QString::fromLatin1(digest));
    return MediaMeasurement{item.measured(bytes.value()), contentDigest};
}

Result<std::vector<std::optional<MediaMeasurement>>> readMediaMeasurements(const engine::Value& reply,
                                                                           const MediaItems& items)
{
    const engine::Value* list = reply.isMap() ? reply.find(protocol::measure_key::items) : nullptr;
    // Results are matched to items by index alone, so a list of another length is refused as a
    // whole; otherwise sizes could land on the wrong items.
    if (!list || !list->isList() || list->asList()->size() != items.size())
        return wrongShape(QStringLiteral("measureMany"));
    std::vector<std::optional<MediaMeasurement>> measured;
    measured.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto one = readMediaMeasurement((*list->asList())[i], items[i]);
        // An entry's error is dropped and an empty slot takes its place, which keeps index i of
        // the result in step with items[i].
        measured.push_back(one.ok() ? std::optional(std::move(one.value())) : std::nullopt);
    }
    return measured;
}

Result<DeletionOutcome> readDeletionOutcome(const engine::Value& reply)
{
    using namespace protocol::deletion_key;
    if (!reply.isMap())
        return wrongShape(QStringLiteral("delete"));
    DeletionOutcome outcome;
    outcome.cancelled = isTrue(reply, cancelled);
    // All three lists must be present even when the outcome is cancelled; an absent one fails the
    // reply rather than reading as empty.
    for (auto [key, target] : {std::pair{removed, &outcome.removed}, std::pair{failed, &outcome.failed},
                               std::pair{unverified, &outcome.unverified}}) {
        auto list = textList(reply, key);
        if (!list)
            return list.error();
        *target = list.value();
    }
    return outcome;
}

Result<QSet<QString>> readMediaScope(const engine::Value& reply)
{
    // Null is accepted as an empty scope, while any other value that is not a list fails. Repeated
    // uris merge in the set.
    if (reply.isNull())
        return QSet<QString>();
    if (!reply.isList())
        return wrongShape(QStringLiteral("scope"));
    QSet<QString> uris;
    for (const engine::Value& element : *reply.asList()) {
        if (!element.isString())
            return wrongShape(QStringLiteral("scope"));
        uris.insert(QString::fromStdString(*element.asString()));
    }
    return uris;
}

Result<QString> readPickedDocuments(const engine::Value& reply)
{
    using namespace protocol::pick_key;
    if (!reply.isMap())
        return wrongShape(QStringLiteral("pickDocuments"));
    // Cancelling is a successful result with a fixed text, not an error. It returns before the
    // counts are read, so a cancelled reply need not carry them.
    if (isTrue(reply, cancelled))
        return kSelectionCancelled;
    auto picked = readMediaNumber(reply.find(count), count, true);
    if (!picked)
        return picked.error();
    auto left = readMediaNumber(reply.find(ignored), ignored, true);
    if (!left)
        return left.error();
    const qint64 documents = picked.value();
    const qint64 skipped = left.value();
    // Each arg call fills the lowest marker left, so the calls must follow the order of the
    // sentence. Counts of 1 and 2 start it as "1 local document available. 2 unsupported or
    // inaccessible files skipped."
    return QStringLiteral(
               "%1 local %2 available. %3 unsupported or inaccessible %4 skipped. Photos and "
               "videos should be scanned through media access.")
        .arg(documents)
        .arg(documents == 1 ? QStringLiteral("document") : QStringLiteral("documents"))
        .arg(skipped)
        .arg(skipped == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

}  // namespace bn
