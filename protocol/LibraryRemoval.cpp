/*
 * Reads removal arguments key by key, so a bad value under one key leaves the fields of the others
 * as they are.
 */
#include "protocol/LibraryRemoval.h"

namespace protocol {

LibraryRemoval LibraryRemoval::fromValue(const engine::Value& arguments)
{
    LibraryRemoval removal;
    if (const engine::Value* entry = arguments.find(removal_key::entry))
        removal.entry = SentLibraryEntry::fromValue(*entry);
    if (const engine::Value* days = arguments.find(removal_key::days); days && days->isInt())
        removal.days = days->asInt();
    if (const engine::Value* unknown = arguments.find(removal_key::unknown); unknown && unknown->isBool())
        removal.unknown = unknown->asBool();
    // A keeper that is text, say, still fills the optional, with isMap false, unlike an absent
    // one.
    if (const engine::Value* keeper = arguments.find(removal_key::keeper); keeper && !keeper->isNull())
        removal.keeper = SentLibraryEntry::fromValue(*keeper);
    return removal;
}

}  // namespace protocol
