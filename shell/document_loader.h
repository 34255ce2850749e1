#pragma once
// Opens batches of file requests one after the other, in order: reading runs in the gateway's
// worker and parsing in a thread of its own, so the window keeps repainting, and each request
// finishes before the next starts. A failure ends its batch. A parse still running when the
// loader goes is cancelled, so quitting never waits for a large file.

#include "core/read_document.h"
#include "host/document_gateway.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <thread>

namespace zendrel {

class DocumentLoader : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        // Index of the tab open on exactly this absolute path, or -1.
        std::function<int(const QString& absPath)> findTab;
        std::function<void(int index)> focusTab;
        // Creates the tab for a read and parsed record.
        std::function<void(DocumentRecord record, ReadResult parsed)> openParsed;
        // A failure that ended a batch, already worded "Open failed: {message}".
        std::function<void(const QString& text)> failed;
        // The open dialog; none when cancelled.
        std::function<std::optional<QString>()> pickFile;
    };

    DocumentLoader(DocumentGateway& gateway, Handlers handlers, QObject* parent = nullptr);
    // Cancels the parse in flight and waits for its thread, which stops within a value.
    ~DocumentLoader() override;

    // Queues one batch of paths; an empty list does nothing.
    void openPaths(const QStringList& paths);
    // Queues one batch holding a single open-dialog request.
    void pickAndOpen();

    bool isBusy() const { return m_running; }

signals:
    // A file is being read or parsed; `text` says which, for the progress display.
    void progress(const QString& text);
    // Nothing is being loaded any more.
    void idle();

private:
    struct Request {
        std::optional<QString> path; // none: ask the open dialog
    };
    using Batch = std::deque<Request>;

    void pump();
    void nextRequest();
    void onLoaded(DocumentGateway::OpenResult result);
    void startParse(DocumentRecord record);
    void onParsed(DocumentRecord record, ReadResult parsed, std::optional<QString> failure);
    // Ends the batch with "Open failed: {file name}: {message}" ("Open failed: {message}" when the
    // message names the file).
    void failBatch(const QString& fileName, const QString& message);
    void finishBatch();

    DocumentGateway& m_gateway;
    Handlers m_handlers;
    std::deque<Batch> m_batches;
    Batch m_current;
    bool m_running = false;
    QString m_currentName; // the file name of the request being loaded
    std::thread m_parser;
    std::atomic<bool> m_cancel{false};
};

// "{size}" of a byte count for progress texts: KB, MB or GB with one decimal.
QString byteSizeText(std::uint64_t bytes);

} // namespace zendrel
