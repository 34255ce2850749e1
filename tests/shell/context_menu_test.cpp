// The context menu of the grid through a real shell: its items for what was clicked, copies to
// the clipboard, exports streamed to real files in the background (stopped, failing, with the
// tab closed meanwhile), the keyboard, placement and what assistive technology reads.
#include "support/shell_fixture.h"

#include "menu/context_menu.h"
#include "menu/context_menu_feature.h"
#include "tables/flat_model.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>

using namespace zendrel;
using zendrel::testing::ShellTest;

namespace {

// The two-row table of the examples: a name holding a comma, tags an array, a note with quotes
// and a line feed.
const QByteArray kTwoRows = R"({"rows": [{"id": 1, "name": "a, b", "tags": ["x"]},)"
                            R"( {"id": 2, "note": "say \"hi\"\nbye"}]})";

// Expected TSV of kTwoRows: a header, then one line per row. Absent cells are empty, the tags
// array is written as [1], and the note's line feed becomes a space, so no field holds a tab or
// line feed.
const QString kTsv = QStringLiteral("id\tname\ttags\tnote\n1\ta, b\t[1]\t\n2\t\t\tsay \"hi\" bye");
// Expected CSV: a UTF-8 byte order mark, and CRLF between rows with none after the last. "a, b" is
// quoted for its comma, and the note's quotes are doubled with its line feed kept inside the
// quoted field.
const QByteArray kCsv = "\xEF\xBB\xBFid,name,tags,note\r\n1,\"a, b\",[1],\r\n2,,,\"say \"\"hi\"\"\nbye\"";
// Expected Markdown: pipe rows under a --- separator, with absent cells empty and the note's line
// feed written as <br>.
const QByteArray kMarkdown = "| id | name | tags | note |\n| --- | --- | --- | --- |\n| 1 | a, b | [1] |  |\n"
                             "| 2 |  |  | say \"hi\"<br>bye |";

// Builds n rows, each with id i, name "row number i" and v equal to i × 0.5. Row 19999, for
// example, gets v 9999.5, which QByteArray::number prints in full.
QByteArray rowsJson(int n)
{
    QByteArray json = "{\"rows\": [";
    for (int i = 0; i < n; ++i)
        json += (i ? "," : "") + QByteArray("{\"id\": ") + QByteArray::number(i) + ", \"name\": \"row number "
              + QByteArray::number(i) + "\", \"v\": " + QByteArray::number(i * 0.5) + "}";
    return json + "]}";
}

// A null menu gives an empty list, so a missing menu fails a comparison instead of crashing.
QStringList labelsOf(const ContextMenu* menu)
{
    QStringList labels;
    if (menu)
        for (QPushButton* button : menu->buttons())
            labels << button->text();
    return labels;
}

// Empty when the file cannot be opened. The tests use QFile::exists to check that a file is
// absent.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ContextMenuTest : public ShellTest {
protected:
    // Dereferences findChild's result, so build() must have installed a ContextMenuFeature under
    // the shell.
    ContextMenuFeature& feature() { return *m_shell->findChild<ContextMenuFeature*>(); }

    // Right-clicks the value at `key` (a path key) in the active grid; answers the menu.
    ContextMenu* rightClick(const std::string& key)
    {
        GridView* grid = activeGrid();
        std::optional<QRect> cell = grid->locateCell(key);
        EXPECT_TRUE(cell.has_value()) << key;
        if (!cell)
            return nullptr;
        // Near the top left: a container's box holds its children's boxes.
        const QPoint at = cell->topLeft() + QPoint(std::min(4, cell->width() / 2), std::min(4, cell->height() / 2));
        return rightClickAt(at);
    }

    ContextMenu* rightClickAt(const QPoint& contentPos)
    {
        GridView* grid = activeGrid();
        // contentPos is in content coordinates. Subtracting the scroll offset gives the viewport
        // point, and its global position places the menu.
        grid->rightClickAt(contentPos, grid->viewport()->mapToGlobal(contentPos - offset()));
        QTest::qWait(1); // the popup closes on presses and keys from the next turn on
        return ContextMenu::current();
    }

    // Right-clicks the first box of this kind.
    ContextMenu* rightClickFirst(BoxKind kind)
    {
        // Clicks the centre of the first matching box in display-list order; if there is none,
        // adds a failure and returns null.
        for (const DisplayBox& box : activeGrid()->displayList().boxes())
            if (box.kind == kind)
                return rightClickAt(box.rect.center());
        ADD_FAILURE() << "no box of that kind";
        return nullptr;
    }

    // The scroll bars' values are how far the content is scrolled, used to turn content points
    // into viewport points.
    QPoint offset() const
    {
        GridView* grid = activeGrid();
        return {grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value()};
    }

    // Clicks the button whose text equals the label exactly. If none matches, FAIL ends the test
    // and lists the labels that were there.
    void choose(ContextMenu* menu, const QString& label)
    {
        ASSERT_NE(menu, nullptr);
        for (QPushButton* button : menu->buttons()) {
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no item " << label.toStdString() << " in " << labelsOf(menu).join(" | ").toStdString();
    }

    // Waits up to 60 seconds for the feature's job list to empty, and returns false on timeout.
    bool waitForExports()
    {
        return QTest::qWaitFor([this] { return feature().jobs().empty(); }, 60000);
    }

    bool hasToast(const QString& text)
    {
        for (const QString& toast : toastTexts())
            if (toast == text)
                return true;
        return false;
    }
};

} // namespace

TEST_F(ContextMenuTest, ItemsFollowWhatWasClicked)
{
    build();
    openDocument("data.json", kTwoRows);
    // Offered only for cells inside a table: row 0's id and tags get them, the root "[]" does not.
    // Each key is a path written as a JSON array of segments.
    const QStringList tableItems{"Copy table as TSV", "Export table as CSV\u2026", "Export table as XLSX\u2026",
                                 "Export table as Markdown\u2026"};
    struct Case {
        std::string key;
        QStringList labels;
    } cases[] = {
        {R"(["rows",0,"id"])", QStringList{"Copy value", "Copy path"} + tableItems},
        {R"(["rows",0,"tags"])",
         QStringList{"Copy subtree as JSON", "Export subtree as JSON\u2026", "Copy TypeScript type", "Copy JSON Schema",
                     "Copy path", "Expand all children", "Collapse children"}
             + tableItems},
        {R"([])", QStringList{"Copy subtree as JSON", "Export subtree as JSON\u2026", "Copy TypeScript type",
                              "Copy JSON Schema", "Copy path", "Expand all children", "Collapse children"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelsOf(rightClick(c.key)), c.labels) << c.key;

    // An absent cell stands for its table.
    ContextMenu* menu = rightClickFirst(BoxKind::AbsentCell);
    EXPECT_TRUE(labelsOf(menu).contains("Copy table as TSV"));
    EXPECT_TRUE(labelsOf(menu).contains("Copy subtree as JSON")) << "the table's own Path is a container";

    // Readable by assistive technology: a popup menu of named buttons.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::PopupMenu);
    EXPECT_EQ(read->text(QAccessible::Name), "Context menu");
    QStringList names;
    for (int i = 0; i < read->childCount(); ++i)
        names << read->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names, labelsOf(menu));
    EXPECT_GE(menu->width(), ContextMenu::kMinWidth);
}

TEST_F(ContextMenuTest, SelectedRowsAreWrittenInVisibleOrderAndFiltersCanBeCleared)
{
    build();
    DocumentTab& tab = openDocument("data.json", R"({"rows": [{"k": 9}, {"k": 8}, {"k": 3}, {"k": 2}, {"k": 7}, {"k": 1}]})");
    const DocumentStore& store = *tab.store;
    // The node id of the rows array, which the sort, filter and selection records are keyed by.
    const NodeId array = *store.valueAt({PathSegment::ofKey("rows")});
    // Visible order 5, 3, 2: sorted by k, the rows holding 7, 8 and 9 filtered out.
    tab.grid.view.sort[array] = SortRecord{"k", SortDir::Asc};
    tab.grid.view.colFilters[array]["k"] = KeySet{"n:7", "n:8", "n:9"};
    // Worked: rows 2 and 5 hold k 3 and 1. In the visible order 5, 3, 2 they come out as 1 then 3,
    // which is the copied text.
    tab.grid.selection.rows = {store.child(array, 2), store.child(array, 5)};
    tab.grid.selection.table = array;
    // Re-rendered so the grid's boxes reflect the sort and filter before any cell is located.
    activeGrid()->render();

    // Row 3 (k 2) is visible, so the click lands in the table the selection belongs to.
    ContextMenu* menu = rightClick(R"(["rows",3,"k"])");
    EXPECT_TRUE(labelsOf(menu).contains("Copy 2 selected rows as TSV"));
    EXPECT_TRUE(labelsOf(menu).contains("Export 2 selected rows as CSV\u2026"));
    EXPECT_EQ(labelsOf(menu).back(), "Clear all filters in this table");
    choose(menu, "Copy 2 selected rows as TSV");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "k\n1\n3");
    EXPECT_TRUE(hasToast("Rows copied"));

    // m_savePick is the file the save dialog answers with. m_saveProposals records the names
    // offered: the document's base name, the table key and the extension.
    m_savePick = m_dir.filePath("rows.csv");
    choose(rightClick(R"(["rows",3,"k"])"), "Export 2 selected rows as CSV\u2026");
    ASSERT_TRUE(waitForExports());
    EXPECT_EQ(m_saveProposals.last(), "data.rows.csv");
    // Only the two selected rows, in visible order, with the BOM and CRLF of the CSV format.
    EXPECT_EQ(fileBytes(*m_savePick), "\xEF\xBB\xBFk\r\n1\r\n3");

    // One selected row reads in the singular.
    tab.grid.selection.rows = {store.child(array, 3)};
    EXPECT_TRUE(labelsOf(rightClick(R"(["rows",3,"k"])")).contains("Copy 1 selected row as TSV"));

    // Clearing drops the table's whole entry from colFilters, so row 0, hidden before by its k of
    // 9, can be located again.
    choose(rightClick(R"(["rows",3,"k"])"), "Clear all filters in this table");
    EXPECT_FALSE(tab.grid.view.colFilters.contains(array));
    EXPECT_TRUE(activeGrid()->locateCell(std::string(R"(["rows",0,"k"])")).has_value()) << "the rows came back";

    // A selection made in another table offers no selected-row items.
    tab.grid.selection.table = store.root();
    EXPECT_FALSE(labelsOf(rightClick(R"(["rows",3,"k"])")).join("|").contains("selected"));
}

TEST_F(ContextMenuTest, CopiesReportWhatTheyCopiedOrThatTheClipboardFailed)
{
    build();
    openDocument("data.json", kTwoRows);
    struct Case {
        std::string key;
        QString item;
        QString text;
        QString toast;
    } cases[] = {
        {R"(["rows",0,"name"])", "Copy value", "a, b", "Value copied"},
        {R"(["rows",0,"tags"])", "Copy subtree as JSON", "[\n  \"x\"\n]", "Subtree copied"},
        {R"(["rows",0,"tags"])", "Copy TypeScript type", "export type Tags = string[];", "TypeScript type copied"},
        {R"([])", "Copy path", "$", "Path copied"},
        {R"(["rows",0,"id"])", "Copy table as TSV", kTsv, "Table copied"},
    };
    // Each case clicks an item and checks the clipboard and the toast. The TypeScript type is
    // named Tags after the key, and the root's path copies as $.
    for (const Case& c : cases) {
        choose(rightClick(c.key), c.item);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text) << c.key;
        EXPECT_TRUE(hasToast(c.toast)) << c.toast.toStdString();
        EXPECT_EQ(ContextMenu::current(), nullptr) << "an item closes the menu";
    }
    // Only the schema's title is checked: Tags, taken from the key.
    choose(rightClick(R"(["rows",0,"tags"])"), "Copy JSON Schema");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\"title\": \"Tags\""));

    // With a writer that returns false, the copy reports failure and the clipboard keeps the text
    // set just before.
    QGuiApplication::clipboard()->setText("kept");
    feature().setClipboardWriter([](const QString&) { return false; });
    choose(rightClick(R"([])"), "Copy path");
    EXPECT_TRUE(hasToast("Clipboard write failed"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(ContextMenuTest, ExportsWriteTheFormatsToTheChosenFile)
{
    build();
    DocumentTab& tab = openDocument("data.json", kTwoRows);
    // A snapshot of the document text, compared at the end to show that exports leave the text and
    // the dirty state unchanged.
    const std::string before(tab.store->text());
    struct Case {
        QString item;
        QString name;
        QByteArray bytes; // empty: checked below
    } cases[] = {
        {"Export table as CSV\u2026", "data.rows.csv", kCsv},
        {"Export table as Markdown\u2026", "data.rows.md", kMarkdown},
        {"Export table as XLSX\u2026", "data.rows.xlsx", {}},
    };
    for (const Case& c : cases) {
        m_savePick = m_dir.filePath("out-" + c.name);
        choose(rightClick(R"(["rows",0,"id"])"), c.item);
        ASSERT_TRUE(waitForExports());
        EXPECT_EQ(m_saveProposals.last(), c.name);
        EXPECT_TRUE(hasToast("Exported " + c.name)) << c.name.toStdString();
        const QByteArray written = fileBytes(*m_savePick);
        if (!c.bytes.isEmpty())
            EXPECT_EQ(written, c.bytes) << c.name.toStdString();
        else
            EXPECT_TRUE(written.startsWith(QByteArray("PK\x03\x04\x14\x00", 6)) && written.contains("say &quot;hi&quot;"));
    }
    m_savePick = m_dir.filePath("tags.json");
    choose(rightClick(R"(["rows",0,"tags"])"), "Export subtree as JSON\u2026");
    ASSERT_TRUE(waitForExports());
    EXPECT_EQ(m_saveProposals.last(), "data.tags.json");
    // The exported subtree ends with a line feed, unlike the copied one.
    EXPECT_EQ(fileBytes(*m_savePick), "[\n  \"x\"\n]\n");
    EXPECT_EQ(std::string(tab.store->text()), before);
    EXPECT_FALSE(tab.isDirty());

    // Cancelling the dialog shows nothing.
    const std::size_t toasts = toastTexts().size();
    // With no pick, the save dialog returns no file.
    m_savePick.reset();
    choose(rightClick(R"(["rows",0,"id"])"), "Export table as CSV\u2026");
    EXPECT_TRUE(feature().jobs().empty());
    EXPECT_EQ(toastTexts().size(), toasts);
}

TEST_F(ContextMenuTest, AFailedExportSaysWhyAndLeavesNoFile)
{
    build();
    openDocument("data.json", kTwoRows);
    // The directory does not exist, so the write fails: a toast begins with "Export failed: " and
    // no file is left at the path.
    m_savePick = m_dir.filePath("missing/out.csv");
    choose(rightClick(R"(["rows",0,"id"])"), "Export table as CSV\u2026");
    ASSERT_TRUE(waitForExports());
    bool failed = false;
    // Any toast may carry the failure, so all of them are scanned.
    for (const QString& toast : toastTexts())
        failed = failed || toast.startsWith("Export failed: ");
    EXPECT_TRUE(failed) << toastTexts().back().toStdString();
    EXPECT_FALSE(QFile::exists(*m_savePick));
}

TEST_F(ContextMenuTest, AStoppedExportOrAClosedTabLeavesNoFile)
{
    build();
    // 40,000 rows keep the export running long enough to stop it part-way.
    openDocument("data.json", rowsJson(40000));
    // The files, hidden ones included, before any export, used later to show that no temporary
    // file stays.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    m_savePick = m_dir.filePath("stopped.xlsx");
    // A header cell stands for its table, the rows array.
    choose(rightClickFirst(BoxKind::HeaderCell), "Export table as XLSX\u2026");
    ASSERT_EQ(feature().jobs().size(), 1u);
    // The window stays live: the status bar tells how far the export got.
    EXPECT_TRUE(QString::fromStdString(m_shell->activeTab()->status.info).startsWith("Exporting data.rows.xlsx"));
    // Running cancelexport stops the job: no file is written, no success toast appears, and the
    // progress text is cleared from the status.
    m_shell->commands().find("cancelexport")->run();
    ASSERT_TRUE(waitForExports());
    EXPECT_FALSE(QFile::exists(*m_savePick));
    EXPECT_FALSE(hasToast("Exported data.rows.xlsx"));
    EXPECT_TRUE(m_shell->activeTab()->status.info.empty());

    m_savePick = m_dir.filePath("closed.csv");
    choose(rightClickFirst(BoxKind::HeaderCell), "Export table as CSV\u2026");
    ASSERT_EQ(feature().jobs().size(), 1u);
    QTest::qWait(20); // some batches go out
    // Closing the tab while batches are going out ends the export, leaving neither the target nor
    // a temporary file.
    m_shell->closeActiveTab();
    ASSERT_TRUE(waitForExports());
    EXPECT_FALSE(QFile::exists(*m_savePick));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before) << "no temporary file left";

    // The tab closes while the save dialog is open: nothing is written.
    openDocument("data.json", kTwoRows);
    m_savePick = m_dir.filePath("dialog.csv");
    // Runs while the save dialog is up. The tab is gone when the dialog returns, so no job starts.
    m_duringSaveDialog = [this] { m_shell->closeActiveTab(); };
    choose(rightClick(R"(["rows",0,"id"])"), "Export table as CSV\u2026");
    EXPECT_TRUE(feature().jobs().empty());
    EXPECT_FALSE(QFile::exists(*m_savePick));
}

TEST_F(ContextMenuTest, ABigTableIsExportedWhole)
{
    build();
    openDocument("data.json", rowsJson(20000));
    m_savePick = m_dir.filePath("big.csv");
    choose(rightClickFirst(BoxKind::HeaderCell), "Export table as CSV\u2026");
    ASSERT_TRUE(waitForExports());
    // Split on line feeds, a header plus 20,000 rows makes 20,001 pieces, since the last row has
    // no line ending. Every other piece keeps the CR of its CRLF.
    const QList<QByteArray> lines = fileBytes(*m_savePick).split('\n');
    ASSERT_EQ(lines.size(), 20001);
    EXPECT_EQ(lines[1], "0,row number 0,0\r");
    EXPECT_EQ(lines[20000], "19999,row number 19999,9999.5");
}

TEST_F(ContextMenuTest, TheKeyboardOpensTheMenuAtTheSelectedCellAndItStaysInsideTheWindow)
{
    build();
    openDocument("data.json", kTwoRows);
    GridView* grid = activeGrid();
    const QRect cell = *grid->locateCell(std::string(R"(["rows",0,"name"])"));
    // The click selects the cell, so Shift+F10 opens the menu for it, with Copy value first for a
    // scalar.
    grid->clickAt(cell.center());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    QTest::qWait(1);
    ContextMenu* menu = ContextMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(labelsOf(menu).first(), "Copy value");
    // Escape goes to the focused widget inside the menu and closes the menu.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(ContextMenu::current(), nullptr);

    QTest::keyClick(grid, Qt::Key_Menu);
    QTest::qWait(1);
    ASSERT_NE(ContextMenu::current(), nullptr);
    // Down moves to the second item; Enter runs it (Copy path).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A non-root path is written without a leading $, unlike the root's own "$".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rows[0].name");

    // Near the bottom-right corner the menu is pulled back 4 pixels inside the window.
    QWidget* window = grid->window();
    const QPoint corner = window->mapToGlobal(QPoint(window->width() - 2, window->height() - 2));
    // The requested global point is two pixels inside the window's corner. The menu is moved so
    // its right and bottom edges sit 4 pixels inside the window's last column and row.
    grid->rightClickAt(cell.center(), corner);
    QTest::qWait(1);
    menu = ContextMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->geometry().right(), window->width() - 1 - 4);
    EXPECT_EQ(menu->geometry().bottom(), window->height() - 1 - 4);
    // A second menu replaces the first.
    ContextMenu* first = menu;
    rightClick(R"([])");
    EXPECT_NE(ContextMenu::current(), first);
}

TEST_F(ContextMenuTest, TheFlatTableOffersItsTwoExports)
{
    build();
    DocumentTab& tab = openDocument("data.json", R"({"orders": [{"id": 1, "items": [{"sku": "a"}, {"sku": "b"}]},)"
                                                 R"( {"id": 2, "items": [{"sku": "c"}]}]})");
    // A flat model over the same store. Its chainPath names the export, giving data.items.csv.
    auto model = std::make_shared<FlatModel>(*tab.store);
    TableMenuTarget target;
    target.table = [model] { return model.get(); };
    // The row order to export, with row 2 first. The three flat rows hold skus a, b and c, so the
    // file has a header plus three rows (4 pieces), and its first data row ends in c.
    target.order = {2, 0, 1};
    target.namePath = model->chainPath();
    QWidget* window = activeGrid()->window();
    // Opened directly, the flat table's menu offers only its two exports.
    feature().openTableMenu(tab, target, window->mapToGlobal(QPoint(20, 20)));
    ContextMenu* menu = ContextMenu::current();
    EXPECT_EQ(labelsOf(menu), (QStringList{"Export flat table as CSV", "Export flat table as XLSX"}));

    m_savePick = m_dir.filePath("flat.csv");
    choose(menu, "Export flat table as CSV");
    ASSERT_TRUE(waitForExports());
    EXPECT_EQ(m_saveProposals.last(), "data.items.csv");
    const QList<QByteArray> lines = fileBytes(*m_savePick).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith("c\r")) << "the rows in the order given";

    // The flat table went before its export ran: the export stops and leaves no file.
    m_savePick = m_dir.filePath("gone.xlsx");
    // The getter now returns null, as for a flat table that is gone, so the export ends and no
    // file appears.
    target.table = [] { return static_cast<const TableSource*>(nullptr); };
    feature().openTableMenu(tab, target, window->mapToGlobal(QPoint(20, 20)));
    choose(ContextMenu::current(), "Export flat table as XLSX");
    ASSERT_TRUE(waitForExports());
    EXPECT_FALSE(QFile::exists(*m_savePick));
}
