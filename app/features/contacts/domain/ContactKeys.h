#pragma once
// The keys two contacts can share: a normalised phone number or an e-mail
// address.
#include <QString>
#include <optional>

namespace bn {

// "phone:<digits>" or "phone:<digits>:<extension>". An extension ("ext",
// "ext.", "x" or "#" and digits at the end, any case) is cut off first; then
// every character that is not an ASCII digit goes, and a leading "00" with
// it. 7 to 15 digits give a key, other counts none. A leading "+" is simply
// dropped, so +41 44 123 45 67 and 0041 44 123 45 67 share a key.
std::optional<QString> normalizedPhone(const QString& phone);

// "email:<address>" of the trimmed, lower-cased address when it looks like
// one (something@something.something without spaces), else none.
std::optional<QString> emailKey(const QString& email);

}  // namespace bn
