#pragma once
// The real command table: file commands through zendrel_files, the pending-open queue, the
// credential store and the model completion client.

#include "host/command_table.h"
#include "host/completion_client.h"
#include "host/credential_store.h"
#include "host/pending_opens.h"

#include <QPointer>

#include <memory>
#include <string>

namespace zendrel {

class MainWindow;

// Where the credential and completion commands go; the product's defaults, or a test's own.
struct HostServices {
    std::string credentialService = std::string(credentials::kApplicationId);
    std::string completionEndpoint = std::string(completion::kAnthropicEndpoint);
    completion::TransportSettings transport;
};

class HostCommandTable : public CommandTable {
    Q_OBJECT
public:
    explicit HostCommandTable(QObject* parent = nullptr);
    explicit HostCommandTable(HostServices services, QObject* parent = nullptr);
    ~HostCommandTable() override;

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
    CommandResult<Nothing> write_export_stream(const QString& path, const ExportProducer& produce) override;
    QStringList take_pending_opens() override;
    CommandResult<bool> keychain_has() override;
    CommandResult<Nothing> keychain_set(const QString& key) override;
    CommandResult<Nothing> keychain_delete() override;
    CommandResult<QString, LlmError> llm_complete(const QString& system, const QString& user) override;

    // Ends keyring calls and model requests in flight as soon as they allow, and fails later
    // ones: the application is closing and nobody waits for their answers.
    void cancelBlockingWork();

private:
    PendingOpens m_pending;
    QPointer<MainWindow> m_window;
    credentials::CredentialStore m_credentials;
    completion::CompletionClient m_completion;
};

} // namespace zendrel
