// Grid view timings: the first render at opening (it derives the shown tables' columns and row
// order), render at opening (budgeted expansion), render after full expansion (chunks closed as
// the product leaves them, and, for documents up to 400,000 values, with every chunk open), and
// one viewport paint scrolled to the middle, on a generated document of about 250,000 values
// (or a file given as the first argument). The yardstick, measured in the same run, is writing
// the whole document's compact JSON text once.
#include "core/read_document.h"
#include "core/text_forms.h"
#include "sample_documents.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace zendrel;

namespace {

template <typename F>
double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void openAllChunks(const DocumentStore& store, ViewState& state)
{
    // Every expanded container of more than 1000 children gets all its chunks opened.
    state.expanded.forEach([&](NodeId node) {
        for (std::size_t s = 0; store.size(node) > kChunkSize && s < store.size(node); s += kChunkSize)
            state.expandedChunks.insert(node, s);
    });
}

// The root member holding the most rows shown as a table, if any.
std::optional<NodeId> biggestRootTable(const DocumentStore& store)
{
    std::optional<NodeId> best;
    std::size_t bestRows = 0;
    NodeId root = store.root();
    for (std::size_t i = 0; store.kind(root) == ValueKind::Object && i < store.size(root); ++i) {
        NodeId value = store.child(root, i);
        if (isTableCandidate(store, value) && store.size(value) > bestRows) {
            bestRows = store.size(value);
            best = value;
        }
    }
    return best;
}

// The first member of a row holding a value of this kind.
std::optional<std::string> firstColumnOfKind(const DocumentStore& store, NodeId row, ValueKind kind)
{
    for (std::size_t i = 0; i < store.size(row); ++i) {
        if (store.kind(store.child(row, i)) == kind)
            return std::string(store.key(store.child(row, i)));
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    samples::BenchDocument doc = samples::benchDocument(argc, argv);
    if (!doc.store)
        return 1;
    const DocumentStore& store = *doc.store;

    double yardstick = medianMs(3, [&] { volatile std::size_t n = jsonText(store, store.root()).size(); (void)n; });
    std::printf("yardstick (compact JSON text of the document): %.1f ms\n", yardstick);

    // Font loading and the first text layout happen once per process, in the application before
    // any document opens: do them on a small document so they stay out of the timings.
    DocumentStore warmStore = std::move(*readDocument("warm.json", samples::records(20)).store);
    GridTabState warmTab;
    budgetedExpansion(warmStore, warmStore.root(), warmTab.view);
    GridView warmView;
    warmView.resize(1280, 800);
    warmView.setDocument(&warmStore, &warmTab, nullptr);

    GridTabState tab;
    GridView view;
    view.resize(1280, 800);
    // Opening: budgeted expansion, then the first render (done by setDocument), which derives
    // every shown table's columns and row order; later renders reuse them.
    double budget = medianMs(1, [&] { budgetedExpansion(store, store.root(), tab.view); });
    double first = medianMs(1, [&] { view.setDocument(&store, &tab, nullptr); });
    std::printf("opening: budgeted expansion %.2f ms + first render %.2f ms = %.2f ms, ratio %.3f\n", budget, first,
                budget + first, (budget + first) / yardstick);
    double opening = medianMs(5, [&] { view.render(); });
    std::printf("render at opening: %.2f ms (%zu boxes), ratio %.3f\n", opening, view.displayList().boxes().size(),
                opening / yardstick);

    // A header click on the biggest table of the root: sorting on a text and on a number column.
    if (std::optional<NodeId> table = biggestRootTable(store)) {
        NodeId array = *table;
        for (ValueKind kind : {ValueKind::String, ValueKind::Number}) {
            std::optional<std::string> column = firstColumnOfKind(store, store.child(array, 0), kind);
            if (!column)
                continue;
            tab.view.sort[*table] = SortRecord{*column, SortDir::Asc};
            double sorted = medianMs(1, [&] { view.render(); });
            std::printf("render after sorting %zu rows on \"%s\": %.1f ms, ratio %.3f\n", store.size(array),
                        column->c_str(), sorted, sorted / yardstick);
        }
        tab.view.sort.erase(*table);
        view.render();
    }

    std::size_t closed = 0;
    double expanding = medianMs(1, [&] { closed = fullExpansion(store, {}, tab.view); });
    std::printf("full expansion of the view state: %.1f ms (%zu containers expanded), ratio %.3f\n", expanding,
                tab.view.expanded.size(), expanding / yardstick);
    double expanded = medianMs(3, [&] { view.render(); });
    std::printf("render after full expansion (%zu chunks stay closed): %.1f ms (%zu boxes), ratio %.3f\n", closed,
                expanded, view.displayList().boxes().size(), expanded / yardstick);
    if (store.valueCount() <= 400000) {
        openAllChunks(store, tab.view);
        double full = medianMs(3, [&] { view.render(); });
        std::printf("render after full expansion with every chunk open: %.1f ms (%zu boxes, %d px high), ratio %.2f\n",
                    full, view.displayList().boxes().size(), view.displayList().height(), full / yardstick);
    }
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    double paint = medianMs(20, [&] { view.viewport()->render(&image); });
    std::printf("one viewport paint in the middle: %.2f ms, ratio %.4f\n", paint, paint / yardstick);
    return 0;
}
