/*
 * Lets the active view step first; otherwise wraps an index over the tab's stepped match set and
 * writes the position into the live tab state.
 */
#include "bars/match_stepping.h"

#include "shell/shell_services.h"
#include "shell/shell_texts.h"

namespace zendrel {

bool stepMatches(ShellServices& shell, int delta)
{
    DocumentTab* tab = shell.activeTab();
    if (!tab || !tab->hasDocument())
        return false;
    if (DocumentView* view = tab->activeView(); view && view->stepFind(delta)) {
        shell.updateCommands(); // its count text goes into the bars
        return true;
    }
    const MatchSetPtr result = tab->stepped();
    if (!result || result->empty() || !tab->view(ViewMode::Grid))
        return false;
    const auto n = long(result->size());
    const long current = tab->currentMatch >= 0 && tab->currentMatch < n ? tab->currentMatch : -1;
    // An out-of-range index counts as none. E.g. n=5, current 0, delta -1 gives ((0-1)%5+5)%5 = 4,
    // the last match.
    const long next = current < 0 ? (delta > 0 ? 0 : n - 1) : ((current + delta) % n + n) % n;
    shell.showMatch(int(next));
    const QString position = matchPositionText(std::size_t(next) + 1, {result->size(), result->overflow()});
    TabState& state = shell.live();
    // With a live search result the search bar's count is set; otherwise the query bar's count is
    // set and its error style cleared.
    if (state.searchResult) {
        state.searchBar.count = position;
    } else {
        state.queryBar.count = position;
        state.queryBar.error = false;
    }
    return true;
}

} // namespace zendrel
