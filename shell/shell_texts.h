#pragma once
// The shell's rules and texts that depend on nothing but their arguments: which tab becomes
// active, the title, the confirmation texts and the match counts.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zendrel {

class MatchSet;

// The size of a search or query result as the status bar and the bars show it.
struct MatchSummary {
    std::size_t count = 0;
    bool overflow = false;
};
// The summary of a result; none for no result.
std::optional<MatchSummary> summaryOf(const MatchSet* result);

// The tab that becomes active when tab `closed` of `count` tabs is closed while `active` is
// active; none when no tab is left.
std::optional<int> activeAfterClose(int count, int active, int closed);

// (active + 1) mod count and (active - 1 + count) mod count; none with fewer than two tabs.
std::optional<int> nextTabIndex(int count, int active);
std::optional<int> previousTabIndex(int count, int active);

// "● " when dirty, then the file name; "Zendrel" with no tab.
QString titleText(const std::optional<QString>& activeFileName, bool dirty);

// The size in whole MiB, halves rounded upward.
std::uint64_t sizeInMegabytes(std::uint64_t bytes);
QString oversizeText(const QString& fileName, std::uint64_t bytes);

// "{fileName} has unsaved edits." or "{count} files have unsaved changes.", followed by the
// names of the first five, one a line, and "and {n} more" for the rest.
QString discardOneText(const QString& fileName);
QString discardManyText(const QStringList& fileNames);

// The status bar's match count: "{n} matches" / "{n}+ matches" for a search, else
// "query: {n} matches" / "query: {n}+ matches (capped)" for a query, else empty.
QString matchCountText(const std::optional<MatchSummary>& search, const std::optional<MatchSummary>& query,
                       const QLocale& locale = QLocale());
// The count while stepping through matches: "{position} / {total}", then "+" for a capped
// result; the position (from 1) in plain digits, the total with the locale's grouping.
QString matchPositionText(std::size_t position, const MatchSummary& total, const QLocale& locale = QLocale());

} // namespace zendrel
