#pragma once
// The query bar's help popover ("?"): the title "Query syntax", the query examples of the help
// dialog, one line on running and comparing, and "More help →", which closes it and opens the
// help dialog. It floats under the "?" button, 380 to 440 pixels wide and at most 60% of the
// window's height (scrolling inside when taller), and closes as every floating popup does.

#include "views/floating_popup.h"

#include <functional>

class QToolButton;

namespace zendrel {

class QueryHelpPopover : public FloatingPopup {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 380;
    static constexpr int kMaxWidth = 440;
    static constexpr int kGap = 4;

    // A popover over the window of `owner` (the bar); `moreHelp` opens the help dialog.
    QueryHelpPopover(QWidget* owner, std::function<void()> moreHelp);

    // Opens under `button`: left edges aligned, 4 pixels below it, pulled back inside the window.
    void openUnder(QWidget* button);

    QToolButton* moreHelpButton() const { return m_more; }

private:
    QToolButton* m_more;
};

} // namespace zendrel
