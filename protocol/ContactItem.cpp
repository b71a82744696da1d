/*
 * Converts a contact to and from the engine's map value. Decoding walks two tables that pair a key
 * with the member it fills, texts before lists, and stops at the first key that does not fit, so
 * the error names that one alone. The item is returned only after both tables pass.
 */
#include "protocol/ContactItem.h"

namespace protocol {

namespace {

engine::Value textList(const std::vector<std::string>& texts)
{
    engine::List list;
    list.reserve(texts.size());
    for (const auto& text : texts)
        list.emplace_back(text);
    return list;
}

// A null value, as for an absent key, counts as not a list, while an empty list succeeds. When an
// entry is not text, the ones before it stay in out; fromValue then drops the whole item.
bool readTextList(const engine::Value* value, std::vector<std::string>& out)
{
    const engine::List* list = value ? value->asList() : nullptr;
    if (!list)
        return false;
    out.reserve(list->size());
    for (const auto& entry : *list) {
        const std::string* text = entry.asString();
        if (!text)
            return false;
        out.push_back(*text);
    }
    return true;
}

}  // namespace

engine::Value ContactItem::toValue() const
{
    return engine::Map{{contact_item_key::id, id},
                       {contact_item_key::name, name},
                       {contact_item_key::phones, textList(phones)},
                       {contact_item_key::emails, textList(emails)}};
}

Decoded<ContactItem> ContactItem::fromValue(const engine::Value& map)
{
    if (!map.isMap())
        return ShapeError{"Contact must be a map"};
    ContactItem item;
    const std::pair<const char*, std::string*> texts[] = {{contact_item_key::id, &item.id},
                                                          {contact_item_key::name, &item.name}};
    for (const auto& [key, target] : texts) {
        const engine::Value* v = map.find(key);
        const std::string* s = v ? v->asString() : nullptr;
        // A missing key and one of another type both end as null here, so they share one message.
        if (!s)
            return ShapeError{std::string("Contact \"") + key + "\" must be text"};
        *target = *s;
    }
    const std::pair<const char*, std::vector<std::string>*> lists[] = {{contact_item_key::phones, &item.phones},
                                                                       {contact_item_key::emails, &item.emails}};
    for (const auto& [key, target] : lists) {
        if (!readTextList(map.find(key), *target))
            return ShapeError{std::string("Contact \"") + key + "\" must be a list of text"};
    }
    return item;
}

}  // namespace protocol
