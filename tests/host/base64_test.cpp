#include "host/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace zendrel::base64 {
namespace {

TEST(Base64, EncodesRfc4648Vectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(encode(bytes), text);
        std::string decoded;
        EXPECT_EQ(decode(text, decoded), std::nullopt) << text;
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, ChunksOfMultipleOfThreeConcatenateToWholeEncoding)
{
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>(i * 7);
    std::string chunked;
    for (std::size_t at = 0; at < bytes.size(); at += 32766)
        encodeAppend(std::string_view(bytes).substr(at, 32766), chunked);
    EXPECT_TRUE(chunked == encode(bytes));
}

TEST(Base64, RejectsMalformedText)
{
    const char* malformed[] = {
        "Zg",       // missing padding
        "Zg=",      // wrong length
        "Zg=a",     // padding inside
        "Z===",     // too much padding
        "Zh==",     // non-zero trailing bits: not canonical
        "Zm9=",     // non-zero trailing bits with one pad
        "Zm 9v",    // whitespace
        "Zm9v\n",   // newline
        "Zm-_",     // URL-safe alphabet
        "=Zm9",     // leading padding
    };
    for (const char* text : malformed) {
        std::string out;
        std::optional<std::string> message = decode(text, out);
        ASSERT_TRUE(message.has_value()) << text;
        EXPECT_FALSE(message->empty());
    }
}

} // namespace
} // namespace zendrel::base64
