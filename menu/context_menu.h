#pragma once
// The context menu of the document views: a floating panel at least 200 pixels wide, with a
// shadow, holding one full-width button per item. At most one is open: opening another closes
// it. Clicking an item closes the menu, then runs the item. Arrow keys move between the items,
// Enter or Space runs one, Escape closes (the popup base).

#include "views/floating_popup.h"

#include <QString>

#include <functional>
#include <vector>

class QPushButton;

namespace zendrel {

class ContextMenu : public FloatingPopup {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 200;

    struct Item {
        QString label;
        std::function<void()> run;
    };

    // Opens a menu of `items` over the window of `owner` with its top-left corner at `globalPos`
    // (pulled back inside the window), in the dark or light colours, replacing the open one; with
    // no items nothing opens (and null is answered). The menu takes the keyboard focus.
    static ContextMenu* open(QWidget* owner, const QPoint& globalPos, std::vector<Item> items, bool dark);
    // The open menu, or null.
    static ContextMenu* current();
    static void closeCurrent();

    const std::vector<QPushButton*>& buttons() const { return m_buttons; }
    // Does what a click on item `index` does.
    void activate(std::size_t index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ContextMenu(QWidget* owner, std::vector<Item> items, bool dark);

    std::vector<Item> m_items;
    std::vector<QPushButton*> m_buttons;
};

} // namespace zendrel
