// Expand all and Collapse all through the grid view, as the toolbar runs them (after the
// question), on a generated document of about 250,000 values or a file given as the first
// argument: the time of each command (state and render), the render after Expand all on its own,
// the heap the fully expanded view adds, and the longest time the window went without a paint
// while Expand all ran. The yardstick, measured in the same run, is writing the whole document's
// compact JSON text once.
#include "core/read_document.h"
#include "core/text_forms.h"
#include "sample_documents.h"
#include "views/grid_tab_state.h"
#include "views/grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace zendrel;

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::size_t heapBytes()
{
    malloc_trim(0);
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Records the longest gap between two paints of any widget while armed.
class PaintWatch : public QObject {
public:
    void arm() { m_clock.start(); m_longest = 0; m_paints = 0; m_armed = true; }
    void disarm() { m_longest = std::max(m_longest, m_clock.elapsed()); m_armed = false; }
    qint64 longest() const { return m_longest; }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && event->type() == QEvent::Paint) {
            m_longest = std::max(m_longest, m_clock.restart());
            ++m_paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_paints = 0;
    bool m_armed = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string text;
    std::string name = "generated.json";
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        name = argv[1];
    } else {
        text = samples::records(23000);
    }
    ReadResult result = readDocument(name, std::string_view(text));
    if (!result.store) {
        std::fprintf(stderr, "document does not parse\n");
        return 1;
    }
    DocumentStore store = std::move(*result.store);
    std::printf("document: %zu bytes, %zu values\n", text.size(), store.valueCount());
    auto start = std::chrono::steady_clock::now();
    { volatile std::size_t n = jsonText(store, store.root()).size(); (void)n; }
    double yardstick = msSince(start);
    std::printf("yardstick (compact JSON text of the document): %.1f ms\n", yardstick);

    GridTabState tab;
    GridView view;
    view.resize(1280, 800);
    view.show();
    PaintWatch watch;
    app.installEventFilter(&watch);
    view.setDocument(&store, &tab);
    view.collapseAll(); // the opening state: budgeted expansion
    app.processEvents();

    std::size_t heapBefore = heapBytes();
    watch.arm();
    start = std::chrono::steady_clock::now();
    view.expandAll();
    double expandAll = msSince(start);
    watch.disarm();
    std::size_t heapAfter = heapBytes();
    std::size_t boxes = view.displayList().boxes().size();
    start = std::chrono::steady_clock::now();
    view.render();
    double render = msSince(start);
    std::printf("Expand all: %.1f ms (render %.1f ms of it, %zu boxes), ratio %.3f; longest time without a paint "
                "%lld ms (%d paints)\n",
                expandAll, render, boxes, expandAll / yardstick, static_cast<long long>(watch.longest()), watch.paints());
    std::printf("heap added by the expanded view: %.1f MB, %.2f %% of the file\n",
                double(heapAfter - std::min(heapAfter, heapBefore)) / 1e6,
                100.0 * double(heapAfter - std::min(heapAfter, heapBefore)) / double(text.size()));
    start = std::chrono::steady_clock::now();
    view.collapseAll();
    double collapseAll = msSince(start);
    std::printf("Collapse all: %.1f ms (%zu boxes), ratio %.4f\n", collapseAll, view.displayList().boxes().size(),
                collapseAll / yardstick);
    return 0;
}
