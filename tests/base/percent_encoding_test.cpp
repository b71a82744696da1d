// Percent-encoding of path bytes.
#include <gtest/gtest.h>

#include "base/PercentEncoding.h"

namespace {

TEST(PercentEncoding, EncodesEveryByteOutsideTheUnreservedSetAndKeepsSlashes)
{
    // Encoding goes byte by byte: é is two bytes and becomes %C3%A9, and 0xFF is encoded although
    // it is no valid text. The percent sign itself becomes %25, so decoding gives back the
    // original path.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/home/u/my proj/build", "/home/u/my%20proj/build"},
        {"/a%b", "/a%25b"},
        {"/caf\xc3\xa9", "/caf%C3%A9"},
        {"/bad\xff", "/bad%FF"},
        {"/keep-._~AZaz09/", "/keep-._~AZaz09/"},
        {"/a+b=c&d?e#f:g@h", "/a%2Bb%3Dc%26d%3Fe%23f%3Ag%40h"},
        {"/tab\there\nnl", "/tab%09here%0Anl"},
    };
    for (const auto& [path, encoded] : cases)
        EXPECT_EQ(bn::percentEncodePath(path), encoded) << path;
}

}  // namespace
