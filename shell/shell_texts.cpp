/*
 * Computes the shell's tab indices, window title, size and confirmation texts, and match-count
 * texts from their arguments alone, keeping no state between calls. Callers pass counts, indices
 * and summaries and get back a value, or none where nothing applies.
 */
#include "shell/shell_texts.h"

#include "shell/document_tab.h"

#include <algorithm>

namespace zendrel {

std::optional<int> activeAfterClose(int count, int active, int closed)
{
    // Closing the last tab leaves nothing to activate. A closed tab before the active one shifts
    // it down by one, and one after it leaves it in place. Closing the active tab activates the
    // tab that slides into its place or, at the end, the new last one: count 5, active 4, closed 4
    // gives min(4, 3) = 3.
    if (count - 1 <= 0)
        return std::nullopt;
    if (closed < active)
        return active - 1;
    if (closed > active)
        return active;
    return std::min(closed, count - 2);
}

std::optional<int> nextTabIndex(int count, int active)
{
    if (count < 2)
        return std::nullopt;
    return (active + 1) % count;
}

std::optional<int> previousTabIndex(int count, int active)
{
    if (count < 2)
        return std::nullopt;
    // Adding count before the modulo keeps the result non-negative: active 0 of 3 gives 2.
    return (active - 1 + count) % count;
}

QString titleText(const std::optional<QString>& activeFileName, bool dirty)
{
    if (!activeFileName)
        return QStringLiteral("Zendrel");
    return (dirty ? QStringLiteral("\u25CF ") : QString()) + *activeFileName;
}

std::uint64_t sizeInMegabytes(std::uint64_t bytes)
{
    constexpr std::uint64_t mib = 1048576;
    // Rounds halves up: 1572864 bytes (1.5 MiB) gives 1 + 1 = 2, and 1048575 bytes gives 0 + 1 =
    // 1.
    return bytes / mib + (bytes % mib >= mib / 2 ? 1 : 0);
}

QString oversizeText(const QString& fileName, std::uint64_t bytes)
{
    return QStringLiteral("%1 is %2 MB. Files this large can use several GB of memory and may be slow.")
        .arg(fileName, QString::number(sizeInMegabytes(bytes)));
}

QString discardOneText(const QString& fileName)
{
    return QStringLiteral("%1 has unsaved edits.").arg(fileName);
}

QString discardManyText(const QStringList& fileNames)
{
    constexpr qsizetype kNamed = 5;
    QString text = QStringLiteral("%1 files have unsaved changes.").arg(fileNames.size());
    // With seven names, the text lists the first five and ends with "and 2 more". An empty name
    // shows as "untitled".
    for (qsizetype i = 0; i < std::min(kNamed, fileNames.size()); ++i)
        text += QStringLiteral("\n\u2022 ") + (fileNames[i].isEmpty() ? QStringLiteral("untitled") : fileNames[i]);
    if (fileNames.size() > kNamed)
        text += QStringLiteral("\nand %1 more").arg(fileNames.size() - kNamed);
    return text;
}

std::optional<MatchSummary> summaryOf(const MatchSet* result)
{
    if (!result)
        return std::nullopt;
    return MatchSummary{result->size(), result->overflow()};
}

QString matchCountText(const std::optional<MatchSummary>& search, const std::optional<MatchSummary>& query,
                       const QLocale& locale)
{
    // A search summary takes precedence, so the query's count shows only when there is no search.
    if (search) {
        const QString n = locale.toString(static_cast<qulonglong>(search->count));
        return search->overflow ? QStringLiteral("%1+ matches").arg(n) : QStringLiteral("%1 matches").arg(n);
    }
    if (query) {
        const QString n = locale.toString(static_cast<qulonglong>(query->count));
        return query->overflow ? QStringLiteral("query: %1+ matches (capped)").arg(n)
                               : QStringLiteral("query: %1 matches").arg(n);
    }
    return {};
}

QString matchPositionText(std::size_t position, const MatchSummary& total, const QLocale& locale)
{
    return QStringLiteral("%1 / %2%3")
        .arg(QString::number(position), locale.toString(static_cast<qulonglong>(total.count)),
             total.overflow ? QStringLiteral("+") : QString());
}

} // namespace zendrel
