// Renders the grid view offscreen on sample documents in both palettes and saves PNGs, for
// looking at what a person sees: grid_shots <output folder>.
#include "core/read_document.h"
#include "sample_documents.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "find/find_results.h"
#include "views/view_state_keys.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>

#include <cstdio>
#include <functional>

using namespace zendrel;

namespace {

// Resolves a path key such as ["records",2] to a node; a key that does not resolve falls back to
// the root, so a typo silently targets the root.
NodeId id(const DocumentStore& store, const char* key)
{
    return nodeAtKey(store, key).value_or(store.root());
}

// json is the document text; setUp may be empty and runs after the first render and event pass.
struct Shot {
    const char* name;
    std::string json;
    std::function<void(GridView&, GridTabState&, const DocumentStore&)> setUp;
};

// Every call parses its own store and builds a fresh tab state and view, so no shot sees another's
// expansion, sort or marks; the palette is set before setDocument, and setUp runs between two
// event passes before the grab.
void save(const QString& dir, const Shot& shot, bool dark)
{
    ReadResult result = readDocument("sample.json", std::string_view(shot.json));
    // A document that fails to parse is reported and skipped; the remaining shots still run.
    if (!result.store) {
        std::fprintf(stderr, "%s: does not parse\n", shot.name);
        return;
    }
    DocumentStore store = std::move(*result.store);
    // The view is declared after the store, tab and status whose addresses setDocument receives,
    // so it is destroyed before them.
    GridTabState tab;
    ViewStatus status;
    budgetedExpansion(store, store.root(), tab.view);
    GridView view;
    view.resize(1100, 640);
    view.setFileName(QStringLiteral("sample.json"));
    view.setDark(dark);
    view.setDocument(&store, &tab, &status);
    view.show();
    QApplication::processEvents();
    if (shot.setUp)
        shot.setUp(view, tab, store);
    QApplication::processEvents();
    // Names files such as grid-table-dark.png.
    QString file = QStringLiteral("%1/grid-%2-%3.png").arg(dir, QString::fromLatin1(shot.name), dark ? "dark" : "light");
    view.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    // mkpath also creates missing parent folders.
    QDir().mkpath(dir);
    std::vector<Shot> shots;
    // The table shot combines two expanded nested cells, an ascending sort on id, a filter on the
    // active column, two selected rows, two matches with one current, and a diagnostic on record
    // 2's score whose node set lists the root, the records array and record 2.
    shots.push_back({"table", samples::records(300), [](GridView& v, GridTabState& t, const DocumentStore& store) {
        t.view.expanded.insert(id(store, R"(["records",1,"address"])"));
        t.view.expanded.insert(id(store, R"(["records",2,"tags"])"));
        t.view.sort[id(store, R"(["records"])")] = {"id", SortDir::Asc};
        t.view.colFilters[id(store, R"(["records"])")]["active"] = {"b:false"};
        t.selection.rows = {id(store, R"(["records",4])"), id(store, R"(["records",5])")};
        ViewMarks marks;
        marks.matches = matchSetFromKeys(store, {R"(["records",7,"name"])", R"(["records",1,"address","city"])"});
        marks.currentMatch = id(store, R"(["records",7,"name"])");
        const NodeId score = id(store, R"(["records",2,"score"])");
        marks.problems = std::make_shared<const ValidationResult>(
            std::vector<Diagnostic>{{pathFromKey(R"(["records",2,"score"])").value_or(Path{}), "type", "must be a string", "#/type", score}},
            false, std::vector<std::string>{},
            std::unordered_set<NodeId>{store.root(), id(store, R"(["records"])"), id(store, R"(["records",2])")});
        v.setMarks(marks);
        v.render();
    }});
    // Renders before reading the horizontal maximum, then scrolls to the far right where the
    // expanded cells sit.
    shots.push_back({"table-nested", samples::records(40), [](GridView& v, GridTabState& t, const DocumentStore& store) {
        t.view.expanded.insert(id(store, R"(["records",0,"address"])"));
        t.view.expanded.insert(id(store, R"(["records",1,"tags"])"));
        t.view.expanded.insert(id(store, R"(["records",1,"address"])"));
        v.render();
        v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->maximum());
    }});
    shots.push_back({"search-filter", samples::deepConfig(), [](GridView& v, GridTabState& t, const DocumentStore& store) {
        MatchSetPtr matches = matchSetFromKeys(store, {R"(["service","image","tag"])", R"(["database","replicas",1,"host"])"});
        // Filters the view to the two matches.
        t.view.filter = filterOf(matches, false);
        ViewMarks marks;
        marks.matches = matches;
        marks.currentMatch = id(store, R"(["database","replicas",1,"host"])");
        v.setMarks(marks);
        v.render();
    }});
    shots.push_back({"config", samples::deepConfig(), [](GridView& v, GridTabState&, const DocumentStore&) {
        v.expandAll();
    }});
    // The key "[]" names the root; only the root, service and database stay expanded.
    shots.push_back({"config-collapsed", samples::deepConfig(), [](GridView& v, GridTabState& t, const DocumentStore& store) {
        t.view.expanded.clear();
        for (const char* key : {"[]", R"(["service"])", R"(["database"])"})
            t.view.expanded.insert(id(store, key));
        v.render();
    }});
    shots.push_back({"scalar", R"("A root that is a single string value")", {}});
    // Clearing the set leaves even the root collapsed.
    shots.push_back({"collapsed-root", samples::deepConfig(), [](GridView& v, GridTabState& t, const DocumentStore&) {
        t.view.expanded.clear();
        v.render();
    }});
    shots.push_back({"flipped", samples::records(6), [](GridView& v, GridTabState& t, const DocumentStore& store) {
        t.view.flipped.insert(id(store, R"(["records"])"));
        v.render();
    }});
    // 2500 records fall into chunks; this opens the chunk starting at row 1000 and sorts by score
    // descending, then scrolls to the top.
    shots.push_back({"chunks", samples::records(2500), [](GridView& v, GridTabState& t, const DocumentStore& store) {
        t.view.expandedChunks.insert(id(store, R"(["records"])"), 1000);
        t.view.sort[id(store, R"(["records"])")] = {"score", SortDir::Desc};
        v.render();
        v.verticalScrollBar()->setValue(0);
    }});
    // Each of the nine shots is saved twice, light then dark, giving 18 images when every document
    // parses.
    for (const Shot& shot : shots) {
        save(dir, shot, false);
        save(dir, shot, true);
    }
    return 0;
}
