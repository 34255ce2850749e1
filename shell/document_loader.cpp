/*
 * Runs the loader's queue: pump takes one batch at a time, and nextRequest turns each request into
 * a path and starts an asynchronous read. onLoaded passes the read record to startParse, whose
 * thread posts its outcome back to onParsed, which then moves on to the next request. failBatch
 * and finishBatch close a batch and either start the next one or emit idle, while m_running stops
 * a second batch from starting mid-flight.
 */
#include "shell/document_loader.h"

#include <QLocale>
#include <QMetaObject>

#include <exception>
#include <memory>
#include <new>

namespace zendrel {

namespace {

QString notEnoughMemory(const QString& name)
{
    return QStringLiteral("Not enough memory to open %1").arg(name);
}

} // namespace

QString byteSizeText(std::uint64_t bytes)
{
    const QLocale locale;
    // Binary units with one decimal in the current locale: 1,572,864 bytes gives 1.5 MB, and
    // anything under 1 MB stays in KB, so 512 bytes reads 0.5 KB.
    if (bytes >= 1024ull * 1024 * 1024)
        return locale.toString(bytes / (1024.0 * 1024 * 1024), 'f', 1) + QStringLiteral(" GB");
    if (bytes >= 1024ull * 1024)
        return locale.toString(bytes / (1024.0 * 1024), 'f', 1) + QStringLiteral(" MB");
    return locale.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

DocumentLoader::DocumentLoader(DocumentGateway& gateway, Handlers handlers, QObject* parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_handlers(std::move(handlers))
{
}

DocumentLoader::~DocumentLoader()
{
    // The parser owns nothing of ours; its queued reply dies with this object.
    m_cancel = true;
    if (m_parser.joinable())
        m_parser.join();
}

void DocumentLoader::openPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    Batch batch;
    for (const QString& path : paths)
        batch.push_back(Request{path});
    m_batches.push_back(std::move(batch));
    pump();
}

void DocumentLoader::pickAndOpen()
{
    m_batches.push_back(Batch{Request{std::nullopt}});
    pump();
}

void DocumentLoader::pump()
{
    if (m_running || m_batches.empty())
        return;
    m_running = true;
    m_current = std::move(m_batches.front());
    m_batches.pop_front();
    nextRequest();
}

void DocumentLoader::nextRequest()
{
    while (!m_current.empty()) {
        Request request = std::move(m_current.front());
        m_current.pop_front();
        if (request.path) {
            // A path that is already open is focused instead of read again, and the loop moves on
            // to the next request.
            const int open = m_handlers.findTab(*request.path);
            if (open >= 0) {
                m_handlers.focusTab(open);
                continue;
            }
        }
        std::optional<QString> path = request.path;
        if (!path) {
            path = m_handlers.pickFile ? m_handlers.pickFile() : std::nullopt;
            if (!path)
                continue; // the dialog was cancelled
        }
        // Kept because a failed read returns no record that could name the file in the message.
        m_currentName = fileNameOfPath(*path);
        emit progress(QStringLiteral("Opening %1\u2026").arg(m_currentName));
        m_gateway.openPathAsync(*path, this, [this](DocumentGateway::OpenResult result) { onLoaded(std::move(result)); });
        return;
    }
    finishBatch();
}

void DocumentLoader::onLoaded(DocumentGateway::OpenResult result)
{
    if (!result.ok()) {
        failBatch(m_currentName, result.error());
        return;
    }
    std::optional<DocumentRecord>& record = result.value();
    if (!record) { // declined oversize confirmation: nothing is shown
        nextRequest();
        return;
    }
    // Checked again with the read record's absolute path, so a file that is already open is
    // focused rather than opened a second time.
    if (!record->absPath.isEmpty()) {
        const int open = m_handlers.findTab(record->absPath);
        if (open >= 0) {
            m_handlers.focusTab(open);
            nextRequest();
            return;
        }
    }
    startParse(std::move(*record));
}

void DocumentLoader::startParse(DocumentRecord record)
{
    emit progress(QStringLiteral("Parsing %1 (%2)\u2026").arg(record.name, byteSizeText(record.size)));
    if (m_parser.joinable())
        m_parser.join(); // the previous parse has already replied
    m_parser = std::thread([this, record = std::move(record)]() mutable {
        struct Outcome {
            DocumentRecord record;
            ReadResult parsed;
            std::optional<QString> failure;
        };
        auto outcome = std::make_shared<Outcome>();
        // Every exception is caught inside the thread, because one escaping a std::thread function
        // would terminate the program; the failure travels back as text instead.
        try {
            outcome->parsed = readDocument(record.name.toStdString(), record.text, &m_cancel);
            if (outcome->parsed.failure) // out of memory: what was built is freed already
                outcome->failure = QString::fromStdString(*outcome->parsed.failure);
        } catch (const std::bad_alloc&) {
            outcome->failure = notEnoughMemory(record.name);
        } catch (const std::exception& e) {
            outcome->failure = QString::fromUtf8(e.what());
        }
        outcome->record = std::move(record);
        // Posts the outcome to the loader's own thread, where onParsed uses the handlers and the
        // queue.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                onParsed(std::move(outcome->record), std::move(outcome->parsed), std::move(outcome->failure));
            },
            Qt::QueuedConnection);
    });
}

void DocumentLoader::onParsed(DocumentRecord record, ReadResult parsed, std::optional<QString> failure)
{
    if (failure) {
        failBatch(record.name, *failure);
        return;
    }
    // Copied before the record is moved into openParsed, for the failure message.
    const QString name = record.name;
    try {
        m_handlers.openParsed(std::move(record), std::move(parsed));
    } catch (const std::bad_alloc&) {
        failBatch(name, notEnoughMemory(name));
        return;
    }
    nextRequest();
}

void DocumentLoader::failBatch(const QString& fileName, const QString& message)
{
    // Drops the rest of this batch only; batches queued after it still run.
    m_current.clear();
    // A message that names the file already ("Not enough memory to open {name}") is not
    // prefixed with the name again.
    if (message.endsWith(fileName))
        m_handlers.failed(QStringLiteral("Open failed: %1").arg(message));
    else
        m_handlers.failed(QStringLiteral("Open failed: %1: %2").arg(fileName, message));
    finishBatch();
}

void DocumentLoader::finishBatch()
{
    // Cleared first so pump accepts the next batch; idle is emitted only when no batch is waiting.
    m_running = false;
    if (m_batches.empty()) {
        emit idle();
        return;
    }
    pump();
}

} // namespace zendrel
