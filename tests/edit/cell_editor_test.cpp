// The cell editor over a real grid view on the offscreen platform: what it starts with, its
// badge and error line, Enter, Escape, focus loss, scrolling, and entries through the journal.
#include "core/read_document.h"
#include "edit/cell_editor.h"
#include "host/qt_wtf8.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>

namespace zendrel {
namespace {

// Builds a one-segment path naming a key of the root object.
Path keyPath(const char* key)
{
    return {PathSegment::ofKey(key)};
}

// A window holding a grid view of `json` and a second input to take the focus away.
class EditorWindow {
public:
    explicit EditorWindow(const std::string& json, const char* fileName = "t.json")
    {
        // A fixed English locale keeps number text such as "12345678901234567000" the same on
        // every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ReadResult read = readDocument(fileName, std::string_view(json));
        EXPECT_TRUE(read.store.has_value());
        store = std::move(*read.store);
        // The journal wraps this store, so an edit committed through the host shows up in isDirty
        // and canUndo.
        journal = std::make_unique<EditJournal>(store);
        budgetedExpansion(store, store.root(), tab.view);
        auto* layout = new QVBoxLayout(&window);
        grid = new GridView;
        other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
        window.resize(900, 500);
        grid->setDocument(&store, &tab, nullptr);
        // A double-click on a value cell is routed to the host, which opens the editor with the
        // light palette.
        grid->hooks.editValue = [this](const Path& path, const QRect& rect) {
            host.open(grid, rect, path, store, *journal, ViewPalette::light());
        };
        window.show();
        window.activateWindow();
        // The tests that move focus depend on the window being active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Double-clicks the value cell of `path` and returns the editor it opened, if any.
    CellEditor* openAt(const Path& path)
    {
        // Returns nullptr when no value cell has the path's key, or when the host opens no editor,
        // as for a scalar root or a read-only document.
        const std::optional<QRect> cell = valueCell(path);
        EXPECT_TRUE(cell.has_value()) << pathKey(path);
        if (!cell)
            return nullptr;
        grid->doubleClickAt(cell->center());
        return host.current();
    }
    std::optional<QRect> valueCell(const Path& path) const
    {
        const DisplayList& list = grid->displayList();
        // The rect is in viewport coordinates: the editor is a child of the viewport and is placed
        // at the rect's top-left corner.
        for (const DisplayBox& box : list.boxes())
            if (box.kind == BoxKind::ValueCell && list.keyOf(box) == pathKey(path))
                return box.rect;
        return std::nullopt;
    }
    Scalar valueAt(const Path& path) const { return store.scalar(*store.valueAt(path)); }

    QWidget window;
    GridView* grid = nullptr;
    QLineEdit* other = nullptr;
    DocumentStore store;
    std::unique_ptr<EditJournal> journal;
    GridTabState tab;
    QStringList toasts;
    int refreshes = 0;
    // The first callback collects toast messages. The second counts refreshes and repaints the
    // grid; the tests expect one refresh for each commit that records an entry, and none
    // otherwise.
    CellEditorHost host{{[this](const QString& t) { toasts << t; }, [this] { ++refreshes; grid->render(); }}};
};

void type(CellEditor* editor, const QString& text)
{
    // Selecting all and deleting first makes the typed text replace the whole content; keyClicks
    // then types one key at a time, so the badge follows each change.
    editor->input()->selectAll();
    QTest::keyClick(editor->input(), Qt::Key_Delete);
    QTest::keyClicks(editor->input(), text);
}

TEST(CellEditor, OpensOverTheCellWithItsEditTextSelected)
{
    struct Case { const char* json; const char* startText; const char* badge; };
    // Strings whose text would read as another type start quoted, as "123" and "true" do, while
    // "plain" starts bare. A lone surrogate starts as its 3-byte WTF-8 form.
    const Case cases[] = {
        {"{\"v\": 42}", "42", "NUMBER"},
        {"{\"v\": \"123\"}", "\"123\"", "STRING"},
        {"{\"v\": \"true\"}", "\"true\"", "STRING"},
        {"{\"v\": \"plain\"}", "plain", "STRING"},
        {"{\"v\": false}", "false", "BOOLEAN"},
        {"{\"v\": null}", "null", "NULL"},
        {"{\"v\": \"\\ud800x\"}", "\xED\xA0\x80x", "STRING"}, // a lone surrogate survives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EditorWindow w(c.json);
        CellEditor* editor = w.openAt(keyPath("v"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->input()->text(), toQString(c.startText));
        EXPECT_EQ(editor->input()->selectedText(), editor->input()->text());
        EXPECT_TRUE(editor->input()->hasFocus());
        EXPECT_EQ(editor->badge()->text(), c.badge);
        EXPECT_TRUE(editor->errorLine()->isHidden());
        const QRect cell = *w.valueCell(keyPath("v"));
        EXPECT_EQ(editor->parentWidget(), w.grid->viewport());
        EXPECT_EQ(editor->pos(), cell.topLeft());
        // The editor is at least as wide as the cell, and never narrower than 120.
        EXPECT_GE(editor->width(), std::max(cell.width(), 120));
        EXPECT_EQ(editor->input()->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }
}

TEST(CellEditor, BadgeFollowsTheTypedText)
{
    EditorWindow w("{\"v\": 42}");
    CellEditor* editor = w.openAt(keyPath("v"));
    ASSERT_NE(editor, nullptr);
    // Surrounding spaces are ignored (" true " is BOOLEAN). "TRUE" and "+1" are not literals, so
    // they read as strings. "007" still counts as a number. "1e400" is out of range and shows
    // INVALID.
    const std::pair<const char*, const char*> cases[] = {
        {"\"42\"", "STRING"}, {"42", "NUMBER"}, {"-0", "NUMBER"}, {"007", "NUMBER"}, {" true ", "BOOLEAN"},
        {"TRUE", "STRING"}, {"null", "NULL"}, {"1e400", "INVALID"}, {"+1", "STRING"}, {"", "STRING"},
    };
    for (const auto& [text, badge] : cases) {
        type(editor, text);
        EXPECT_EQ(editor->badge()->text(), badge) << text;
    }
}

TEST(CellEditor, EnterCommitsThroughTheJournal)
{
    struct Case { const char* typed; Scalar after; bool recorded; };
    // "42.0" is the same number as the stored 42, so the commit records nothing and causes no
    // refresh. The other entries change the value or its kind.
    const Case cases[] = {
        {"\"42\"", Scalar::fromString("42"), true},
        {"42.0", Scalar::fromNumber(42), false},
        {" true ", Scalar::fromBool(true), true},
        {"TRUE", Scalar::fromString("TRUE"), true},
        {"say \"hi\"", Scalar::fromString("say \"hi\""), true},
        {"", Scalar::fromString(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EditorWindow w("{\"v\": 42}");
        CellEditor* editor = w.openAt(keyPath("v"));
        ASSERT_NE(editor, nullptr);
        QSignalSpy closed(editor, &CellEditor::closed);
        type(editor, c.typed);
        QTest::keyClick(editor->input(), Qt::Key_Return);
        ASSERT_EQ(closed.count(), 1);
        // The closed signal's argument is true only when the editor closed by committing.
        EXPECT_TRUE(closed[0][0].toBool());
        EXPECT_EQ(w.host.current(), nullptr);
        const Scalar now = w.valueAt(keyPath("v"));
        EXPECT_TRUE(now.kind == c.after.kind && now.sameValue(c.after));
        EXPECT_EQ(w.journal->isDirty(), c.recorded);
        EXPECT_EQ(w.refreshes, c.recorded ? 1 : 0);
    }
}

TEST(CellEditor, StringOfDigitsCommittedAtOnceRecordsNothing)
{
    EditorWindow w("{\"v\": \"123\"}");
    CellEditor* editor = w.openAt(keyPath("v"));
    ASSERT_NE(editor, nullptr);
    // The starting text "\"123\"" committed unchanged records nothing; the keypad Enter commits
    // just as Return does.
    QTest::keyClick(editor->input(), Qt::Key_Enter);
    EXPECT_EQ(w.host.current(), nullptr);
    EXPECT_FALSE(w.journal->isDirty());
}

TEST(CellEditor, StartingTextUnchangedRecordsNothing)
{
    // Numbers whose starting text is not what the file says: Enter at once must not rewrite them.
    struct Case { const char* json; const char* startText; };
    // The starting text differs from the file's text: 1e400 shows as Infinity, and long numbers
    // show as their double value. Committing that text unchanged must keep the stored number and
    // add no undo entry.
    const Case cases[] = {
        {"{\"v\": 1e400}", "Infinity"},
        {"{\"v\": -1e400}", "-Infinity"},
        {"{\"v\": 12345678901234567890}", "12345678901234567000"},
        {"{\"v\": 0.1234567890123456789}", "0.12345678901234568"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EditorWindow w(c.json);
        const Scalar before = w.valueAt(keyPath("v"));
        CellEditor* editor = w.openAt(keyPath("v"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->input()->text(), c.startText);
        QSignalSpy closed(editor, &CellEditor::closed);
        QTest::keyClick(editor->input(), Qt::Key_Return);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(w.host.current(), nullptr);
        EXPECT_FALSE(w.journal->isDirty());
        EXPECT_FALSE(w.journal->canUndo());
        const Scalar after = w.valueAt(keyPath("v"));
        EXPECT_EQ(after.kind, ValueKind::Number);
        EXPECT_TRUE(after.sameValue(before));
        EXPECT_EQ(w.refreshes, 0);
    }
}

TEST(CellEditor, ScalarRootShowsTheRefusalAtOnce)
{
    // For a scalar root, the host shows the refusal as a toast and opens no editor at all.
    for (const char* json : {"7", "\"text\"", "null"}) {
        SCOPED_TRACE(json);
        EditorWindow w(json);
        EXPECT_EQ(w.openAt(Path{}), nullptr);
        EXPECT_EQ(w.grid->viewport()->findChild<CellEditor*>(), nullptr);
        EXPECT_EQ(w.toasts, QStringList{"Cannot replace the root value"});
        EXPECT_FALSE(w.journal->isDirty());
    }
}

TEST(CellEditor, RefusedEntryStaysOpenWithItsError)
{
    struct Case { const char* json; const char* typed; const char* error; };
    const Case cases[] = {
        {"{\"v\": 42}", "1e400", "Number out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EditorWindow w(c.json);
        // The path is the key "v" when the root is a container, and the root itself otherwise.
        const Path path = w.store.isContainer(w.store.root()) ? keyPath("v") : Path{};
        CellEditor* editor = w.openAt(path);
        ASSERT_NE(editor, nullptr);
        type(editor, c.typed);
        QTest::keyClick(editor->input(), Qt::Key_Return);
        // A refused entry leaves the same editor open, with its error shown and nothing recorded.
        ASSERT_EQ(w.host.current(), editor);
        EXPECT_FALSE(editor->isClosed());
        EXPECT_FALSE(editor->errorLine()->isHidden());
        EXPECT_EQ(editor->errorLine()->text(), c.error);
        EXPECT_FALSE(w.journal->isDirty());
        EXPECT_FALSE(w.journal->canUndo());
        // Any change of the text clears the error line.
        QTest::keyClick(editor->input(), Qt::Key_Backspace);
        EXPECT_TRUE(editor->errorLine()->isHidden());
        EXPECT_TRUE(editor->errorLine()->text().isEmpty());
    }
    EditorWindow w("{\"v\": 42}");
    CellEditor* editor = w.openAt(keyPath("v"));
    type(editor, "1e400");
    EXPECT_EQ(editor->badge()->text(), "INVALID");
}

TEST(CellEditor, FailureWithoutTextShowsInvalidValue)
{
    EditorWindow w("[1]");
    // The callback returns a message, here an empty one, to refuse the commit; an empty message is
    // shown as "Invalid value" and the editor stays open.
    auto* editor = new CellEditor(w.grid, QRect(10, 10, 50, 20), "x", ViewPalette::dark(),
                                  [](const QString&) { return std::optional<QString>(QString()); });
    editor->commit();
    EXPECT_EQ(editor->errorLine()->text(), "Invalid value");
    EXPECT_FALSE(editor->isClosed());
    editor->cancel();
}

TEST(CellEditor, EscapeFocusLossAndTheNextEditorCloseWithoutCommitting)
{
    enum class How { Escape, FocusElsewhere, OpenAnother, HostClose };
    // There are four ways to close without committing. Each emits closed(false) once and leaves 42
    // in place. Only OpenAnother leaves an editor in the host, the new one for "w".
    for (How how : {How::Escape, How::FocusElsewhere, How::OpenAnother, How::HostClose}) {
        SCOPED_TRACE(int(how));
        EditorWindow w("{\"v\": 42, \"w\": 1}");
        CellEditor* editor = w.openAt(keyPath("v"));
        ASSERT_NE(editor, nullptr);
        QSignalSpy closed(editor, &CellEditor::closed);
        type(editor, "99");
        switch (how) {
        case How::Escape: QTest::keyClick(editor->input(), Qt::Key_Escape); break;
        case How::FocusElsewhere: w.other->setFocus(Qt::MouseFocusReason); break;
        case How::OpenAnother: ASSERT_NE(w.openAt(keyPath("w")), nullptr); break;
        case How::HostClose: w.host.close(); break;
        }
        ASSERT_EQ(closed.count(), 1);
        EXPECT_FALSE(closed[0][0].toBool());
        EXPECT_TRUE(w.valueAt(keyPath("v")).sameValue(Scalar::fromNumber(42)));
        EXPECT_FALSE(w.journal->isDirty());
        if (how == How::OpenAnother)
            EXPECT_NE(w.host.current(), nullptr);
        else
            EXPECT_EQ(w.host.current(), nullptr);
        // Closing again, or the focus moving on, does not close a second time.
        editor->cancel();
        w.other->setFocus(Qt::MouseFocusReason);
        // Deferred deletes are processed so that a late close during teardown would be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(closed.count(), 1);
    }
}

TEST(CellEditor, KeysStayInsideTheEditor)
{
    EditorWindow w("{\"v\": 42}");
    QAction save(&w.window);
    save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    w.window.addAction(&save);
    QSignalSpy triggered(&save, &QAction::triggered);
    QTest::keyClick(w.grid, Qt::Key_S, Qt::ControlModifier); // the shortcut works outside the editor
    ASSERT_EQ(triggered.count(), 1);
    CellEditor* editor = w.openAt(keyPath("v"));
    ASSERT_NE(editor, nullptr);
    // While the editor has focus, it takes Ctrl+S itself, so the window's shortcut does not fire a
    // second time.
    QTest::keyClick(editor->input(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(editor->isClosed());
}

TEST(CellEditor, ScrollsWithTheContent)
{
    std::string json = "{";
    // 200 members make the content taller than the viewport, so the scroll bar can move by 60.
    for (int i = 0; i < 200; ++i)
        json += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    json += "}";
    EditorWindow w(json);
    CellEditor* editor = w.openAt(keyPath("k3"));
    ASSERT_NE(editor, nullptr);
    const QPoint before = editor->pos();
    QScrollBar* bar = w.grid->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(60);
    // The editor moves by exactly the scrolled amount and stays open.
    EXPECT_EQ(editor->pos(), before - QPoint(0, 60));
    bar->setValue(0);
    EXPECT_EQ(editor->pos(), before);
    EXPECT_FALSE(editor->isClosed());
}

TEST(CellEditor, ReadOnlyDocumentOpensNoEditor)
{
    // A .jsonl file opens read-only, with one root item per line, addressed by index.
    EditorWindow w("{\"a\":1}\n{\"a\":2}\n", "log.jsonl");
    ASSERT_TRUE(w.store.readOnly());
    const Path path = {PathSegment::ofIndex(0), PathSegment::ofKey("a")};
    std::optional<QRect> cell = w.valueCell(path);
    ASSERT_TRUE(cell.has_value());
    w.grid->doubleClickAt(cell->center());
    EXPECT_EQ(w.host.current(), nullptr);
    EXPECT_EQ(w.toasts, QStringList{"Opened read-only (JSON Lines / log). Editing is disabled."});
}

// Grabs the editor over a grid in both palettes into $ZENDREL_SHOT_DIR (when set) for a look.
TEST(CellEditor, DrawsOverTheGridInBothPalettes)
{
    const std::string json = R"({"id": 1042, "name": "Ada Lovelace", "active": true, "score": 97.5,
        "tags": ["math", "engines"], "address": {"city": "London", "zip": null}})";
    for (bool dark : {false, true}) {
        EditorWindow w(json);
        w.grid->setDark(dark);
        // The hook is replaced so that the editor's palette matches the grid's dark or light
        // setting.
        w.grid->hooks.editValue = [&w, dark](const Path& path, const QRect& rect) {
            w.host.open(w.grid, rect, path, w.store, *w.journal, dark ? ViewPalette::dark() : ViewPalette::light());
        };
        CellEditor* editor = w.openAt(keyPath("name"));
        ASSERT_NE(editor, nullptr);
        // The refused entry keeps the editor open, with its error line showing in the grab.
        type(editor, "1e400");
        QTest::keyClick(editor->input(), Qt::Key_Return);
        QImage shot = w.grid->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The editor, error line included, must fit inside the viewport.
        EXPECT_TRUE(w.grid->viewport()->rect().contains(editor->geometry()));
        const QString dir = qEnvironmentVariable("ZENDREL_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            shot.save(dir + (dark ? "/editor-dark.png" : "/editor-light.png"));
            // The editor is retyped so that the second grab shows a quoted string instead of the
            // error.
            type(editor, "\"42\"");
            w.grid->grab().save(dir + (dark ? "/editor-string-dark.png" : "/editor-string-light.png"));
        }
    }
}

} // namespace
} // namespace zendrel
