/*
 * Connects the document views' context-menu hooks to menus and runs their actions. These copy
 * values, subtrees, types, schemas, paths and tables to the clipboard, expand or collapse
 * children, clear column filters, or export text and tables to files through ExportJob. Callbacks
 * hold a tab id rather than the tab and look it up again when they run, so tabs that have closed
 * are skipped. Running exports are listed in m_jobs, and a 200 ms timer rewrites each tab's status
 * line with its percent until finish removes the last job. A File-menu command stops the active
 * tab's exports.
 */
#include "menu/context_menu_feature.h"

#include "menu/context_menu.h"
#include "analysis/export/export_name.h"
#include "analysis/inference/type_rendering.h"
#include "core/text_forms.h"
#include "shell/shell_commands_table.h"
#include "shell/shell_services.h"
#include "shell/tab_manager.h"
#include "views/grid_table_source.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace zendrel {

namespace {

const QString kCancelExport = QStringLiteral("cancelexport");
const QString kExportingPrefix = QStringLiteral("Exporting ");

bool writeSystemClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // A clipboard that refused the text still answers what it held before.
    return clipboard->text() == text;
}

QString qtext(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Writes a table layout in a format, as zendrel-cli does.
std::function<std::optional<std::string>(const BatchedTableSource&, OutputSink&)> layoutWriter(TableFormat format,
                                                                                              bool flipped)
{
    // Each time the job calls the writer, a layout is built over the source's own rows and flipped
    // as requested. writeTable's optional string is then returned unchanged.
    return [format, flipped](const BatchedTableSource& source, OutputSink& sink) {
        TableLayout layout(source, source.rows(), flipped);
        return writeTable(layout, format, sink);
    };
}

} // namespace

ContextMenuFeature::ContextMenuFeature(ShellServices& shell, QObject* parent)
    : QObject(parent), m_shell(shell), m_writeClipboard(writeSystemClipboard), m_progress(new QTimer(this))
{
    m_progress->setInterval(200);
    connect(m_progress, &QTimer::timeout, this, [this] { showProgress(); });
    Command cancel;
    cancel.id = kCancelExport;
    cancel.menu = QStringLiteral("File");
    cancel.menuText = QStringLiteral("Cancel export");
    cancel.separatorBefore = true;
    cancel.run = [this] { cancelExports(); };
    m_shell.commands().add(std::move(cancel));
    m_shell.addFeature(*this);
    // Tabs that already exist get their hooks here; tabs opened later get them through tabCreated.
    for (const auto& tab : m_shell.tabs())
        attachViews(*tab);
}

ContextMenuFeature::~ContextMenuFeature()
{
    ContextMenu::closeCurrent();
    // Jobs are stopped on destruction. The Cancel export command stays registered with an empty
    // run, so it cannot call into a destroyed feature.
    for (Running& running : m_jobs)
        running.job->stop();
    if (Command* cancel = m_shell.commands().find(kCancelExport))
        cancel->run = nullptr;
    m_shell.removeFeature(*this);
}

void ContextMenuFeature::tabCreated(DocumentTab& tab)
{
    attachViews(tab);
}

void ContextMenuFeature::attachViews(DocumentTab& tab)
{
    if (!tab.store)
        return;
    const TabId id = tab.id;
    for (const auto& [mode, view] : tab.views) {
        // Each view of the tab gets both hooks, replacing any hooks set on that view before.
        view->hooks.contextMenu = [this, id](const ViewMenuTarget& target, const QPoint& globalPos) {
            if (DocumentTab* tab = m_shell.tabById(id))
                openGridMenu(*tab, target, globalPos);
        };
        view->hooks.tableMenu = [this, id](const TableMenuTarget& target, const QPoint& globalPos) {
            if (DocumentTab* tab = m_shell.tabById(id))
                openTableMenu(*tab, target, globalPos);
        };
    }
}

void ContextMenuFeature::tabClosing(DocumentTab& tab)
{
    // The rows still to write go with the tab: stop, and leave no file.
    for (Running& running : m_jobs)
        if (running.tab == tab.id)
            running.job->stop();
}

void ContextMenuFeature::closeOverlays()
{
    ContextMenu::closeCurrent();
}

std::vector<ExportJob*> ContextMenuFeature::jobs() const
{
    std::vector<ExportJob*> jobs;
    for (const Running& running : m_jobs)
        jobs.push_back(running.job);
    return jobs;
}

void ContextMenuFeature::cancelExports()
{
    // Only the jobs of the tab that is active when the command runs are stopped; with no active
    // tab, nothing stops.
    DocumentTab* active = m_shell.activeTab();
    for (Running& running : m_jobs)
        if (active && running.tab == active->id)
            running.job->stop();
}

void ContextMenuFeature::openGridMenu(DocumentTab& tab, const ViewMenuTarget& target, const QPoint& globalPos)
{
    DocumentView* view = tab.view(ViewMode::Grid);
    if (!tab.store || !view)
        return;
    std::optional<GridMenuTable> table;
    // A target outside any table leaves table empty, and then every table action in run does
    // nothing.
    if (target.table)
        table = gridMenuTable(*tab.store, tab.grid, target.path, *target.table);
    std::vector<ContextMenu::Item> items;
    for (const MenuEntry& entry : gridMenuEntries(*tab.store, tab.grid, target.path, table)) {
        // The path and the table, including its selected and ordered rows, are captured by value
        // when the menu opens. The action therefore works on what was clicked, even if the grid
        // changes before the item is chosen.
        items.push_back({qtext(entry.label), [this, id = tab.id, action = entry.action, path = target.path, table] {
                             run(id, action, path, table);
                         }});
    }
    ContextMenu::open(view->widget(), globalPos, std::move(items), m_shell.theme() == Theme::Dark);
}

void ContextMenuFeature::openTableMenu(DocumentTab& tab, const TableMenuTarget& target, const QPoint& globalPos)
{
    DocumentView* view = tab.view(ViewMode::Flat);
    if (!tab.store || !view)
        return;
    std::vector<ContextMenu::Item> items;
    for (const MenuEntry& entry : flatMenuEntries()) {
        // Every flat entry other than ExportFlatCsv is exported as XLSX.
        const TableFormat format = entry.action == MenuAction::ExportFlatCsv ? TableFormat::Csv : TableFormat::Xlsx;
        items.push_back({qtext(entry.label), [this, id = tab.id, target, format] {
                             DocumentTab* tab = m_shell.tabById(id);
                             // target.table yields the view's current source when called, and the
                             // export is dropped when it yields null.
                             const TableSource* source = target.table ? target.table() : nullptr;
                             if (!tab || !source)
                                 return;
                             std::vector<std::string> ids, labels;
                             // Flat columns are exported with separate ids and labels, while grid
                             // tables pass their column list as both.
                             for (std::size_t c = 0; c < source->columnCount(); ++c) {
                                 ids.emplace_back(source->columnId(c));
                                 labels.emplace_back(source->columnLabel(c));
                             }
                             const QString name = qtext(exportName(tab->fileName.toStdString(), target.namePath,
                                                                   tableFormatExtension(format)));
                             // The provider itself is passed, not the source, and the rows follow
                             // target.order without any flip.
                             exportTable(*tab, name, target.table, std::move(ids), std::move(labels),
                                         source->rowCount(), target.order, false, format);
                         }});
    }
    ContextMenu::open(view->widget(), globalPos, std::move(items), m_shell.theme() == Theme::Dark);
}

void ContextMenuFeature::run(TabId id, MenuAction action, const Path& path, const std::optional<GridMenuTable>& table)
{
    DocumentTab* tab = m_shell.tabById(id);
    if (!tab || !tab->store)
        return;
    const DocumentStore& store = *tab->store;
    const std::optional<NodeId> value = store.valueAt(path);
    const std::string fileName = tab->fileName.toStdString();
    // tableText dereferences table, so only branches that test table first call it. Copying the
    // selection uses table->selected and never flips; copying the whole table uses table->order
    // and keeps the flip.
    auto tableText = [&](bool selectedOnly) {
        GridTableSource source(store, table->array, table->columns);
        TableLayout layout(source, selectedOnly ? table->selected : table->order, table->flipped && !selectedOnly);
        return zendrel::tableText(layout, TableFormat::Tsv);
    };
    switch (action) {
    case MenuAction::CopyValue:
        // Containers are not copied as values; CopySubtree handles them.
        if (value && !store.isContainer(*value))
            copy(scalarText(store, *value), QStringLiteral("Value"));
        return;
    case MenuAction::CopySubtree:
        if (value)
            copy(indentedJsonText(store, *value), QStringLiteral("Subtree"));
        return;
    case MenuAction::ExportSubtree:
        if (value)
            exportText(*tab, qtext(exportName(fileName, path, "json")), indentedJsonText(store, *value) + "\n");
        return;
    case MenuAction::CopyTypeScript:
        if (value)
            copy(typeScriptText(store, *value, path), QStringLiteral("TypeScript type"));
        return;
    case MenuAction::CopyJsonSchema:
        if (value)
            copy(jsonSchemaText(store, *value, path), QStringLiteral("JSON Schema"));
        return;
    case MenuAction::CopyPath: copy(displayPath(path), QStringLiteral("Path")); return;
    case MenuAction::ExpandChildren:
        if (DocumentView* view = tab->view(ViewMode::Grid))
            view->expandChildren(path);
        return;
    case MenuAction::CollapseChildren:
        if (DocumentView* view = tab->view(ViewMode::Grid))
            view->collapseChildren(path);
        return;
    case MenuAction::CopyTable:
        if (table)
            copy(tableText(false), QStringLiteral("Table"));
        return;
    case MenuAction::CopySelectedRows:
        if (table)
            copy(tableText(true), QStringLiteral("Rows"));
        return;
    case MenuAction::ExportTableCsv:
    case MenuAction::ExportTableXlsx:
    case MenuAction::ExportTableMarkdown:
    case MenuAction::ExportSelectedRows:
        if (table) {
            // ExportTableCsv and ExportSelectedRows both write CSV; only ExportSelectedRows limits
            // the rows to the selection.
            const TableFormat format = action == MenuAction::ExportTableXlsx       ? TableFormat::Xlsx
                                     : action == MenuAction::ExportTableMarkdown ? TableFormat::Markdown
                                                                                 : TableFormat::Csv;
            exportGridTable(*tab, *table, format, action == MenuAction::ExportSelectedRows);
        }
        return;
    case MenuAction::ClearFilters:
        if (table) {
            // Erasing the array's entry drops every column filter of that table; the grid then
            // re-renders and the command states refresh.
            tab->grid.view.colFilters.erase(table->array);
            if (DocumentView* view = tab->view(ViewMode::Grid))
                view->render();
            m_shell.updateCommands();
        }
        return;
    case MenuAction::ExportFlatCsv:
    case MenuAction::ExportFlatXlsx: return; // the flat table's items run from openTableMenu
    }
}

void ContextMenuFeature::copy(const std::string& text, const QString& what)
{
    // A missing writer counts as a failure, so every copy ends in one toast or the other.
    if (m_writeClipboard && m_writeClipboard(qtext(text)))
        m_shell.showToast(what + QStringLiteral(" copied"), ToastKind::Info);
    else
        m_shell.showToast(QStringLiteral("Clipboard write failed"), ToastKind::Error);
}

void ContextMenuFeature::exportText(DocumentTab& tab, const QString& suggestedName, std::string text)
{
    const TabId id = tab.id;
    std::optional<QString> path = m_shell.gateway().chooseExportPath(suggestedName);
    // The dialog runs its own event loop: the tab may have gone meanwhile.
    DocumentTab* still = m_shell.tabById(id);
    if (!path || !still)
        return;
    // The job is parented to this feature and deleted through deleteLater in finish, after it has
    // left m_jobs.
    auto* job = new ExportJob(suggestedName, this);
    job->startText(m_shell.gateway(), *path, std::move(text),
                   [this, id, job](ExportJob::Outcome outcome, const QString& failure) {
                       finish(id, job, outcome, failure);
                   });
    track(*still, job);
}

void ContextMenuFeature::exportGridTable(DocumentTab& tab, const GridMenuTable& table, TableFormat format,
                                         bool selectedOnly)
{
    const QString name = qtext(exportName(tab.fileName.toStdString(), table.path, tableFormatExtension(format)));
    // The rows are read on this thread from a source of the tab's own, while the tab and the
    // table last.
    auto source = std::make_shared<std::optional<GridTableSource>>();
    const TabId id = tab.id;
    auto live = [this, id, source, array = table.array, columns = table.columns]() -> const TableSource* {
        DocumentTab* tab = m_shell.tabById(id);
        if (!tab || !tab->store || tab->store->kind(array) != ValueKind::Array)
            return nullptr;
        if (!*source)
            source->emplace(*tab->store, array, columns);
        return &**source;
    };
    // The grid columns serve as both ids and labels, and the row count is the array's size when
    // the export starts. Only whole-table exports keep the flip.
    exportTable(tab, name, std::move(live), table.columns, table.columns, tab.store->size(table.array),
                selectedOnly ? table.selected : table.order, table.flipped && !selectedOnly, format);
}

void ContextMenuFeature::exportTable(DocumentTab& tab, const QString& suggestedName,
                                     std::function<const TableSource*()> table, std::vector<std::string> ids,
                                     std::vector<std::string> labels, std::size_t rowCount, RowOrder rows,
                                     bool flipped, TableFormat format)
{
    const TabId id = tab.id;
    std::optional<QString> path = m_shell.gateway().chooseExportPath(suggestedName);
    DocumentTab* still = m_shell.tabById(id);
    if (!path || !still)
        return;
    auto* job = new ExportJob(suggestedName, this);
    // The writer from layoutWriter fixes the format and the flip, while the job supplies the
    // source and the sink.
    job->startTable(m_shell.gateway(), *path, std::move(table), layoutWriter(format, flipped), std::move(ids),
                    std::move(labels), rowCount, std::move(rows),
                    [this, id, job](ExportJob::Outcome outcome, const QString& failure) {
                        finish(id, job, outcome, failure);
                    });
    track(*still, job);
}

void ContextMenuFeature::track(DocumentTab& tab, ExportJob* job)
{
    m_jobs.push_back({tab.id, job});
    // start() on a running timer restarts it. Calling showProgress at once puts the status line up
    // without waiting 200 ms.
    m_progress->start();
    showProgress();
}

void ContextMenuFeature::finish(TabId id, ExportJob* job, ExportJob::Outcome outcome, const QString& failure)
{
    // The job is removed first, so the showProgress call below no longer writes its line.
    std::erase_if(m_jobs, [job](const Running& running) { return running.job == job; });
    if (DocumentTab* tab = m_shell.tabById(id)) {
        // The status line is cleared only while it still shows an export, so other information set
        // meanwhile stays. If another export runs on the same tab, the showProgress call below
        // writes that export's line back at once.
        if (QString::fromStdString(tab->status.info).startsWith(kExportingPrefix))
            tab->status.info.clear();
        // Any other outcome shows no toast.
        if (outcome == ExportJob::Outcome::Saved)
            m_shell.showToast(QStringLiteral("Exported ") + job->name(), ToastKind::Info);
        else if (outcome == ExportJob::Outcome::Failed)
            m_shell.showToast(QStringLiteral("Export failed: ") + failure, ToastKind::Error);
    }
    // Deletion is deferred because finish runs from inside the job's own completion callback.
    job->deleteLater();
    if (m_jobs.empty())
        m_progress->stop();
    showProgress();
}

void ContextMenuFeature::showProgress()
{
    for (const Running& running : m_jobs) {
        if (DocumentTab* tab = m_shell.tabById(running.tab)) {
            // When one tab has two jobs, the later one in m_jobs ends up owning the line. For
            // example, a job named "a.csv" at 42 gives "Exporting a.csv… 42%".
            const QString line = kExportingPrefix + running.job->name() + QStringLiteral("\u2026 %1%").arg(running.job->percent());
            tab->status.info = line.toStdString();
        }
    }
    m_shell.updateCommands();
}

} // namespace zendrel
