#pragma once
// Percent-encoding of path bytes for file URIs and Trash info files.
#include <string>
#include <string_view>

namespace bn {

// Every byte outside the unreserved set (letters, digits, "-", ".", "_", "~")
// as "%XX" with upper-case hex digits; "/" is kept. Bytes that are not UTF-8
// are encoded as they are.
std::string percentEncodePath(std::string_view path);

}  // namespace bn
