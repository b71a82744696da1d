/*
 * Builds contacts from the host's reply, converting its UTF-8 strings to QString, and decides how
 * a contact with a blank name is shown and whether details are missing.
 */
#include "app/features/contacts/domain/ContactRecord.h"

#include "protocol/ContactItem.h"

namespace bn {

namespace {

QStringList toTexts(const std::vector<std::string>& texts)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const auto& text : texts)
        list.append(QString::fromStdString(text));
    return list;
}

}  // namespace

// Only the test trims: " Ann " is returned with its spaces.
QString ContactRecord::displayName() const { return name.trimmed().isEmpty() ? QStringLiteral("No name") : name; }

bool ContactRecord::incomplete() const { return name.trimmed().isEmpty() || (phones.isEmpty() && emails.isEmpty()); }

Result<ContactRecord> ContactRecord::fromMap(const engine::Value& map)
{
    auto item = protocol::ContactItem::fromValue(map);
    // The item may be read only past this check.
    if (!item)
        return Error::type(QString::fromStdString(item.error().message));
    return ContactRecord{QString::fromStdString(item->id), QString::fromStdString(item->name), toTexts(item->phones),
                         toTexts(item->emails)};
}

}  // namespace bn
