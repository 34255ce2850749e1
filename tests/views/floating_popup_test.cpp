// Tests of the floating-popup base on the offscreen platform, through a small popup in a real
// window: where it is placed, and each way it closes (an outside press but not the press that
// opened it, Escape, a scroll of the grid view under it, a tab change, the end of its owner).
#include "core/read_document.h"
#include "views/floating_popup.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace zendrel {
namespace {

class TestPopup : public FloatingPopup {
public:
    explicit TestPopup(QWidget* owner, QSize size = {100, 50})
        : FloatingPopup(owner, QAccessible::PopupMenu, QStringLiteral("Test menu")),
          field(new QLineEdit(this))
    {
        setFixedSize(size);
        field->setGeometry(5, 5, 60, 20);
    }
    QLineEdit* field;
};

// A widget that opens a popup on a press and lets the press go on to its parent, as a view's
// click on a menu button does.
class Opener : public QWidget {
public:
    using QWidget::QWidget;
    FloatingPopup* popup = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        popup->popupBelow(QRect(mapToGlobal(QPoint(0, 0)), size()), 2);
        event->ignore();
    }
};

// Records the keys that reach it.
class KeyTarget : public QWidget {
public:
    using QWidget::QWidget;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { escapes += event->key() == Qt::Key_Escape; }
};

class Window {
public:
    Window()
    {
        window.resize(400, 300);
        opener = new Opener(&window);
        opener->setGeometry(10, 10, 60, 20);
        other = new KeyTarget(&window);
        other->setGeometry(10, 200, 100, 80);
        other->setFocusPolicy(Qt::StrongFocus);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint global(QPoint windowPos) const { return window.mapToGlobal(windowPos); }
    // Lets the popup's triggers arm.
    static void settle() { QApplication::processEvents(); }

    QWidget window;
    Opener* opener;
    KeyTarget* other;
};

TEST(FloatingPopup, IsPlacedAtLeastFourPixelsInsideTheWindowNearEveryEdge)
{
    Window w;
    struct Case {
        const char* name;
        QPoint wanted;
        QSize size;
        QPoint placed;
    };
    for (const Case& c : {Case{"inside", {10, 10}, {100, 50}, {10, 10}},
                          Case{"top-left corner", {0, 0}, {100, 50}, {4, 4}},
                          Case{"beyond the top-left", {-50, -80}, {100, 50}, {4, 4}},
                          Case{"right edge", {390, 10}, {100, 50}, {296, 10}},
                          Case{"bottom edge", {10, 290}, {100, 50}, {10, 246}},
                          Case{"bottom-right corner", {399, 299}, {100, 50}, {296, 246}},
                          Case{"larger than the window", {50, 50}, {500, 400}, {4, 4}}}) {
        SCOPED_TRACE(c.name);
        TestPopup popup(&w.window, c.size);
        popup.popupAt(w.global(c.wanted));
        EXPECT_TRUE(popup.isVisible());
        EXPECT_EQ(popup.pos(), c.placed);
    }
}

TEST(FloatingPopup, IsPlacedUnderItsAnchorOrAboveWhenThereIsNoRoom)
{
    Window w;
    TestPopup popup(&w.window);
    popup.popupBelow(QRect(w.global({20, 30}), QSize(80, 22)), 2);
    EXPECT_EQ(popup.pos(), QPoint(20, 54));
    popup.popupBelow(QRect(w.global({350, 30}), QSize(40, 22)), 4);
    EXPECT_EQ(popup.pos(), QPoint(296, 56)); // pulled back from the right edge
    popup.popupBelow(QRect(w.global({20, 260}), QSize(80, 22)), 4, true);
    EXPECT_EQ(popup.pos(), QPoint(20, 206)); // above the anchor
    popup.popupBelow(QRect(w.global({20, 260}), QSize(80, 22)), 4, false);
    EXPECT_EQ(popup.pos(), QPoint(20, 246)); // kept inside the bottom edge
    popup.popupBelow(QRect(w.global({20, 20}), QSize(80, 260)), 4, true);
    EXPECT_EQ(popup.pos(), QPoint(20, 4)); // no room above either: not above the top margin
}

TEST(FloatingPopup, ThePressThatOpensItDoesNotCloseItButAnOutsidePressDoes)
{
    Window w;
    TestPopup popup(w.opener);
    w.opener->popup = &popup;
    int closed = 0;
    QObject::connect(&popup, &FloatingPopup::closed, [&] { ++closed; });
    QTest::mousePress(w.opener, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(popup.isVisible()); // the press went on to the window, and was not counted
    QTest::mouseRelease(w.opener, Qt::LeftButton, {}, QPoint(5, 5));
    Window::settle();
    EXPECT_TRUE(popup.isVisible());

    QTest::mouseClick(popup.field, Qt::LeftButton, {}, QPoint(3, 3)); // inside: stays
    EXPECT_TRUE(popup.isVisible());
    QTest::mouseClick(w.other, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(closed, 1);
}

TEST(FloatingPopup, PressesOnItsAnchorAreLeftToTheAnchor)
{
    Window w;
    TestPopup popup(&w.window);
    popup.setAnchor(w.other);
    popup.popupAt(w.global({200, 20}));
    Window::settle();
    QTest::mouseClick(w.other, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(popup.isVisible());
    QTest::mouseClick(&w.window, Qt::LeftButton, {}, QPoint(380, 280));
    EXPECT_FALSE(popup.isVisible());
}

TEST(FloatingPopup, EscapeClosesItAndGoesNoFurther)
{
    Window w;
    QAction shortcut(&w.window);
    shortcut.setShortcut(Qt::Key_Escape);
    int triggered = 0;
    QObject::connect(&shortcut, &QAction::triggered, [&] { ++triggered; });
    w.window.addAction(&shortcut);
    QApplication::setActiveWindow(&w.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.other->setFocus();

    TestPopup popup(w.other);
    popup.popupAt(w.global({200, 20}));
    Window::settle();
    QTest::keyClick(w.other, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(w.other->escapes, 0);
    EXPECT_EQ(triggered, 0);
    // Closed, it no longer takes the key.
    QTest::keyClick(w.other, Qt::Key_Escape);
    EXPECT_EQ(triggered, 1);

    // From its own field too; the focus goes back to the owner.
    popup.popupAt(w.global({200, 20}));
    Window::settle();
    popup.field->setFocus();
    QTest::keyClick(popup.field, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(w.other->hasFocus());
}

TEST(FloatingPopup, AScrollOfTheGridUnderItClosesItButItsOwnScrollingDoesNot)
{
    Window w;
    std::string json = "[";
    for (int i = 0; i < 300; ++i)
        json += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
    ReadResult read = readDocument("t.json", json + "]");
    ASSERT_TRUE(read.store.has_value());
    GridTabState tab;
    budgetedExpansion(*read.store, read.store->root(), tab.view);
    auto* grid = new GridView(&w.window);
    grid->setGeometry(120, 10, 270, 280);
    grid->setDocument(&*read.store, &tab, nullptr);
    grid->show();

    QPointer<TestPopup> popup = new TestPopup(grid);
    popup->popupAt(grid->mapToGlobal(QPoint(10, 10)));
    Window::settle();
    FloatingPopup::closeForScroll(popup->field); // something inside it scrolled
    EXPECT_TRUE(popup->isVisible());
    grid->verticalScrollBar()->setValue(200);
    EXPECT_FALSE(popup->isVisible());
    delete grid; // before the document it draws
}

TEST(FloatingPopup, ATabChangeClosesEveryPopupOfTheWindow)
{
    Window w;
    TestPopup first(w.opener);
    TestPopup second(w.other);
    first.popupAt(w.global({10, 40}));
    second.popupAt(w.global({200, 40}));
    QWidget elsewhere;
    elsewhere.resize(200, 200);
    elsewhere.show();
    TestPopup third(&elsewhere);
    third.popupAt(QPoint(0, 0));
    FloatingPopup::closeAll(w.other); // the hook the shell calls, with any widget of the window
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    EXPECT_TRUE(third.isVisible()); // another window's
}

TEST(FloatingPopup, GoesWithItsOwner)
{
    Window w;
    auto* owner = new QWidget(&w.window);
    QPointer<FloatingPopup> popup = new TestPopup(owner);
    popup->popupAt(w.global({50, 50}));
    Window::settle();
    delete owner;
    EXPECT_FALSE(popup && popup->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    // Nothing is left to act on a later press or key.
    QTest::mouseClick(w.other, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(w.other, Qt::Key_Escape);
}

TEST(FloatingPopup, IsReadWithItsRoleAndName)
{
    Window w;
    TestPopup popup(&w.window);
    popup.popupAt(w.global({50, 50}));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&popup);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::PopupMenu);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Test menu"));
    EXPECT_FALSE(iface->state().invisible);
    EXPECT_EQ(iface->rect().topLeft(), w.global({50, 50}));
}

} // namespace
} // namespace zendrel
