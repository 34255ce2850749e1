/*
 * Runs an export on a worker started through DocumentGateway::writeExportAsync while table cells
 * are read only on the GUI thread: the worker posts a queued call and blocks on the shared
 * ExportChannel until serveWaitingWorker has filled its vector or the job has stopped. Every
 * lambda holds the channel by shared_ptr, so it stays alive as long as any of them. Progress is
 * done over total, in rows for tables and bytes for text. stop sets the flag and wakes a waiting
 * worker; the completion callback then reports Stopped, Failed or Saved at most once.
 */
#include "analysis/export_job.h"

#include "host/document_gateway.h"

#include <QCoreApplication>

#include <algorithm>

namespace zendrel {

namespace {

// Text exports are written in pieces of 1,048,576 bytes, with a stop check between pieces.
constexpr std::size_t kTextPiece = std::size_t(1) << 20;
const char* const kStoppedText = "stopped";

// Runs on the GUI thread: copies the cells a worker waits for, or tells it the job stopped.
void serveWaitingWorker(const std::shared_ptr<ExportChannel>& channel)
{
    std::unique_lock lock(channel->mutex);
    if (!channel->pending)
        return;
    // serve is cleared by stop(), so a missing accessor is answered like a stop.
    if (!channel->serve || channel->stopped) {
        channel->stopped = true;
    } else {
        std::span<const std::uint32_t> rows = channel->rows;
        std::vector<TableCell>* cells = channel->cells;
        lock.unlock(); // the worker waits for `pending` to clear: its vector is ours meanwhile
        const bool served = channel->serve(rows, *cells);
        lock.lock();
        // A false answer, such as a table that is gone, stops the whole job.
        if (!served)
            channel->stopped = true;
    }
    channel->pending = false;
    channel->answered.notify_all();
}

// Runs on the worker: asks the GUI thread for the cells of `rows` and waits for them.
bool fetchFromGui(const std::shared_ptr<ExportChannel>& channel, std::span<const std::uint32_t> rows,
                  std::vector<TableCell>& cells)
{
    std::unique_lock lock(channel->mutex);
    if (channel->stopped)
        return false;
    // The request points at the caller's span and vector; the GUI thread fills the vector while
    // this thread waits.
    channel->rows = rows;
    channel->cells = &cells;
    channel->pending = true;
    // Queued to the application object, so serveWaitingWorker runs from the GUI thread's event
    // loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [channel] { serveWaitingWorker(channel); },
                              Qt::QueuedConnection);
    channel->answered.wait(lock, [&] { return !channel->pending || channel->stopped; });
    channel->cells = nullptr;
    return !channel->stopped;
}

} // namespace

ExportJob::ExportJob(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_channel(std::make_shared<ExportChannel>())
{
}

ExportJob::~ExportJob()
{
    stop();
}

int ExportJob::percent() const
{
    const std::size_t total = m_channel->total.load();
    // done * 100 / total in integers, capped at 100: 250 of 1,000 gives 25, and an empty total
    // gives 0.
    return total == 0 ? 0 : int(std::min<std::size_t>(100, m_channel->done.load() * 100 / total));
}

void ExportJob::stop()
{
    {
        std::lock_guard lock(m_channel->mutex);
        // The flag is set under the mutex so a worker checking it in its wait predicate cannot
        // miss the wake-up.
        m_channel->stopped = true;
    }
    m_channel->answered.notify_all();
    m_channel->serve = nullptr;
}

void ExportJob::start(DocumentGateway& gateway, const QString& path, CommandTable::ExportProducer produce,
                      Finished finished)
{
    std::shared_ptr<ExportChannel> channel = m_channel;
    gateway.writeExportAsync(path, std::move(produce), this,
                             [this, channel, finished = std::move(finished)](CommandResult<Nothing> written) {
        // m_ended makes finished run at most once per job.
        if (m_ended)
            return;
        m_ended = true;
        // Stopped is checked first because a stopped producer returns the failure text "stopped",
        // which would otherwise read as Failed.
        if (channel->isStopped())
            finished(Outcome::Stopped, {});
        else if (!written)
            finished(Outcome::Failed, written.error());
        else
            finished(Outcome::Saved, {});
    });
}

void ExportJob::startTable(DocumentGateway& gateway, const QString& path, std::function<const TableSource*()> table,
                           std::function<std::optional<std::string>(const BatchedTableSource&, OutputSink&)> write,
                           std::vector<std::string> columnIds, std::vector<std::string> columnLabels,
                           std::size_t rowCount, RowOrder rows, Finished finished)
{
    m_channel->total = rows.size();
    m_channel->serve = [table = std::move(table)](std::span<const std::uint32_t> rows, std::vector<TableCell>& cells) {
        // The table is fetched anew for each batch; a null source answers false, which stops the
        // export.
        const TableSource* source = table();
        if (!source)
            return false;
        const std::size_t columns = source->columnCount();
        cells.reserve(rows.size() * columns);
        for (std::uint32_t row : rows)
            for (std::size_t c = 0; c < columns; ++c)
                cells.push_back(detachedCell(*source, row, c));
        return true;
    };
    std::shared_ptr<ExportChannel> channel = m_channel;
    CommandTable::ExportProducer produce = [channel, write = std::move(write), ids = std::move(columnIds),
                                            labels = std::move(columnLabels), rowCount,
                                            rows = std::move(rows)](OutputSink& sink) -> std::optional<std::string> {
        BatchedTableSource source(ids, labels, rowCount, rows,
                                  [channel](std::span<const std::uint32_t> batch, std::vector<TableCell>& cells) {
            bool ok = fetchFromGui(channel, batch, cells);
            // done counts the batch's rows even when the fetch failed.
            channel->done += batch.size();
            return ok;
        });
        std::optional<std::string> failure = write(source, sink);
        // A stop overrides whatever write returned.
        if (source.stopped() || channel->isStopped())
            return std::string(kStoppedText);
        return failure;
    };
    start(gateway, path, std::move(produce), std::move(finished));
}

void ExportJob::startText(DocumentGateway& gateway, const QString& path, std::string text, Finished finished)
{
    m_channel->total = text.size();
    std::shared_ptr<ExportChannel> channel = m_channel;
    CommandTable::ExportProducer produce = [channel, text = std::move(text)](OutputSink& sink)
        -> std::optional<std::string> {
        std::string_view rest = text;
        while (!rest.empty()) {
            if (channel->isStopped())
                return std::string(kStoppedText);
            std::string_view piece = rest.substr(0, kTextPiece);
            if (!sink.write(piece))
                return sink.error();
            rest.remove_prefix(piece.size());
            channel->done += piece.size();
        }
        return std::nullopt;
    };
    start(gateway, path, std::move(produce), std::move(finished));
}

} // namespace zendrel
