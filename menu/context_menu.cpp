/*
 * Opens the single context menu and runs its items. open closes any previous menu and builds a
 * popup that deletes itself on close, with one styled button per item. It records the popup in a
 * function-static guarded pointer, positions it and focuses the first button. A click or Enter
 * calls activate with the button's index; arrow keys wrap focus through the buttons, and other
 * keys go to the popup base.
 */
#include "menu/context_menu.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendrel {

namespace {

QPointer<ContextMenu>& openMenu()
{
    // The QPointer turns null by itself once the self-deleting menu is destroyed, so it never
    // points to a freed menu.
    static QPointer<ContextMenu> menu;
    return menu;
}

QString menuStyle(bool dark)
{
    const char* background = dark ? "#2b2d31" : "#ffffff";
    const char* border = dark ? "#45484f" : "#c9ccd1";
    const char* text = dark ? "#e3e5e8" : "#1f2328";
    const char* hover = dark ? "#3a4150" : "#e6eefc";
    // %1 to %4 take the background, border, text and hover colours. Qt style sheets write the
    // namespaced class name with "--" in place of "::".
    return QStringLiteral("zendrel--ContextMenu { background: %1; border: 1px solid %2; border-radius: 4px; }"
                          "QPushButton { background: transparent; color: %3; border: none; text-align: left;"
                          " padding: 5px 12px; border-radius: 3px; }"
                          "QPushButton:hover, QPushButton:focus { background: %4; outline: none; }")
        .arg(QLatin1String(background), QLatin1String(border), QLatin1String(text), QLatin1String(hover));
}

} // namespace

ContextMenu::ContextMenu(QWidget* owner, std::vector<Item> items, bool dark)
    : FloatingPopup(owner, QAccessible::PopupMenu, QStringLiteral("Context menu")), m_items(std::move(items))
{
    setObjectName(QStringLiteral("contextMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(menuStyle(dark));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto* button = new QPushButton(m_items[i].label, this);
        button->setAccessibleName(m_items[i].label);
        button->setAutoDefault(true); // Enter runs the focused item
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { activate(i); });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    setMinimumWidth(kMinWidth);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, dark ? 150 : 70));
    setGraphicsEffect(shadow);
}

ContextMenu* ContextMenu::open(QWidget* owner, const QPoint& globalPos, std::vector<Item> items, bool dark)
{
    closeCurrent();
    if (items.empty() || !owner)
        return nullptr;
    auto* menu = new ContextMenu(owner, std::move(items), dark);
    openMenu() = menu;
    menu->popupAt(globalPos);
    menu->m_buttons.front()->setFocus(Qt::PopupFocusReason);
    return menu;
}

ContextMenu* ContextMenu::current()
{
    ContextMenu* menu = openMenu();
    return menu && menu->isVisible() ? menu : nullptr;
}

void ContextMenu::closeCurrent()
{
    if (ContextMenu* menu = openMenu())
        menu->close();
    openMenu() = nullptr;
}

void ContextMenu::activate(std::size_t index)
{
    if (index >= m_items.size())
        return;
    // The action is copied first, because close() schedules this menu, and m_items with it, for
    // deletion.
    std::function<void()> run = m_items[index].run;
    QPointer<QWidget> owner = this->owner();
    close(); // the menu goes first; the action may open dialogs or another menu
    if (openMenu() == this)
        openMenu() = nullptr;
    if (run)
        run();
    // Focus returns to the owner only when the action did not open another menu, which keeps its
    // own focus.
    if (owner && !current())
        owner->setFocus(Qt::PopupFocusReason);
}

void ContextMenu::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (step == 0 || m_buttons.empty()) {
        FloatingPopup::keyPressEvent(event);
        return;
    }
    // With no button focused, at stays 0, so Down reaches the second item and Up the last.
    int at = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->hasFocus())
            at = int(i);
    const int n = int(m_buttons.size());
    // Adding n keeps the sum non-negative: with 3 buttons and the first focused, Up gives (0 - 1 +
    // 3) % 3 = 2, the last button.
    m_buttons[std::size_t((at + step + n) % n)]->setFocus(Qt::TabFocusReason);
    event->accept();
}

} // namespace zendrel
