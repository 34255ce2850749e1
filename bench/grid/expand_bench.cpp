// Expand all and Collapse all through the grid view, as the toolbar runs them (after the
// question), on a generated document of about 250,000 values or a file given as the first
// argument: the time of each command (state and render), the render after Expand all on its own,
// the memory of the fully expanded View state, and the longest time the window went without a
// paint while Expand all ran. The yardstick, measured in the same run, is writing the whole document's
// compact JSON text once.
#include "core/text_forms.h"
#include "sample_documents.h"
#include "views/grid_tab_state.h"
#include "views/grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace zendrel;

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this thread: on a loaded machine wall times run several times longer.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Records the longest gap between two paints of any widget while armed.
class PaintWatch : public QObject {
public:
    void arm() { m_clock.start(); m_since.start(); m_longest = 0; m_paints = 0; m_longGaps.clear(); m_armed = true; }
    void disarm() { note(m_clock.elapsed()); m_armed = false; }
    qint64 longest() const { return m_longest; }
    int paints() const { return m_paints; }
    // Gaps over 60 ms as (end of the gap since arming, length), to tell which step they hold.
    const std::vector<std::pair<qint64, qint64>>& longGaps() const { return m_longGaps; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && event->type() == QEvent::Paint) {
            note(m_clock.restart());
            ++m_paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void note(qint64 gap)
    {
        m_longest = std::max(m_longest, gap);
        if (gap > 60)
            m_longGaps.emplace_back(m_since.elapsed(), gap);
    }
    QElapsedTimer m_clock;
    QElapsedTimer m_since;
    std::vector<std::pair<qint64, qint64>> m_longGaps;
    qint64 m_longest = 0;
    int m_paints = 0;
    bool m_armed = false;
};

} // namespace

int main(int argc, char** argv)
{
    samples::BenchDocument doc = samples::benchDocument(argc, argv);
    if (!doc.store)
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const DocumentStore& store = *doc.store;
    const std::string& text = doc.text;
    auto start = std::chrono::steady_clock::now();
    double cpu = cpuMs();
    { volatile std::size_t n = jsonText(store, store.root()).size(); (void)n; }
    double yardstickCpu = cpuMs() - cpu;
    double yardstick = msSince(start);
    std::printf("yardstick (compact JSON text of the document): %.1f ms, CPU %.1f ms\n", yardstick, yardstickCpu);

    GridTabState tab;
    GridView view;
    view.resize(1280, 800);
    view.show();
    PaintWatch watch;
    app.installEventFilter(&watch);
    view.setDocument(&store, &tab, nullptr);
    view.collapseAll(); // the opening state: budgeted expansion
    app.processEvents();

    watch.arm();
    start = std::chrono::steady_clock::now();
    cpu = cpuMs();
    view.expandAll();
    double expandAllCpu = cpuMs() - cpu;
    double expandAll = msSince(start);
    watch.disarm();
    std::size_t boxes = view.displayList().boxes().size();
    start = std::chrono::steady_clock::now();
    cpu = cpuMs();
    view.render();
    double renderCpu = cpuMs() - cpu;
    double render = msSince(start);
    std::printf("Expand all: %.1f ms, CPU %.1f ms (render %.1f ms, CPU %.1f ms, %zu boxes), ratio %.3f; longest time "
                "without a paint %lld ms (%d paints)\n",
                expandAll, expandAllCpu, render, renderCpu, boxes, expandAll / yardstick,
                static_cast<long long>(watch.longest()), watch.paints());
    for (const auto& [at, gap] : watch.longGaps())
        std::printf("  a gap of %lld ms ending at %lld ms\n", static_cast<long long>(gap), static_cast<long long>(at));
    const std::size_t stateBytes = tab.view.expanded.memoryBytes() + tab.view.expandedChunks.size() * 16;
    std::printf("View state after Expand all: %zu containers expanded, %.2f MB, %.2f %% of the file\n",
                tab.view.expanded.size(), double(stateBytes) / 1e6, 100.0 * double(stateBytes) / double(text.size()));
    start = std::chrono::steady_clock::now();
    cpu = cpuMs();
    view.collapseAll();
    double collapseAllCpu = cpuMs() - cpu;
    double collapseAll = msSince(start);
    std::printf("Collapse all: %.1f ms, CPU %.1f ms (%zu boxes), ratio %.4f\n", collapseAll, collapseAllCpu,
                view.displayList().boxes().size(), collapseAll / yardstick);
    return 0;
}
