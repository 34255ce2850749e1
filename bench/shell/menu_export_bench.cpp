// Exports the largest table of a document from the grid's context menu, in the whole application
// window (offscreen), against writing the same table straight to a file as zendrel-cli does, in the
// same run:
//
//   menu_export_bench FILE.json OUT_FOLDER [ROUNDS]
//
// For CSV and XLSX, prints the wall and CPU time of each, the longest the window's event loop
// went without running a 5 ms timer during the menu's export, and the memory each added at its peak.
#include "bench_wait.h"
#include "menu/context_menu.h"
#include "menu/context_menu_feature.h"
#include "app/application.h"
#include "host/host_command_table.h"
#include "host/main_window.h"
#include "shell/application_shell.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "views/grid_table_source.h"
#include "views/grid_view.h"

#include "bench_clock.h"
#include "bench_phase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <numeric>

using namespace zendrel;
using zendrel::bench::PhaseMemory;

namespace {

// Wraps the shared wait with 20 ms rounds of event processing and a 1 ms sleep between them. It
// answers false when `ms` pass before `done` turns true.
bool waitFor(const std::function<bool()>& done, int ms)
{
    return zendrel::bench::waitFor(done, ms, 20, 1);
}

// One measured export. The longest gap between ticks of the 5 ms timer is filled only for the
// menu's export. addedBytes is what PhaseMemory reports at the end, and fileBytes is the size of
// the written file.
struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    double longestGapMs = 0;
    unsigned long long addedBytes = 0;
    std::uintmax_t fileBytes = 0;
};

// Prints one line per export, with sizes in MB of 1e6 bytes. With a yardstick it adds the ratios
// against it: a menu export of 300 ms wall against 200 ms the zendrel-cli way prints 1.50x. The
// zendrel-cli line passes null because it is the reference itself.
void print(const char* what, const Figures& f, const Figures* yardstick)
{
    std::printf("  %-22s %8.0f ms wall %8.0f ms CPU  %7.1f MB  +%6.1f MB", what, f.wallMs, f.cpuMs,
                double(f.fileBytes) / 1e6, double(f.addedBytes) / 1e6);
    if (yardstick)
        std::printf("  %.2fx wall %.2fx CPU  longest event-loop gap %.0f ms", f.wallMs / yardstick->wallMs,
                    f.cpuMs / yardstick->cpuMs, f.longestGapMs);
    std::printf("\n");
    // Flushing makes each line appear as soon as its export ends, even when stdout is a pipe.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: menu_export_bench FILE.json OUT_FOLDER [ROUNDS]\n");
        return 64;
    }
    // The platform is set before QApplication is built, because the platform plugin is chosen when
    // it is constructed. A platform the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QString::fromLocal8Bit(argv[2]);
    // ROUNDS defaults to 2. A non-numeric ROUNDS makes atoi return 0, so nothing is exported and
    // only the opening figures are printed.
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 2;
    QDir().mkpath(out);
    QTemporaryDir temp;

    MainWindow window;
    window.resize(1400, 860);
    window.show();
    HostCommandTable commands;
    commands.setWindow(&window);
    // The save dialog is replaced by a lambda that returns whatever savePath holds when it is
    // asked. Each menu export therefore writes to the path set just before its click.
    std::optional<QString> savePath;
    ShellOptions options;
    options.settings = std::make_unique<QSettings>(temp.filePath("settings.ini"), QSettings::IniFormat);
    FileDialogs dialogs;
    dialogs.saveFile = [&savePath](const QString&, const QString&, const QString&) { return savePath; };
    options.dialogs = dialogs;
    auto shell = std::make_unique<ApplicationShell>(HostContext{&window, &commands}, std::move(options));
    installApplication(*shell);
    shell->connectToHost();
    // Every 50 ms this clicks Confirm on any visible ConfirmDialog, so questions such as the
    // large-file one do not stall the run.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&window] {
        for (ConfirmDialog* q : window.findChildren<ConfirmDialog*>())
            if (q->isVisible())
                q->confirmButton()->click();
    });
    answerer.start(50);

    QElapsedTimer opening;
    opening.start();
    shell->openPaths({file});
    // Waits up to 10 minutes for the loader to go idle with a tab open. The result is not checked
    // here; the tab and store test below catches a failed open.
    waitFor([&] { return !shell->loader().isBusy() && shell->activeTab(); }, 600000);
    DocumentTab* tab = shell->activeTab();
    if (!tab || !tab->store) {
        std::fprintf(stderr, "could not open %s\n", argv[1]);
        return 2;
    }
    std::printf("opened %s in %lld ms, %.1f MB resident\n", argv[1], opening.elapsed(),
                double(zendrel::bench::statusBytes("VmRSS")) / 1e6);
    auto* grid = qobject_cast<GridView*>(tab->view(ViewMode::Grid)->widget());
    // This loop picks the largest table among those with a header cell in the display list. A
    // header cell of another table replaces the pick only when that table's node has more children
    // (store->size). Cells of the already-picked table are skipped, so on a tie the first table
    // found stays.
    const DisplayBox* header = nullptr;
    for (const DisplayBox& box : grid->displayList().boxes())
        if (box.kind == BoxKind::HeaderCell && (!header || grid->displayList().tables()[std::size_t(box.table)].node
                                                              != grid->displayList().tables()[std::size_t(header->table)].node))
            if (!header || tab->store->size(grid->displayList().tables()[std::size_t(box.table)].node)
                               > tab->store->size(grid->displayList().tables()[std::size_t(header->table)].node))
                header = &box;
    if (!header) {
        std::fprintf(stderr, "no table on screen\n");
        return 1;
    }
    const NodeId array = grid->displayList().tables()[std::size_t(header->table)].node;
    // The header's rect is in the grid's content coordinates. It is turned into a viewport point
    // below by subtracting the scroll bar values.
    const QPoint at = header->rect.center();
    std::printf("table of %zu rows\n", tab->store->size(array));
    // Its jobs() list is what tells when the menu's export has finished.
    auto* feature = shell->findChild<ContextMenuFeature*>();

    // The item text must equal the button text exactly, including the U+2026 ellipsis.
    struct Format {
        const char* name;
        TableFormat format;
        QString item;
    } formats[] = {{"csv", TableFormat::Csv, QStringLiteral("Export table as CSV\u2026")},
                   {"xlsx", TableFormat::Xlsx, QStringLiteral("Export table as XLSX\u2026")}};
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        for (const Format& f : formats) {
            // The yardstick: the whole table in index order straight to a file, as zendrel-cli writes it.
            Figures cli;
            {
                const std::string path = (out + "/cli." + f.name).toStdString();
                // The source covers the chosen array. The order is filled 0, 1, … n-1 by iota, so
                // rows go out in index order with no sort.
                GridTableSource source(*tab->store, array);
                RowOrder order(source.rowCount());
                std::iota(order.begin(), order.end(), 0u);
                // PhaseMemory is created before the file is opened, so added() counts what the
                // write itself adds.
                PhaseMemory memory;
                const double cpu = zendrel::bench::cpuMs();
                QElapsedTimer clock;
                clock.start();
                std::FILE* handle = std::fopen(path.c_str(), "wb");
                FileSink sink(handle);
                TableLayout layout(source, std::move(order), false);
                writeTable(layout, f.format, sink);
                // The sink is finished before fclose, so everything it holds reaches the handle
                // before the handle closes.
                sink.finish();
                std::fclose(handle);
                cli.wallMs = double(clock.nsecsElapsed()) / 1e6;
                cli.cpuMs = zendrel::bench::cpuMs() - cpu;
                cli.addedBytes = memory.added();
                cli.fileBytes = std::filesystem::file_size(path);
            }
            print((std::string("zendrel-cli way ") + f.name).c_str(), cli, nullptr);

            Figures menu;
            savePath = out + "/menu." + f.name;
            // Removing the old output makes the size read after the export belong to this export's
            // file. On a missing file, remove just returns false.
            QFile::remove(*savePath);
            grid->rightClickAt(at, grid->viewport()->mapToGlobal(at - QPoint(grid->horizontalScrollBar()->value(),
                                                                               grid->verticalScrollBar()->value())));
            // When no menu opened, current() yields null. The loop then sees no buttons, item
            // stays null and the run exits with 1.
            ContextMenu* contextMenu = ContextMenu::current();
            QPushButton* item = nullptr;
            for (QPushButton* b : contextMenu ? contextMenu->buttons() : std::vector<QPushButton*>())
                if (b->text() == f.item)
                    item = b;
            if (!item) {
                std::fprintf(stderr, "no item %s\n", qPrintable(f.item));
                return 1;
            }
            // Each tick records the time since the previous tick. Ticks at 0, 5, 10 and 90 ms give
            // an 80 ms gap, the longest the event loop went without running the timer. sinceTick
            // starts just before the click, so a stall from the first moment counts.
            QElapsedTimer sinceTick;
            QTimer ticker;
            ticker.setInterval(5);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                menu.longestGapMs = std::max(menu.longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
                sinceTick.restart();
            });
            PhaseMemory memory;
            const double cpu = zendrel::bench::cpuMs();
            QElapsedTimer clock;
            clock.start();
            sinceTick.start();
            ticker.start();
            item->click();
            // The export is done once the feature's job list is empty. waitFor keeps processing
            // events meanwhile, so queued work of the job can run.
            waitFor([&] { return feature->jobs().empty(); }, 600000);
            ticker.stop();
            menu.wallMs = double(clock.nsecsElapsed()) / 1e6;
            menu.cpuMs = zendrel::bench::cpuMs() - cpu;
            menu.addedBytes = memory.added();
            // QFileInfo reports 0 when the menu export wrote no file.
            menu.fileBytes = QFileInfo(*savePath).size();
            print((std::string("menu ") + f.name).c_str(), menu, &cli);
        }
    }
    shell.reset();
    return 0;
}
