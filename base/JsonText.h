#pragma once
// The one writer of a JSON string: `text` quoted, with '"', '\\' and the
// control characters escaped (\b \f \n \r \t by name, the rest as \u00XX) and
// every other byte as it is.
#include <string>
#include <string_view>

namespace bn {

void appendJsonString(std::string& out, std::string_view text);

}  // namespace bn
