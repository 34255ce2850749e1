// Stable documents: what a background reader sees while the tab's store is edited, undone,
// redone and saved, on this thread and on others.
#include "core/edit_journal.h"
#include "core/stable_document.h"
#include "core/text_forms.h"
#include "support/parse_json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zendrel {
namespace {

using testing::parseJson;

Path pathOf(std::initializer_list<PathSegment> segments)
{
    return Path(segments);
}

std::string textOf(const DocumentStore& store)
{
    return jsonText(store, store.root());
}

const std::string kDocument =
    R"({"name":"caf\u00e9","price":1.5,"big":12345678901234567890,"ok":true,"tags":["a","b"],"none":null})";

TEST(StableDocument, KeepsTheValuesItWasTakenWithWhateverIsEditedAfterwards)
{
    DocumentStore store = parseJson(kDocument);
    EditJournal journal(store);
    const std::string before = textOf(store);
    const Path big = pathOf({PathSegment::ofKey("big")});
    StableDocument stable(store);

    // Every kind of scalar changes, kinds change, and the journal goes back and forth.
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("name")}), "a much longer name than before").ok);
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("price")}), "\"free\"").ok);
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("ok")}), "false").ok);
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("none")}), "7").ok);
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("tags"), PathSegment::ofIndex(1)}), "null").ok);
    ASSERT_TRUE(journal.undo());
    ASSERT_TRUE(journal.commit(big, "-2").ok);
    store.replaceText(TextBuffer::fromString("{}"));

    const std::string edited =
        R"({"name":"a much longer name than before","price":"free","big":-2,"ok":false,"tags":["a","b"],"none":7})";
    EXPECT_EQ(textOf(store), edited);
    EXPECT_EQ(textOf(*stable), before);
    EXPECT_EQ(stable->text(), kDocument) << "a save's new text is the store's, not the reader's";
    EXPECT_EQ(stable->numberLiteral(*stable->valueAt(big)), "12345678901234567890");
    EXPECT_EQ(store.numberLiteral(*store.valueAt(big)), "");

    // A second reader sees the document as it is when it is taken; the first still its own.
    StableDocument later(store);
    ASSERT_TRUE(journal.undo()); // big: its file text comes back
    EXPECT_EQ(store.numberLiteral(*store.valueAt(big)), "12345678901234567890");
    ASSERT_TRUE(journal.redo());
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("ok")}), "true").ok);
    EXPECT_EQ(textOf(*later), edited);
    EXPECT_EQ(textOf(*stable), before);

    // With every reader gone, the next reader or edit writes into the values what was kept
    // aside; nothing is lost.
    stable = {};
    later = {};
    const std::string now = textOf(store);
    StableDocument again(store);
    EXPECT_EQ(textOf(*again), now);
    EXPECT_EQ(textOf(store), now);
    again = {};
    ASSERT_TRUE(journal.commit(pathOf({PathSegment::ofKey("name")}), "n").ok);
    EXPECT_EQ(textOf(store), R"({"name":"n","price":"free","big":-2,"ok":true,"tags":["a","b"],"none":7})");
    while (journal.undo()) {
    }
    EXPECT_EQ(textOf(store), before);
    EXPECT_EQ(store.numberLiteral(*store.valueAt(big)), "12345678901234567890");
}

TEST(StableDocument, OutlivesTheStoreItWasTakenFrom)
{
    StableDocument stable;
    {
        auto store = std::make_unique<DocumentStore>(parseJson(kDocument));
        auto journal = std::make_unique<EditJournal>(*store);
        ASSERT_TRUE(journal->commit(pathOf({PathSegment::ofKey("name")}), "kept").ok);
        stable = StableDocument(*store);
        ASSERT_TRUE(journal->commit(pathOf({PathSegment::ofKey("name")}), "not seen").ok);
    } // the tab closes
    EXPECT_EQ(stable->string(*stable->valueAt(pathOf({PathSegment::ofKey("name")}))), "kept");
    EXPECT_EQ(stable->numberLiteral(*stable->valueAt(pathOf({PathSegment::ofKey("big")}))), "12345678901234567890");
    EXPECT_EQ(stable->text(), kDocument);
}

// Readers on their own threads walk the documents handed to them while this thread edits,
// undoes and redoes without pause; each walk must give the text the store had when its document
// was taken. Readers drop their documents often, so edits are kept aside and written back in
// turn (the decoded-string arena grows, and may move, only while nobody reads).
TEST(StableDocument, ReadersOnOtherThreadsSeeOneMomentWhileTheStoreIsEdited)
{
    std::string json = R"({"rows":[)";
    for (int i = 0; i < 2000; ++i)
        json += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"name":"row\n)" + std::to_string(i)
            + R"(","score":1e400,"ok":false})";
    json += "]}";
    DocumentStore store = parseJson(json);
    EditJournal journal(store);
    const std::string original = textOf(store);

    struct Handed {
        StableDocument document;
        std::string expected;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Handed> queue;
    bool done = false;
    std::atomic<int> walks{0};
    std::atomic<int> mismatches{0};
    auto reader = [&] {
        for (;;) {
            Handed handed;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return done || !queue.empty(); });
                if (queue.empty())
                    return;
                handed = std::move(queue.front());
                queue.pop_front();
            }
            if (textOf(*handed.document) != handed.expected)
                ++mismatches;
            ++walks;
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back(reader);

    const char* fields[] = {"id", "name", "score", "ok"};
    const char* entries[] = {"42", "a value long enough to move the arena when it is written back", "true", "null",
                             "-0", "12345678901234567890", "\"quoted\""};
    for (int step = 0; step < 400; ++step) {
        Path path = pathOf({PathSegment::ofKey("rows"), PathSegment::ofIndex(std::uint64_t(step * 37 % 2000)),
                            PathSegment::ofKey(fields[step % 4])});
        if (step % 5 == 3)
            journal.undo();
        else if (step % 5 == 4)
            journal.redo();
        else
            EXPECT_TRUE(journal.commit(path, entries[step % 7]).ok) << entries[step % 7];
        if (step % 4 == 0) {
            Handed handed{StableDocument(store), textOf(store)};
            std::lock_guard lock(mutex);
            queue.push_back(std::move(handed));
            ready.notify_one();
        }
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ready.notify_all();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(walks, 100);
    EXPECT_EQ(mismatches, 0);

    // The store itself holds every edit once the last reader is gone: undoing them all gives
    // the document back as read, redoing them all the edited one.
    const std::string edited = textOf(store);
    while (journal.undo()) {
    }
    EXPECT_EQ(textOf(store), original);
    while (journal.redo()) {
    }
    EXPECT_EQ(textOf(store), edited);
}

} // namespace
} // namespace zendrel
