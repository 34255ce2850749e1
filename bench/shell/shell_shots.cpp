// Runs the whole application window offscreen on real files and saves PNGs of the screens a
// person sees, in both themes: shell_shots <output folder> [large file]. Without a large file
// the big-document screen is left out.
#include "bench_wait.h"
#include "menu/context_menu.h"
#include "app/application.h"
#include "bars/query_bar.h"
#include "bars/search_bar.h"
#include "host/host_command_table.h"
#include "host/main_window.h"
#include "shell/application_shell.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "shell/tab_strip.h"
#include "views/grid_view.h"
#include "views/tree_view.h"
#include "views/view_state_keys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cstdio>
#include <functional>

using namespace zendrel;

namespace {

// Runs the event loop for a fixed time, 60 ms by default, in 10 ms rounds with 5 ms sleeps. It has
// no end condition, so layouts, paints and queued work can land before a grab.
void settle(int ms = 60)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Null when there is no active view or its widget is not a GridView, as in the tree view; every
// caller checks.
GridView* activeGrid(const ApplicationShell& shell)
{
    DocumentView* view = shell.activeView();
    return view ? qobject_cast<GridView*>(view->widget()) : nullptr;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    return zendrel::bench::waitFor(done, ms, 20, 5);
}

// Creates or truncates the file and returns its full path. QFile closes on return, so the content
// is on disk before the path is opened.
QString write(const QDir& dir, const QString& name, const QByteArray& content)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return file.fileName();
}

// One application window in one theme. The constructor builds the settings, the shell and the
// dialog answerer. open() and the shot methods then drive it, saving PNGs named name-light or
// name-dark. main builds one Session per theme.
class Session {
public:
    Session(const QString& out, const QString& settings, bool dark) : m_out(out), m_dark(dark)
    {
        m_window.resize(1400, 860);
        m_window.show();
        ShellOptions options;
        options.settings = std::make_unique<QSettings>(settings, QSettings::IniFormat);
        // The theme is written into the settings the shell is given, and systemPrefersDark is set
        // to match.
        options.settings->setValue("zendrel-theme", dark ? "dark" : "light");
        options.systemPrefersDark = dark;
        FileDialogs dialogs;
        // The save dialog returns no path, so any save that needs a file name gets none.
        dialogs.saveFile = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
        options.dialogs = dialogs;
        m_shell = std::make_unique<ApplicationShell>(HostContext{&m_window, &m_commands}, std::move(options));
        installApplication(*m_shell);
        m_shell->connectToHost();
        // Large files ask before they are read: say yes.
        auto* answerer = new QTimer(&m_window);
        // Only dialogs titled "Large file" are confirmed. Other questions, such as Expand all,
        // read-only and discard, stay open so they can be shot and answered by hand.
        QObject::connect(answerer, &QTimer::timeout, &m_window, [this] {
            for (ConfirmDialog* q : m_window.findChildren<ConfirmDialog*>())
                if (q->isVisible() && q->findChild<QLabel*>("dialogTitle")->text() == "Large file")
                    q->confirmButton()->click();
        });
        answerer->start(50);
        settle();
    }
    ~Session()
    {
        m_shell.reset();
    }

    void open(const QStringList& paths)
    {
        m_shell->openPaths(paths);
        // Waits up to 120 s for the loader, then 150 ms for the tab to paint. main calls open({})
        // only for this wait.
        waitFor([this] { return !m_shell->loader().isBusy(); }, 120000);
        settle(150);
    }
    void shot(const QString& name, QWidget* what = nullptr)
    {
        settle(120);
        // Output "/x", name "tree" and the dark theme give "/x/tree-dark.png".
        const QString file = QStringLiteral("%1/%2-%3.png").arg(m_out, name, m_dark ? "dark" : "light");
        (what ? what : &m_window)->grab().save(file);
        std::printf("%s\n", qPrintable(file));
    }
    // Shows the tooltip of the grid element with this key and saves the window and the tip.
    void tooltipShot(const QString& name, const std::string& key)
    {
        GridView* grid = activeGrid(*m_shell);
        std::optional<QRect> cell = grid ? grid->locateCell(key) : std::nullopt;
        if (!cell)
            return;
        // locateCell gives content coordinates; subtracting the scroll values gives the viewport
        // point the help event needs.
        const QPoint at = cell->center() - QPoint(grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value());
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        // sendEvent delivers the tooltip request synchronously; the 150 ms settle then lets the
        // tip appear.
        QCoreApplication::sendEvent(grid->viewport(), &help);
        settle(150);
        // The visible tip is a top-level widget of Qt's QTipLabel class. Only that widget is
        // saved, and nothing is saved when the key has no cell.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                shot(name, w);
        QToolTip::hideText();
    }

    // Right-clicks the grid element with this key and saves the window with its context menu.
    void menuShot(const QString& name, const std::string& key)
    {
        GridView* grid = activeGrid(*m_shell);
        std::optional<QRect> cell = grid ? grid->locateCell(key) : std::nullopt;
        if (!cell)
            return;
        const QPoint offset(grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value());
        // Clicks 12 px right and 8 px down from the cell's corner, or half the cell when it is
        // smaller. A 20×10 cell gives an offset of (10, 5).
        const QPoint at = cell->topLeft() + QPoint(std::min(12, cell->width() / 2), std::min(8, cell->height() / 2));
        grid->rightClickAt(at, grid->viewport()->mapToGlobal(at - offset));
        shot(name);
        // The menu is closed so that later shots do not show it.
        ContextMenu::closeCurrent();
    }

    ApplicationShell& shell() { return *m_shell; }
    MainWindow& window() { return m_window; }

private:
    QString m_out;
    bool m_dark;
    HostCommandTable m_commands;
    MainWindow m_window;
    std::unique_ptr<ApplicationShell> m_shell;
};

// Builds 24 rows that mix scripts. The address is names[i % 5] and the note is notes[(i * 3) % 5].
// The fourth row's note is extended with 12 more notes, and the tooltip shots use that row. qty is
// (i * 37) % 11, so i = 2 gives 8.
QByteArray cjkTable()
{
    const char* names[] = {"東京都渋谷区神南一丁目", "北京市朝阳区建国门外大街", "서울특별시 강남구 테헤란로",
                           "大阪府大阪市北区梅田三丁目", "香港九龍尖沙咀彌敦道"};
    const char* notes[] = {"配達済み、玄関前に置いてください", "Delivered to the front door, signed by the neighbour",
                           "未配達：住所不明のため返送されました。再配達をご希望の場合はご連絡ください。",
                           "Left with reception 受付に預けました", "已签收"};
    QByteArray json = "[";
    for (int i = 0; i < 24; ++i) {
        // Row 4 holds a note longer than a cell shows: it ends in "…" and its tooltip has it whole.
        QByteArray note = notes[(i * 3) % 5];
        if (i == 3)
            for (int k = 0; k < 12; ++k)
                note += QByteArray(" ") + notes[k % 5];
        json += (i ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i + 1) + ",\"address\":\"" + names[i % 5]
            + "\",\"note\":\"" + note + "\",\"qty\":" + QByteArray::number((i * 37) % 11) + "}";
    }
    return json + "]";
}

QByteArray numbersTable()
{
    QByteArray json = "{\"orders\":[";
    for (int i = 0; i < 12000; ++i) {
        // Rows past index 10000 get large totals: i = 10001 gives 234010 + 79197919 = 79431929.
        // The rest get i % 10.
        const QByteArray total = i > 10000 ? QByteArray::number(234010 + i * 7919) : QByteArray::number(i % 10);
        // Every row with i % 500 == 7 gets a 20-digit id. That id is above 2^63 - 1 and above
        // 2^53, so a double cannot hold it exactly. Index 7 and index 10507 are two such rows, and
        // main clicks and hovers them.
        const QByteArray id = i % 500 == 7 ? "12345678901234567890" : QByteArray::number(i + 1);
        json += (i ? "," : "") + QByteArray("{\"id\":") + id + ",\"total\":" + total + ",\"ship\":\"Delivered "
            + QByteArray::number(i % 28 + 1) + " March\"}";
    }
    // 1e400 is beyond the range of a double.
    return json + "],\"big\":1e400}";
}

QByteArray shipments()
{
    QByteArray json = "{\"source\": \"depot-7\", \"rows\": [";
    const char* statuses[] = {"OK", "ERROR", "OK", "PENDING"};
    // The status cycles OK, ERROR, OK, PENDING, so the ids 2, 6, … hold ERROR and 4, 8, … 40 hold
    // PENDING. "\\n" puts an escaped line break in each note.
    for (int i = 0; i < 40; ++i)
        json += (i ? "," : "") + QByteArray("{\"id\": ") + QByteArray::number(i + 1) + ", \"status\": \""
            + statuses[i % 4] + "\", \"note\": \"line\\nbreak " + QByteArray::number(i) + "\", \"tags\": [\"a\", \"b\"]}";
    return json + "], \"big\": 12345678901234567890, \"ok\": true, \"none\": null}";
}

// The search bar with a result and its filter, the query bar with a result, an error, Ask mode
// and the help popover, and the tree with open containers.
void barsAndTree(Session& s, const QString& file)
{
    s.open({file});
    ApplicationShell& shell = s.shell();
    DocumentTab* tab = shell.activeTab();
    shell.find();
    auto* search = shell.feature<SearchBar>();
    search->input()->setText("ERROR");
    // Waits until a result exists and the bar is neither typing nor running. Two Next clicks then
    // step through the matches.
    waitFor([&] { return tab->searchResult && !search->running() && !search->typing(); }, 10000);
    search->nextButton()->click();
    search->nextButton()->click();
    s.shot("search-bar-stepped");
    search->filterBox()->click();
    s.shot("search-bar-filter");
    shell.structuralQuery();
    auto* query = shell.feature<QueryBar>();
    // This picks the ids of the PENDING rows, 4, 8, … 40.
    query->input()->setText("$.rows[?(@.status==\"PENDING\")].id");
    query->runButton()->click();
    waitFor([&] { return tab->queryResult && !query->running(); }, 10000);
    s.shot("query-bar");
    query->input()->setText("$[1,2]");
    query->runButton()->click();
    // Nothing waits for this run; the 120 ms settle inside shot is the only pause.
    s.shot("query-bar-error");
    // The first click opens the help popover for its shot; the second closes it before Ask mode.
    query->helpButton()->click();
    s.shot("query-help-popover");
    query->helpButton()->click();
    query->askModeButton()->click();
    query->input()->clear();
    s.shot("query-bar-ask");
    shell.switchView(ViewMode::Tree); // the open bar stays, disabled
    s.shot("query-bar-disabled-in-tree");
    shell.closeBar(ShellBar::Query);
    if (auto* tree = dynamic_cast<TreeView*>(shell.activeView())) {
        tree->clickAt(QPoint(20, tree->lineHeight() / 2));     // the root
        tree->clickAt(QPoint(40, tree->lineHeight() * 5 / 2)); // rows
        tree->clickAt(QPoint(60, tree->lineHeight() * 7 / 2)); // rows[0]
        tree->clickAt(QPoint(80, tree->lineHeight() * 15 / 2)); // rows[0].tags
    }
    s.shot("tree");
    shell.switchView(ViewMode::Grid);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shell-shots");
    const QString large = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    QTemporaryDir temp;
    QDir files(temp.path());
    QStringList many;
    // Sixteen small files, numbered 01 to 16 by the two-digit, zero-padded arg. Each holds an "a"
    // member, which the discard steps later edit.
    for (int i = 0; i < 16; ++i)
        many << write(files, QStringLiteral("customer-export-2024-%1.json").arg(i + 1, 2, 10, QLatin1Char('0')),
                      "{\"a\": 1, \"rows\": [{\"id\": 1}, {\"id\": 2}]}");
    const QString cjk = write(files, "shipments-東京.json", cjkTable());
    const QString numbers = write(files, "orders.json", numbersTable());
    const QString rows = write(files, "shipments.json", shipments());

    // The whole sequence runs once per theme. Each Session has its own settings file, so one theme
    // does not carry into the other.
    for (bool dark : {false, true}) {
        Session s(out, temp.filePath(dark ? "dark.ini" : "light.ini"), dark);
        s.shot("empty");
        barsAndTree(s, rows);
        // With ZENDREL_SHOTS_BARS_ONLY set, a theme stops after the empty window and the bars and
        // tree shots.
        if (qEnvironmentVariableIsSet("ZENDREL_SHOTS_BARS_ONLY"))
            continue;
        if (!large.isEmpty()) {
            s.open({large});
            s.shot("large");
            if (GridView* grid = activeGrid(s.shell())) {
                DocumentTab* tab = s.shell().activeTab();
                // The records node, or node 0 when it is absent, is entered in expandedChunks with
                // 0. render() then rebuilds the grid from that state.
                tab->grid.view.expandedChunks.insert(nodeAtKey(*tab->store, R"(["records"])").value_or(0), 0);
                grid->render();
                s.shot("large-rows");
                grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
                s.shot("large-rows-right");
                grid->horizontalScrollBar()->setValue(0);
            }
            s.shell().expandAll(); // asks first on a document this size
            s.shot("large-expand-question");
            // findChild takes the first ConfirmDialog under the window and confirms it.
            if (ConfirmDialog* q = s.window().findChild<ConfirmDialog*>())
                q->confirmButton()->click();
            // With a condition that never holds, this waits the full 200 ms.
            waitFor([] { return false; }, 200);
            s.open({});
            settle(500);
            s.shot("large-expanded");
            s.shell().collapseAll();
            s.shot("large-collapsed");
            s.shell().closeActiveTab();
        }
        s.open(many);
        s.shot("many-tabs");
        s.shell().focusTab(2);
        s.shot("many-tabs-third");
        {
            // The list of every tab, opened from the strip's "⌄" button.
            TabStrip* strip = s.shell().tabStrip();
            QMenu* menu = strip->listMenu();
            menu->popup(strip->listButton()->mapToGlobal(QPoint(0, strip->listButton()->height())));
            s.shot("many-tabs-list", menu);
            menu->hide();
        }
        s.open({cjk});
        s.shot("cjk-table");
        s.tooltipShot("cjk-tooltip", R"([3,"note"])");
        s.menuShot("context-menu-cell", R"([3,"note"])");
        s.menuShot("context-menu-container", R"([])");
        s.open({numbers});
        GridView* grid = activeGrid(s.shell());
        DocumentTab* tab = s.shell().activeTab();
        const NodeId orders = nodeAtKey(*tab->store, R"(["orders"])").value_or(0);
        // The orders array is entered with 10000 before the grid is rendered. Row 10500 is then
        // located and scrolled to, 200 px below the top of the viewport.
        tab->grid.view.expandedChunks.insert(orders, 10000);
        grid->render();
        if (std::optional<QRect> row = grid->locateCell(R"(["orders",10500])"))
            grid->verticalScrollBar()->setValue(row->top() - 200);
        s.shot("numbers-past-10000");
        s.tooltipShot("number-mark-tooltip", R"(["orders",10507,"id"])");
        tab->grid.view.expandedChunks.insert(orders, 0);
        grid->render();
        grid->verticalScrollBar()->setValue(0);
        // Index 7 holds a 20-digit id. updateCommands refreshes the status and toolbar so the shot
        // shows the selection.
        grid->clickAt(grid->locateCell(R"(["orders",7,"id"])").value_or(QRect()).center());
        s.shell().updateCommands();
        s.shot("number-mark-status");
        // Committing an edit through the journal gives the tab unsaved changes, which the
        // dirty-toolbar shot shows.
        tab->journal->commit({PathSegment::ofKey("orders"), PathSegment::ofIndex(0), PathSegment::ofKey("total")}, "5");
        s.shell().updateCommands();
        s.shot("dirty-toolbar");
        // Saving onto a file nobody may write asks first.
        QFile::setPermissions(numbers, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        s.shell().runCommand("save");
        // Scans for a visible dialog titled "File is read-only"; save is given up to 20 s to show
        // it, and Cancel then dismisses it.
        auto readOnlyQuestion = [&s]() -> ConfirmDialog* {
            for (ConfirmDialog* q : s.window().findChildren<ConfirmDialog*>())
                if (q->isVisible() && q->findChild<QLabel*>("dialogTitle")->text() == "File is read-only")
                    return q;
            return nullptr;
        };
        waitFor([&] { return readOnlyQuestion() != nullptr; }, 20000);
        s.shot("read-only-dialog");
        if (ConfirmDialog* q = readOnlyQuestion())
            q->cancelButton()->click();
        settle();
        // Gives the owner back the write bit taken away before the save.
        QFile::setPermissions(numbers, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        tab->status.info = "Expanded all containers. 12 chunks remain collapsed to keep rendering responsive.";
        s.shell().updateCommands();
        // The window is narrowed to 900×700 for the shot of this long notice, then put back to its
        // full size.
        s.window().resize(900, 700);
        s.shot("notice-narrow");
        s.window().resize(1400, 860);
        // The edited tab still has its journal entry, so closing should bring up the dialog shot
        // as discard-dialog. Cancel keeps the tab open.
        s.shell().closeActiveTab();
        settle();
        s.shot("discard-dialog");
        if (ConfirmDialog* q = s.window().findChild<ConfirmDialog*>())
            q->cancelButton()->click();
        settle();
        // Up to the first seven tabs that have a journal get "a" set to 2, leaving several tabs
        // with unsaved edits.
        for (int i = 0; i < 7 && i < s.shell().tabCount(); ++i)
            if (DocumentTab& t = s.shell().tab(i); t.journal)
                t.journal->commit({PathSegment::ofKey("a")}, "2");
        s.shell().updateCommands();
        // The queued call runs the next time events are processed. If confirmDiscard waits in an
        // event loop for its answer, that is inside it. The call shoots the dialog and cancels
        // every ConfirmDialog.
        QMetaObject::invokeMethod(&app, [&s] { s.shot("discard-many-dialog");
            for (ConfirmDialog* q : s.window().findChildren<ConfirmDialog*>())
                q->cancelButton()->click(); }, Qt::QueuedConnection);
        s.shell().confirmDiscard();
        s.shell().about();
        s.shot("about");
    }
    return 0;
}
