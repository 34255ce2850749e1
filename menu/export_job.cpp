/*
 * Runs an export's producer on a worker through the Document gateway while the table cells it
 * writes are copied out on the GUI thread. startTable and startText each build a producer and hand
 * it to start, which reports one outcome when the gateway's write callback fires. For tables, the
 * worker's BatchedTableSource calls fetchFromGui for each batch. That call posts a request on the
 * shared ExportChannel, and serveWorker, queued on the application object, fills the channel's
 * cells and sets ready to wake the worker. stop sets the channel's stopped flag under its mutex,
 * wakes waiters and drops serve; both threads check that flag before each step.
 */
#include "menu/export_job.h"

#include "host/document_gateway.h"

#include <QCoreApplication>

#include <algorithm>

namespace zendrel {

namespace {

// Text is written in pieces of 1 << 20 bytes, so a stop is noticed between pieces and done
// advances one piece at a time.
constexpr std::size_t kTextPiece = std::size_t(1) << 20;
// Returned as the producer's failure when the job stopped; start checks the channel flag first and
// reports Stopped rather than this text.
const char* const kStoppedText = "stopped";

// Runs on the GUI thread: copies the batch the worker asked for, or tells it the job stopped.
void serveWorker(const std::shared_ptr<ExportChannel>& channel)
{
    std::unique_lock lock(channel->mutex);
    // A queued call whose batch was already answered, or taken back by the worker, returns without
    // touching cells.
    if (!channel->posted || channel->ready)
        return;
    if (channel->serve && !channel->stopped) {
        std::span<const std::uint32_t> rows = channel->rows;
        lock.unlock(); // the worker leaves the batch alone until it is ready
        // cells is filled with the lock released; the worker reads it only after ready is set, and
        // it takes the vector by swap.
        channel->cells.clear();
        const bool served = channel->serve(rows, channel->cells);
        lock.lock();
        // A failed serve means the table is gone, so the whole job stops and the worker's wait
        // ends with false.
        if (!served)
            channel->stopped = true;
    } else {
        // serve is unset once the job stopped; the request is still answered so a waiting worker
        // wakes.
        channel->stopped = true;
    }
    channel->ready = true;
    channel->answered.notify_all();
}

// Worker, lock held: asks the GUI thread for the cells of `rows`.
void post(const std::shared_ptr<ExportChannel>& channel, std::span<const std::uint32_t> rows)
{
    // Only the span is stored, and the worker recognises the request by its data pointer and size.
    // The invoke is queued on the application object, so serveWorker runs on the GUI thread on a
    // later pass of the event loop.
    channel->rows = rows;
    channel->posted = true;
    channel->ready = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [channel] { serveWorker(channel); },
                              Qt::QueuedConnection);
}

// Runs on the worker: the cells of `rows` (a batch of `all`), asked for beforehand when the
// batches come in order; then asks for the batch after it.
bool fetchFromGui(const std::shared_ptr<ExportChannel>& channel, const RowOrder& all,
                  std::span<const std::uint32_t> rows, std::vector<TableCell>& cells)
{
    std::unique_lock lock(channel->mutex);
    if (channel->stopped)
        return false;
    // Before this request can be reused or replaced, the worker waits until the GUI thread has
    // finished writing cells for the prefetched batch.
    if (channel->posted && !channel->ready && channel->rows.data() != rows.data())
        channel->answered.wait(lock, [&] { return channel->ready || channel->stopped; }); // a batch not wanted
    if (channel->stopped)
        return false;
    // The prefetched request is reused only when it has the same start and length as this batch;
    // otherwise these rows are asked for now.
    if (!channel->posted || channel->rows.data() != rows.data() || channel->rows.size() != rows.size())
        post(channel, rows);
    channel->answered.wait(lock, [&] { return channel->ready || channel->stopped; });
    if (channel->stopped)
        return false;
    // The swap gives the worker the copied cells and leaves its old vector, which serveWorker
    // clears before the next serve.
    cells.swap(channel->cells);
    channel->posted = false;
    // Example: all holds 2500 rows and this batch is 1000 rows at offset 1000, so end is 2000.
    // Since 2000 < 2500, rows 2000..2499 are asked for next, because min(1000, 500) is 500.
    const std::size_t end = std::size_t(rows.data() - all.data()) + rows.size();
    if (end < all.size())
        post(channel, std::span<const std::uint32_t>(all.data() + end, std::min(rows.size(), all.size() - end)));
    return true;
}

} // namespace

ExportJob::ExportJob(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_channel(std::make_shared<ExportChannel>())
{
}

ExportJob::~ExportJob()
{
    // Stopping here wakes any worker still waiting and clears serve, so requests still queued are
    // answered as stopped.
    stop();
}

int ExportJob::percent() const
{
    const std::size_t total = m_channel->total.load();
    // Integer percentage clamped to 100; for example, done 750 of total 2000 gives 37. A zero
    // total, meaning an empty table or text, reads 0.
    return total == 0 ? 0 : int(std::min<std::size_t>(100, m_channel->done.load() * 100 / total));
}

void ExportJob::stop()
{
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->stopped = true;
    }
    // Notifying after the lock is released wakes both waits in fetchFromGui, which then see
    // stopped.
    m_channel->answered.notify_all();
    m_channel->serve = nullptr;
}

void ExportJob::start(DocumentGateway& gateway, const QString& path, CommandTable::ExportProducer produce,
                      Finished finished)
{
    std::shared_ptr<ExportChannel> channel = m_channel;
    gateway.writeExportAsync(path, std::move(produce), this,
                             [this, channel, finished = std::move(finished)](CommandResult<Nothing> written) {
        // m_ended lets finished run at most once; the channel is captured by shared pointer so the
        // flag check stays valid inside the callback.
        if (m_ended)
            return;
        m_ended = true;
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
    // For tables, total and done count rows; done grows by the batch size after every fetch, even
    // a failed one.
    m_channel->total = rows.size();
    // Runs on the GUI thread through serveWorker and asks table() again for every batch, so a
    // source that has become null stops the job. Cells are laid out row by row, columnCount cells
    // per row.
    m_channel->serve = [table = std::move(table)](std::span<const std::uint32_t> rows, std::vector<TableCell>& cells) {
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
        const RowOrder* all = nullptr; // the source's own rows, which the batches point into
        BatchedTableSource source(ids, labels, rowCount, rows,
                                  [channel, &all](std::span<const std::uint32_t> batch, std::vector<TableCell>& cells) {
            bool ok = fetchFromGui(channel, *all, batch, cells);
            channel->done += batch.size();
            return ok;
        });
        // all is set only after construction because batches are spans into the source's own row
        // order; the fetch lambda reads it through the reference.
        all = &source.rows();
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
    // For text, total and done count bytes.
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
