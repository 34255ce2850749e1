#pragma once
// How the shell gets the views of a tab: one factory per view mode, registered from the
// application (app/). The shell makes every registered view of a tab when the tab opens, attaches
// its hooks, and shows the one of the tab's view mode; it never names a concrete view.

#include "views/document_view.h"

#include <QString>

#include <functional>

namespace zendrel {

struct DocumentTab;

struct ViewFactory {
    ViewMode mode = ViewMode::Grid;
    // Makes the view of a tab that holds a document: it draws tab.store with the state the
    // record keeps for it, and is rendered once made. The view's widget owns the view (usually
    // they are one object); the tab's page takes the widget.
    std::function<DocumentView*(DocumentTab& tab)> make;
};

} // namespace zendrel
