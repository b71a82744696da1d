#pragma once
// One contact as a phone host reports it in the "scan" reply of the contacts
// channel.
#include <string>
#include <vector>

#include "engine/Value.h"
#include "protocol/Decoded.h"

namespace protocol {

namespace contact_item_key {
inline constexpr const char* id = "id";
inline constexpr const char* name = "name";
inline constexpr const char* phones = "phones";
inline constexpr const char* emails = "emails";
}  // namespace contact_item_key

struct ContactItem {
    std::string id;
    std::string name;                 // may be empty or blank
    std::vector<std::string> phones;  // host order
    std::vector<std::string> emails;  // host order

    // {"id", "name", "phones", "emails"}, in this order.
    engine::Value toValue() const;
    // Every key is required: "id" and "name" text, "phones" and "emails"
    // lists of text. Extra keys are ignored.
    static Decoded<ContactItem> fromValue(const engine::Value& map);

    bool operator==(const ContactItem&) const = default;
};

}  // namespace protocol
