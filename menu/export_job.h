#pragma once
// One export running in the background: a worker streams the file (through the Document
// gateway) while the rows it writes are copied out of the document here, on the GUI thread, a
// batch at a time, between other events, so the window stays live and the document is only ever
// read where it is edited. A job can be stopped; it then leaves no file. It reports how far it
// got, and ends once: saved, stopped or failed.

#include "analysis/export/batched_table_source.h"
#include "host/command_table.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zendrel {

class DocumentGateway;

// What a worker and the GUI thread share while a job runs.
struct ExportChannel {
    std::mutex mutex;
    std::condition_variable answered;
    bool stopped = false;
    // The batch asked for (posted) and whether the GUI thread has copied it (ready). The worker
    // asks for the next batch as soon as it takes one, so copying and writing overlap.
    bool posted = false;
    bool ready = false;
    std::span<const std::uint32_t> rows;
    std::vector<TableCell> cells; // the GUI thread's while posted and not ready
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    // GUI thread only: copies the cells of `rows`, false when the table is gone; unset once the
    // job stopped.
    std::function<bool(std::span<const std::uint32_t> rows, std::vector<TableCell>& cells)> serve;

    bool isStopped()
    {
        std::lock_guard lock(mutex);
        return stopped;
    }
};

class ExportJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Saved, Stopped, Failed };
    using Finished = std::function<void(Outcome outcome, const QString& failure)>;

    ExportJob(QString name, QObject* parent);
    ~ExportJob() override;

    const QString& name() const { return m_name; }
    // Streams a table: `table` is read here (it must stay valid until the job ends or is
    // stopped); `layout` decides what of it is written and how.
    void startTable(DocumentGateway& gateway, const QString& path, std::function<const TableSource*()> table,
                    std::function<std::optional<std::string>(const BatchedTableSource&, OutputSink&)> write,
                    std::vector<std::string> columnIds, std::vector<std::string> columnLabels, std::size_t rowCount,
                    RowOrder rows, Finished finished);
    // Streams a text made beforehand.
    void startText(DocumentGateway& gateway, const QString& path, std::string text, Finished finished);

    // Stops the job: the worker ends at its next batch or piece and the file is removed. The
    // job still ends with Stopped.
    void stop();
    bool stopped() const { return m_channel->isStopped(); }
    // 0..100.
    int percent() const;

private:
    void start(DocumentGateway& gateway, const QString& path, CommandTable::ExportProducer produce,
               Finished finished);

    QString m_name;
    std::shared_ptr<ExportChannel> m_channel;
    bool m_ended = false;
};

} // namespace zendrel
