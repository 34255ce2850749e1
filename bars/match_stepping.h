#pragma once
// Stepping through the matches of the active tab (Enter, Shift+Enter, "↑", "↓" in the bars).

namespace zendrel {

class ShellServices;

// Steps by `delta` (+1 or -1). A view that steps through matches of its own (the flat table) is
// asked first; otherwise the search result, or else the query result, is stepped through in the
// grid: from none, +1 goes to the first match and -1 to the last, then on, wrapping at both
// ends. The status bar and the count of the bar whose result was stepped say "{position} /
// {total}" until the next update of the commands. False when there was nothing to step through.
bool stepMatches(ShellServices& shell, int delta);

} // namespace zendrel
