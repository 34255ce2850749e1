// Reading input made to hurt the reader: keys crafted to collide, a huge string with escapes,
// more lines than a 32-bit counter holds, and documents denser than the reader expects.
#include "core/read_document.h"

#include "bench/colliding_keys.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

namespace zendrel {
namespace {

// The keys all want one slot under the unkeyed hash; under the keyed one they spread, so a
// lookup never walks far and reading stays linear.
TEST(HostileInput, KeysCraftedToCollideSpreadOverTheKeyTable)
{
    const std::vector<std::string> keys = hostile::collidingKeys(8192, 15);
    for (const std::string& key : keys)
        ASSERT_EQ(hostile::unkeyedHash(key) & 0x7FFF, 0u) << key;
    ReadResult read = readDocument("keys.json", hostile::objectOfKeys(keys));
    ASSERT_TRUE(read.store.has_value());
    const DocumentStore& store = *read.store;
    ASSERT_EQ(store.size(store.root()), keys.size());
    EXPECT_LT(store.keys().longestProbe(), 64u);
    EXPECT_EQ(store.number(*store.member(store.root(), keys.back())), double(keys.size() - 1));
}

// Escapes anywhere around the 8-byte steps the reader takes through a string.
TEST(HostileInput, EscapesDecodeWhereverTheyFall)
{
    for (std::size_t at = 0; at < 20; ++at) {
        for (const char* escape : {"\\n", "\\\"", "\\\\", "\\u00e9", "\\ud83d\\ude00", "\\udc00"}) {
            const std::string body = std::string(at, 'a') + escape + std::string(19 - at, 'b');
            ReadResult read = readDocument("s.json", "[\"" + body + "\", \"" + escape + "\"]");
            ASSERT_TRUE(read.store.has_value()) << body;
            const DocumentStore& store = *read.store;
            const std::string_view decoded = store.string(store.child(store.root(), 1));
            EXPECT_EQ(store.string(store.child(store.root(), 0)),
                      std::string(at, 'a') + std::string(decoded) + std::string(19 - at, 'b'));
        }
    }
    ReadResult escaped = readDocument("s.json", R"(["\n\"\\\/\b\f\r\t\u0041\ud83d\ude00\ud800x"])");
    ASSERT_TRUE(escaped.store.has_value());
    EXPECT_EQ(escaped.store->string(escaped.store->child(escaped.store->root(), 0)),
              "\n\"\\/\b\f\r\tA\xF0\x9F\x98\x80\xED\xA0\x80x");
    for (const char* bad : {R"(["a\x"])", R"(["a\u12"])", "[\"a\\\n\"]", "[\"a\x01\"]", R"(["a\)"})
        EXPECT_TRUE(readDocument("s.json", bad).error.has_value()) << bad;
}

// One escape in a long string: the decoded copy is made once, at its size.
TEST(HostileInput, HugeStringWithAnEscapeIsDecodedIntoOneAllocation)
{
    const std::size_t half = std::size_t(16) << 20;
    std::string text = "[\"" + std::string(half, 'a') + "\\n" + std::string(half, 'b') + "\"]";
    ReadResult read = readDocument("big.json", TextBuffer::fromString(text));
    text = std::string();
    ASSERT_TRUE(read.store.has_value());
    const DocumentStore& store = *read.store;
    const std::string_view value = store.string(store.child(store.root(), 0));
    ASSERT_EQ(value.size(), 2 * half + 1);
    EXPECT_EQ(value[half], '\n');
    EXPECT_EQ(value.back(), 'b');
    // The text and one decoded copy; growing the copy byte by byte would have doubled it.
    EXPECT_LT(store.memoryBytes(), 2 * (2 * half + 4) + (std::size_t(1) << 20));
}

// Far more values per byte than the node arrays were first reserved for: they grow, keeping
// every value.
TEST(HostileInput, DenseDocumentsGrowPastTheFirstReservation)
{
    std::string text = "[";
    for (int i = 0; i < 3000000; ++i)
        text += (i ? "," : "") + std::to_string(i % 10);
    text += "]";
    ReadResult read = readDocument("dense.json", text);
    ASSERT_TRUE(read.store.has_value());
    const DocumentStore& store = *read.store;
    ASSERT_EQ(store.size(store.root()), 3000000u);
    double sum = 0;
    for (std::size_t i = 0; i < 3000000; ++i)
        sum += store.number(store.child(store.root(), i));
    EXPECT_EQ(sum, 4.5 * 3000000);
    EXPECT_EQ(store.number(store.child(store.root(), 2999999)), 9.0);
}

#ifndef _WIN32 // the page mapped many times over is a Linux memfd
// 2^31 + 1 line feeds, then a bad line: its number does not fit in 32 bits. The line feeds are
// one shared page of memory mapped again and again, so the test needs little real memory.
TEST(HostileInput, JsonLinesCountsLinesPastTwoToTheThirtyOne)
{
    const std::size_t block = std::size_t(1) << 20, blocks = 2048; // 2^31 bytes of line feeds
    const std::string tail = "\n{\"a\":";
    int shared = memfd_create("line-feeds", 0);
    ASSERT_GE(shared, 0);
    ASSERT_EQ(ftruncate(shared, off_t(block)), 0);
    void* feeds = mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_SHARED, shared, 0);
    ASSERT_NE(feeds, MAP_FAILED);
    std::memset(feeds, '\n', block);
    munmap(feeds, block);
    std::shared_ptr<TextBuffer> text = TextBuffer::allocate(block * blocks + tail.size());
    for (std::size_t i = 0; i < blocks; ++i)
        ASSERT_NE(mmap(text->data() + i * block, block, PROT_READ, MAP_SHARED | MAP_FIXED, shared, 0), MAP_FAILED);
    close(shared);
    std::memcpy(text->data() + block * blocks, tail.data(), tail.size());

    ReadResult read = readDocument("huge.jsonl", Text(text));
    ASSERT_TRUE(read.error.has_value());
    EXPECT_EQ(*read.error, (ParseError{(std::int64_t(1) << 31) + 2, 6, "ValueExpected"}));
    EXPECT_EQ(read.error->text(), "Parse error at line 2147483650, column 6: ValueExpected");
}
#endif

} // namespace
} // namespace zendrel
