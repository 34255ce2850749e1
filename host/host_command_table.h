#pragma once
// The real command table: file commands through zendrel_files, the pending-open queue, and
// the not-yet-available credential and completion commands.

#include "host/command_table.h"
#include "host/pending_opens.h"

#include <QPointer>

namespace zendrel {

class MainWindow;

class HostCommandTable : public CommandTable {
    Q_OBJECT
public:
    explicit HostCommandTable(QObject* parent = nullptr);

    // The window brought to the front when paths are queued; may be unset.
    void setWindow(MainWindow* window);
    // Queues `paths`, announces pending-open and raises the window (unless minimised). An
    // empty list does nothing at all.
    void queueOpenPaths(const QStringList& paths);

    CommandResult<StatDocResult> stat_doc(const QString& path) override;
    CommandResult<ReadDocResult> read_doc(const QString& path) override;
    CommandResult<WriteDocResult> write_doc(const QString& path, const Text& text,
                                            const std::optional<QString>& expectedStamp,
                                            bool replaceReadOnly) override;
    CommandResult<Nothing> write_export_bytes(const QString& path, const QString& dataB64) override;
    QStringList take_pending_opens() override;
    CommandResult<bool> keychain_has() override;
    CommandResult<Nothing> keychain_set(const QString& key) override;
    CommandResult<Nothing> keychain_delete() override;
    CommandResult<QString, LlmError> llm_complete(const QString& system, const QString& user) override;

private:
    PendingOpens m_pending;
    QPointer<MainWindow> m_window;
};

} // namespace zendrel
