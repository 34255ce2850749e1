// The shell's small widgets on the offscreen platform: toasts, the confirmation dialog, the
// help and about dialogs, and the tab strip.

#include "shell/about_dialog.h"
#include "shell/confirm_dialog.h"
#include "shell/help_dialog.h"
#include "shell/tab_strip.h"
#include "shell/toast_stack.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zendrel;

namespace {

// Shown and sized 900×600 so that visibility and geometry checks on children hold; the returned
// pointer deletes the window and every child at the end of the test.
std::unique_ptr<QWidget> makeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(900, 600);
    window->show();
    return window;
}

// Lets a toast's timer run out now instead of after its 5000 ms.
void expire(QTimer* timer)
{
    // The toast owns its timer, and waiting runs deferred deletes: watch it through a guard.
    QPointer<QTimer> guard(timer);
    // Restarting with a zero interval makes the timer fire on the next pass of the event loop.
    timer->start(0);
    // The guard goes null if the toast deletes its timer, and either that or an inactive timer
    // counts as expired; waiting gives up after 1000 ms.
    ASSERT_TRUE(QTest::qWaitFor([guard] { return !guard || !guard->isActive(); }, 1000));
}

// Delivers pending deferred deletes now, so objects released with deleteLater are gone before the
// next check looks for them.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(Toasts, StackWithoutHidingEachOtherAndExpireOnTheirOwnTimers)
{
    auto window = makeWindow();
    ToastStack toasts(window.get());
    toasts.show(QStringLiteral("Open failed: gone"), ToastKind::Error);
    toasts.show(QStringLiteral("Saved"), ToastKind::Info);
    // toasts() lists in creation order: index 0 is the error shown first.
    const std::vector<QLabel*> shown = toasts.toasts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->text(), "Open failed: gone");
    EXPECT_EQ(shown[0]->property("toastKind").toString(), "error");
    EXPECT_EQ(shown[1]->property("toastKind").toString(), "info");
    // Both centred near the bottom, the newer below the older, neither hiding the other.
    for (QLabel* toast : shown) {
        EXPECT_TRUE(toast->isVisible());
        // With a 900 px window the centre must lie within 1 px of x = 450, and the top below y =
        // 300.
        EXPECT_NEAR(toast->geometry().center().x(), window->width() / 2, 1);
        EXPECT_GT(toast->geometry().top(), window->height() / 2);
    }
    EXPECT_FALSE(shown[0]->geometry().intersects(shown[1]->geometry()));
    EXPECT_LT(shown[0]->geometry().bottom(), shown[1]->geometry().top());
    // The newer toast is a later child of the window, so it is stacked over the older one.
    const QObjectList& order = window->children();
    EXPECT_GT(order.indexOf(shown[1]), order.indexOf(shown[0]));
    for (QLabel* toast : shown) {
        // Each toast runs its own timer at durationMs, so one expiring leaves the other running.
        EXPECT_EQ(toasts.timerOf(toast)->interval(), ToastStack::durationMs);
        EXPECT_TRUE(toasts.timerOf(toast)->isActive());
    }
    // The newer toast's bottom edge is kept to check that the survivor moves into that place.
    const int bottomPlace = shown[1]->geometry().bottom();
    expire(toasts.timerOf(shown[1]));
    flushDeletes();
    ASSERT_EQ(toasts.toasts().size(), 1u);
    EXPECT_EQ(toasts.toasts()[0]->text(), "Open failed: gone");
    // The survivor moves down into the place the expired one left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toasts.toasts()[0]->geometry().bottom() == bottomPlace; }, 1000));
    expire(toasts.timerOf(toasts.toasts()[0]));
    flushDeletes();
    EXPECT_TRUE(toasts.toasts().empty());
}

// askAndWait blocks in its own event loop, so the checks run from a single-shot timer queued
// beforehand: it fires inside that loop, inspects the open dialog and presses Return.
TEST(ConfirmDialog, PrimaryButtonHasFocusAndEnterConfirms)
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    std::optional<bool> answer;
    bool focused = false;
    bool primary = false;
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = window->findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        focused = dialog->confirmButton()->hasFocus();
        primary = dialog->confirmButton()->property("primary").toBool();
        EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
        // Geometry equal to the window's rect means the dialog layer covers the whole window.
        EXPECT_EQ(dialog->geometry(), window->rect()); // dims the whole window
        QTest::keyClick(dialog->confirmButton(), Qt::Key_Return);
    });
    // The Return press inside the timer ends the wait, and the answer must come back true.
    answer = ConfirmDialog::askAndWait(window.get(), {QStringLiteral("Large file"), QStringLiteral("x is 60 MB."),
                                                      QStringLiteral("Open anyway")});
    EXPECT_TRUE(focused);
    EXPECT_TRUE(primary);
    EXPECT_EQ(answer, true);
    flushDeletes();
    // After the deferred deletes run, no ConfirmDialog child remains, so the dialog removes itself
    // once answered.
    EXPECT_EQ(window->findChild<ConfirmDialog*>(), nullptr);
}

TEST(ConfirmDialog, CancelClickOutsideAndEscapeAnswerNoLater)
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    enum class How { Cancel, Outside, Escape };
    // Each way of declining asks again on the same window, so each pass must leave no dialog
    // behind for the next.
    for (How how : {How::Cancel, How::Outside, How::Escape}) {
        std::vector<bool> answers;
        // The fourth field is the destructive flag, as in the red-button test below.
        ConfirmDialog* dialog = ConfirmDialog::ask(window.get(), {"t", "x", "Discard", true},
                                                   [&answers](bool yes) { answers.push_back(yes); });
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(answers.empty()); // asking returns before any answer
        switch (how) {
        case How::Cancel: dialog->cancelButton()->click(); break;
        // Point (5, 5) lies near the corner of a dialog that covers the whole window, which this
        // case treats as a click outside.
        case How::Outside: QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); break;
        case How::Escape: QTest::keyClick(dialog->confirmButton(), Qt::Key_Escape); break;
        }
        EXPECT_TRUE(answers.empty()); // the answer comes from the event loop, once the click is over
        QCoreApplication::processEvents();
        flushDeletes();
        // Exactly one answer, false, for each way of declining; the cast puts the case number in
        // any failure message.
        EXPECT_EQ(answers, std::vector<bool>{false}) << int(how);
        EXPECT_EQ(window->findChild<ConfirmDialog*>(), nullptr);
    }
}

// The pixel sampled is in the middle column, 3 px below the top of the grabbed button: red must
// exceed blue by more than 60 when destructive, and blue must exceed red by more than 60
// otherwise.
TEST(ConfirmDialog, DestructiveConfirmButtonIsRed)
{
    auto window = makeWindow();
    for (bool destructive : {false, true}) {
        ConfirmDialog* dialog = ConfirmDialog::ask(window.get(), {"Discard unsaved changes?", "a.json has unsaved edits.",
                                                                  "Discard", destructive}, {});
        QPushButton* button = dialog->confirmButton();
        const QImage image = button->grab().toImage();
        const QColor fill = image.pixelColor(image.width() / 2, 3);
        const int redOverBlue = fill.red() - fill.blue();
        EXPECT_GT(destructive ? redOverBlue : -redOverBlue, 60) << fill.name().toStdString();
        dialog->cancelButton()->click();
        flushDeletes();
    }
}

TEST(ConfirmDialog, KeyboardFocusStaysInsideTheDialog)
{
    auto window = makeWindow();
    // A focusable button under the dialog layer gives the focus somewhere outside the dialog to
    // escape to.
    auto* below = new QPushButton(QStringLiteral("under the layer"), window.get());
    below->show();
    QApplication::setActiveWindow(window.get());
    // Waiting for the window to become active lets the focus calls that follow take effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ConfirmDialog* dialog = ConfirmDialog::ask(window.get(), {"t", "x", "Discard"}, {});
    ASSERT_TRUE(dialog->confirmButton()->hasFocus());
    // Tab and Shift+Tab cycle between the two buttons and never reach the window below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    // Something under the layer taking the focus gives it back.
    below->setFocus(Qt::OtherFocusReason);
    // Processing events lets the dialog react to the focus change before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->confirmButton()->hasFocus());
    dialog->cancelButton()->click();
    flushDeletes();
}

TEST(HelpDialog, HoldsTheFourSectionsAndClosesOnEscape)
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    auto* dialog = new HelpDialog(window.get());
    dialog->show();
    // The focus is set by hand, since a plain show() is not relied on to place it.
    dialog->closeButton()->setFocus();
    // The body is rich text, which is why the query example is written with &gt; where the shown
    // text has >.
    const QString body = window->findChild<QLabel*>(QStringLiteral("helpBody"))->text();
    for (const char* expected : {"Keyboard shortcuts", "Flat view", "Query syntax", "Features at a glance",
                                 "⌘/Ctrl+Shift+Z", "Previous tab", "$.rows[?(@.id&gt;3)]",
                                 "rows where any nested skill matches", "Press Enter to run",
                                 "<b>Multi-file tabs</b> — Open several documents at once"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(dialog->closeButton()->hasFocus());
    EXPECT_TRUE(dialog->closeButton()->property("primary").toBool());
    // The guard goes null once Escape has closed the dialog and its deferred delete has run.
    QPointer<HelpDialog> guard(dialog);
    QTest::keyClick(dialog->closeButton(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST(AboutDialog, ShowsTheVersionAndClosesFromOutside)
{
    auto window = makeWindow();
    auto* dialog = new AboutDialog(window.get());
    dialog->show();
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Zendrel"));
    EXPECT_TRUE(texts.contains("Version 1.3.0"));
    EXPECT_TRUE(texts.contains("A fast desktop viewer-editor for large local JSON files."));
    QPointer<AboutDialog> guard(dialog);
    // Point (3, 3) is near the dialog's corner, which this test treats as outside its panel; a
    // click there closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST(AboutDialog, ClosesOnEscape)
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    auto* dialog = new AboutDialog(window.get());
    // Unlike show() in the help test, open() here is expected to give the close button the focus
    // by itself.
    dialog->open();
    ASSERT_TRUE(dialog->closeButton()->hasFocus());
    QPointer<AboutDialog> guard(dialog);
    QTest::keyClick(dialog->closeButton(), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST(TabStrip, EntriesMarkersAndClicks)
{
    TabStrip strip;
    strip.resize(800, 36);
    strip.show();
    // Each entry is name, path and a flag that shows the marker; the second argument, 1, marks
    // that index active, and the empty name must display as "untitled".
    strip.setEntries({{"a.json", "/d/a.json", false}, {"", "", true}}, 1);
    ASSERT_EQ(strip.count(), 2);
    EXPECT_EQ(strip.entry(0)->findChild<QLabel*>("tabName")->text(), "a.json");
    EXPECT_EQ(strip.entry(0)->toolTip(), "/d/a.json");
    EXPECT_EQ(strip.entry(1)->findChild<QLabel*>("tabName")->text(), "untitled");
    // isVisibleTo checks visibility relative to the strip, independent of whether the top-level
    // window is exposed.
    EXPECT_FALSE(strip.entry(0)->findChild<QLabel*>("tabMarker")->isVisibleTo(&strip));
    EXPECT_TRUE(strip.entry(1)->findChild<QLabel*>("tabMarker")->isVisibleTo(&strip));
    EXPECT_TRUE(strip.entry(1)->property("active").toBool());
    auto* close = strip.entry(0)->findChild<QToolButton*>("tabClose");
    EXPECT_EQ(close->text(), QStringLiteral("\u2715"));
    EXPECT_EQ(close->toolTip(), "Close tab");
    QSignalSpy activated(&strip, &TabStrip::activated);
    QSignalSpy closed(&strip, &TabStrip::closeRequested);
    QTest::mouseClick(close, Qt::LeftButton);
    QTest::mouseClick(strip.entry(1)->findChild<QLabel*>("tabName"), Qt::LeftButton);
    // The close click emits only closeRequested(0) and does not activate tab 0; the name click
    // emits only activated(1).
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0].toInt(), 0);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 1);
}
