#pragma once
// The context menu of the document views and what its items do: copies to the clipboard
// ("{what} copied" / "Clipboard write failed"), exports streamed to a file in the background
// ("Exported {name}" / "Export failed: {message}", a progress line in the status bar, "Cancel
// export" in the File menu), expanding or collapsing below a node and clearing a table's column
// filters. The grid opens it through its contextMenu hook (the Menu key and Shift+F10 too); a
// flat table through its tableMenu hook.

#include "menu/export_job.h"
#include "menu/menu_entries.h"
#include "analysis/export/table_text.h"
#include "shell/document_tab.h"
#include "shell/shell_feature.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <vector>

namespace zendrel {

class ContextMenu;
class ShellServices;

class ContextMenuFeature : public QObject, public ShellFeature {
    Q_OBJECT
public:
    ContextMenuFeature(ShellServices& shell, QObject* parent);
    ~ContextMenuFeature() override;

    // Writes plain text to the system clipboard; false when the clipboard did not take it.
    using ClipboardWriter = std::function<bool(const QString& text)>;
    void setClipboardWriter(ClipboardWriter writer) { m_writeClipboard = std::move(writer); }

    // Opens the menu of a right-click on the grid of `tab` (or of a flat table) at `globalPos`.
    void openGridMenu(DocumentTab& tab, const ViewMenuTarget& target, const QPoint& globalPos);
    void openTableMenu(DocumentTab& tab, const TableMenuTarget& target, const QPoint& globalPos);

    // The exports running, oldest first.
    std::vector<ExportJob*> jobs() const;
    // Stops the exports of the active tab.
    void cancelExports();

    void tabCreated(DocumentTab& tab) override;
    void tabClosing(DocumentTab& tab) override;
    void closeOverlays() override;

private:
    void attachViews(DocumentTab& tab);
    void run(TabId tab, MenuAction action, const Path& path, const std::optional<GridMenuTable>& table);
    void copy(const std::string& text, const QString& what);
    void exportText(DocumentTab& tab, const QString& suggestedName, std::string text);
    void exportGridTable(DocumentTab& tab, const GridMenuTable& table, TableFormat format, bool selectedOnly);
    void exportTable(DocumentTab& tab, const QString& suggestedName, std::function<const TableSource*()> table,
                     std::vector<std::string> ids, std::vector<std::string> labels, std::size_t rowCount,
                     RowOrder rows, bool flipped, TableFormat format);
    // The job is running for `tab`: keep it, show its progress and end it.
    void track(DocumentTab& tab, ExportJob* job);
    void finish(TabId tab, ExportJob* job, ExportJob::Outcome outcome, const QString& failure);
    void showProgress();

    ShellServices& m_shell;
    ClipboardWriter m_writeClipboard;
    struct Running {
        TabId tab;
        ExportJob* job;
    };
    std::vector<Running> m_jobs;
    class QTimer* m_progress;
};

} // namespace zendrel
