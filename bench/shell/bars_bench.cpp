// The search bar and the tree view in the whole window, offscreen.
//
//   bars_bench search FILE [TEXT ...]
// Opens FILE, opens the search bar and types each TEXT into it one character every 60 ms (by
// default "status", "ERROR" and "no-such-text"), while a 1 ms timer asks the grid to repaint.
// For each text it prints the time from the last key to the result, and the longest gap between
// two paints of the grid from the first key to the result: how long the window was kept from
// drawing. The yardstick, measured in the same run, is the longest gap while the window idles for
// as long with the same timer. Goal: under 50 ms while a search runs.
//
//   bars_bench tree [VALUES]
// A generated document of about VALUES values (199,200 by default: just under the count above
// which Expand all asks first, so the expansion is timed alone) in containers of at most
// 1000 children, fully expanded in the tree and in the grid: the render after Expand all, and
// the time per page scrolled and painted, going through the whole document. The grid's figures
// are the yardstick.
#include "bench_wait.h"
#include "app/application.h"
#include "bench_clock.h"
#include "bars/search_bar.h"
#include "host/host_command_table.h"
#include "host/main_window.h"
#include "shell/application_shell.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "views/grid_view.h"
#include "views/tree_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace zendrel;
using bench::Clock;
using bench::msSince;

namespace {

bool waitFor(const std::function<bool()>& done, int ms)
{
    return zendrel::bench::waitFor(done, ms, 5, 0);
}

void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

// Records when a widget paints.
class PaintClock : public QObject {
public:
    std::vector<Clock::time_point> paints;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(Clock::now());
        return false;
    }
    double longestGap(Clock::time_point from, Clock::time_point to) const
    {
        double longest = 0;
        Clock::time_point last = from;
        for (Clock::time_point t : paints) {
            if (t < from || t > to)
                continue;
            longest = std::max(longest, std::chrono::duration<double, std::milli>(t - last).count());
            last = t;
        }
        return std::max(longest, std::chrono::duration<double, std::milli>(to - last).count());
    }
};

struct Window {
    HostCommandTable commands;
    MainWindow window;
    std::unique_ptr<ApplicationShell> shell;
    QTemporaryDir dir;

    Window()
    {
        window.resize(1400, 860);
        window.show();
        ShellOptions options;
        options.settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        options.systemPrefersDark = false;
        shell = std::make_unique<ApplicationShell>(HostContext{&window, &commands}, std::move(options));
        installApplication(*shell);
        shell->connectToHost();
        // Large files and Expand all ask first: say yes.
        auto* answerer = new QTimer(&window);
        QObject::connect(answerer, &QTimer::timeout, &window, [this] {
            for (ConfirmDialog* q : window.findChildren<ConfirmDialog*>())
                if (q->isVisible())
                    q->confirmButton()->click();
        });
        answerer->start(20);
    }
    ~Window() { shell.reset(); }

    bool open(const QString& path)
    {
        shell->openPaths({path});
        return waitFor([this] { return !shell->loader().isBusy(); }, 600000) && shell->activeTab()
            && shell->activeTab()->hasDocument();
    }
};

int searchBench(const QString& path, std::vector<QString> texts)
{
    if (texts.empty())
        texts = {QStringLiteral("status"), QStringLiteral("ERROR"), QStringLiteral("no-such-text")};
    Window w;
    const auto openStart = Clock::now();
    if (!w.open(path)) {
        std::fprintf(stderr, "bars_bench: cannot open %s\n", qPrintable(path));
        return 2;
    }
    std::printf("opened %s in %.1f s, %zu values\n", qPrintable(path), msSince(openStart) / 1000,
                w.shell->activeTab()->store->valueCount());
    DocumentTab& tab = *w.shell->activeTab();
    auto* grid = qobject_cast<GridView*>(tab.view(ViewMode::Grid)->widget());
    // What a reported result costs the window whatever the search: one render of the grid.
    double longestRender = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        grid->render();
        grid->viewport()->repaint();
        longestRender = std::max(longestRender, msSince(start));
    }
    std::printf("grid render and paint: %.1f ms at most\n", longestRender);
    PaintClock paints;
    grid->viewport()->installEventFilter(&paints);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, grid->viewport(), [grid] { grid->viewport()->update(); });
    repaint.start(1);
    w.shell->find();
    SearchBar* bar = w.shell->feature<SearchBar>();
    spin(500);

    std::printf("%-16s %10s %12s %14s %14s\n", "text", "matches", "key→result", "longest gap", "idle gap");
    for (const QString& text : texts) {
        bar->input()->clear();
        waitFor([&] { return !bar->typing() && !bar->running(); }, 60000);
        spin(200);
        // The yardstick: the same timer while nothing runs.
        const auto idleFrom = Clock::now();
        spin(1000);
        const double idleGap = paints.longestGap(idleFrom, Clock::now());

        const auto first = Clock::now();
        for (int i = 1; i <= text.size(); ++i) {
            bar->input()->setText(text.left(i));
            spin(60);
        }
        const auto lastKey = Clock::now();
        const MatchSetPtr before = tab.searchResult;
        if (!waitFor([&] { return !bar->typing() && !bar->running(); }, 600000)) {
            std::fprintf(stderr, "bars_bench: the search of %s did not end\n", qPrintable(text));
            return 1;
        }
        spin(50); // the paint after the result
        const auto done = Clock::now();
        const double toResult = msSince(lastKey) - 50;
        const MatchSetPtr& result = tab.searchResult;
        const QString matches = result ? QString::number(result->size()) + (result->overflow() ? "+" : "") : "-";
        std::printf("%-16s %10s %9.0f ms %11.1f ms %11.1f ms\n", qPrintable(text), qPrintable(matches), toResult,
                    paints.longestGap(first, done), idleGap);
        (void)before;
    }
    return 0;
}

// About `values` values: an object of arrays of 100 objects of 9 members each.
QByteArray treeDocument(std::size_t values)
{
    const std::size_t groups = std::max<std::size_t>(1, values / 1000);
    QByteArray json = "{";
    for (std::size_t g = 0; g < groups; ++g) {
        json += (g ? ",\"group" : "\"group") + QByteArray::number(qulonglong(g)) + "\":[";
        for (int r = 0; r < 100; ++r) {
            json += (r ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(qulonglong(g * 100 + r))
                + ",\"name\":\"item " + QByteArray::number(r) + "\",\"price\":" + QByteArray::number(r * 1.25)
                + ",\"ok\":" + (r % 3 ? "true" : "false") + ",\"note\":null,\"tag\":\"t" + QByteArray::number(r % 7)
                + "\",\"qty\":" + QByteArray::number(r % 11) + ",\"city\":\"Lyon\",\"code\":\"C" + QByteArray::number(r)
                + "\"}";
        }
        json += "]";
    }
    return json + "}";
}

struct ScrollTimes {
    double render = 0;
    double perPage = 0;
    double worstPage = 0;
    int pages = 0;
};

// Expand all in the view of `mode`, then every page from the top to the end, each painted.
ScrollTimes expandAndScroll(Window& w, ViewMode mode)
{
    w.shell->switchView(mode);
    QAbstractScrollArea* area = qobject_cast<QAbstractScrollArea*>(w.shell->activeView()->widget());
    spin(100);
    ScrollTimes t;
    const auto expand = Clock::now();
    w.shell->expandAll();
    area->viewport()->repaint();
    t.render = msSince(expand);
    QScrollBar* bar = area->verticalScrollBar();
    const auto all = Clock::now();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        const auto page = Clock::now();
        bar->setValue(value);
        area->viewport()->repaint();
        t.worstPage = std::max(t.worstPage, msSince(page));
        ++t.pages;
    }
    t.perPage = msSince(all) / std::max(1, t.pages);
    return t;
}

int treeBench(std::size_t values)
{
    Window w;
    QFile file(w.dir.filePath("tree.json"));
    file.open(QIODevice::WriteOnly);
    file.write(treeDocument(values));
    file.close();
    if (!w.open(file.fileName()))
        return 2;
    std::printf("%zu values\n", w.shell->activeTab()->store->valueCount());
    const ScrollTimes grid = expandAndScroll(w, ViewMode::Grid);
    const ScrollTimes tree = expandAndScroll(w, ViewMode::Tree);
    auto* treeView = qobject_cast<TreeView*>(w.shell->activeView()->widget());
    std::printf("%-6s %8s %16s %12s %12s\n", "view", "pages", "expand+render", "per page", "worst page");
    for (const auto& [name, t] : {std::pair{"grid", grid}, std::pair{"tree", tree}})
        std::printf("%-6s %8d %13.1f ms %9.2f ms %9.2f ms\n", name, t.pages, t.render, t.perPage, t.worstPage);
    std::printf("tree lines: %zu; tree / grid per page: %.2f\n", treeView->lines().size(), tree.perPage / grid.perPage);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "search") {
        std::vector<QString> texts(args.begin() + 3, args.end());
        return searchBench(args[2], texts);
    }
    if (args.size() >= 2 && args[1] == "tree")
        return treeBench(args.size() >= 3 ? args[2].toULongLong() : 199000);
    std::fprintf(stderr, "usage: bars_bench search FILE [TEXT ...] | bars_bench tree [VALUES]\n");
    return 64;
}
