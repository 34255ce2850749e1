/*
 * Turns dialog answers and CommandTable commands into DocumentRecord updates and status words for
 * the shell. Opening stats the path, asks about oversize files, reads it and builds the record
 * with recordFor. Saves first pick a WriteTarget through saveTarget (the record's token or a save
 * dialog), then call write_doc, and applyWrite turns the answer into a status and updates the
 * record. The async variants run only the file command on m_pool and post the outcome back through
 * the application object, dropping it when the context object is gone. Exports write text through
 * write_doc, or bytes base64-encoded for write_export_bytes.
 */
#include "host/document_gateway.h"

#include "host/base64.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QThreadPool>

namespace zendrel {

namespace {

// Compared with write_doc's status text and handed back to the shell, so these words must match
// the command's "saved", "conflict" and "read-only".
const QString saved = QStringLiteral("saved");
const QString conflict = QStringLiteral("conflict");
const QString readOnly = QStringLiteral("read-only");
const QString cancelled = QStringLiteral("cancelled");
// The failure text when a Save As write, which never sends an expected stamp, still answers
// conflict.
const QString saveAsConflict =
    QStringLiteral("unexpected conflict on saveAs (expectedStamp: null bypasses the check)");

// Carries only the message of a failed result over to another answer type; callers use it only
// after the result tested false.
template <class T, class U>
CommandResult<T> passOn(const CommandResult<U>& failed)
{
    return CommandResult<T>::failure(failed.error());
}

// An empty dialog answer is a cancel; otherwise the path gets the platform's separators, so
// "C:/a/b.json" becomes "C:\a\b.json" on Windows.
std::optional<QString> noFile(const QString& chosen)
{
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(QDir::toNativeSeparators(chosen));
}

} // namespace

QString fileNameOfPath(const QString& path)
{
    // lastIndexOf gives -1 when there is no separator, so cut + 1 is 0 and the whole path is
    // taken.
    qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(cut + 1);
    // "/home/x/" leaves an empty name after the last "/", so the whole path is returned.
    return name.isEmpty() ? path : name;
}

std::optional<QString> exportExtension(const QString& name)
{
    qsizetype dot = name.lastIndexOf(u'.');
    // "notes." has its dot last and gives none; "archive.tar.gz" gives "gz"; ".bashrc" has its dot
    // at 0 and gives "bashrc".
    if (dot < 0 || dot == name.size() - 1)
        return std::nullopt;
    return name.mid(dot + 1).toLower();
}

QString encodeBase64Chunked(std::string_view bytes)
{
    // Chunks carry their last partial group over, so the text equals the whole encoding.
    std::string text;
    // Exact padded length, 4 characters per started group of 3 bytes: 10 bytes reserve 16.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::string carry;
    for (std::size_t at = 0; at < bytes.size(); at += DocumentGateway::base64ChunkSize) {
        std::string chunk = carry;
        chunk.append(bytes.substr(at, DocumentGateway::base64ChunkSize));
        // Only whole 3-byte groups are encoded, so no padding appears mid-text: a 32768-byte chunk
        // encodes 32766 bytes and carries 2, the next encodes 32769 of its 32770 and carries 1.
        std::size_t whole = chunk.size() / 3 * 3;
        base64::encodeAppend(std::string_view(chunk).substr(0, whole), text);
        carry = chunk.substr(whole);
    }
    // The last carry, 0 to 2 bytes, is the only group that may be padded.
    base64::encodeAppend(carry, text);
    // Base64 output is ASCII, so reading it as Latin-1 is exact.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

FileDialogs systemFileDialogs(QWidget* parent)
{
    // A QPointer turns into null when the parent is destroyed, so a later dialog opens without a
    // parent instead of using a freed widget.
    QPointer<QWidget> owner(parent);
    FileDialogs dialogs;
    dialogs.openFile = [owner] { return noFile(QFileDialog::getOpenFileName(owner)); };
    dialogs.saveFile = [owner](const QString& proposedName, const QString& label, const QString& extension) {
        QString filter;
        // With label "JSON" and extension "json" the filter reads "JSON (*.json)"; an empty
        // extension gives no filter.
        if (!extension.isEmpty())
            filter = label + QStringLiteral(" (*.") + extension + QStringLiteral(")");
        return noFile(QFileDialog::getSaveFileName(owner, QString(), proposedName, filter));
    };
    return dialogs;
}

DocumentGateway::DocumentGateway(CommandTable& commands, ConfirmOversize confirmOversize, FileDialogs dialogs,
                                 QThreadPool* pool)
    : m_commands(commands), m_confirmOversize(std::move(confirmOversize)), m_dialogs(std::move(dialogs))
    , m_pool(pool ? pool : QThreadPool::globalInstance())
{
}

DocumentGateway::OpenResult DocumentGateway::pickAndLoad()
{
    // A missing openFile callback counts as a cancel.
    std::optional<QString> chosen = m_dialogs.openFile ? m_dialogs.openFile() : std::nullopt;
    if (!chosen)
        return std::optional<DocumentRecord>();
    return openPath(*chosen);
}

bool DocumentGateway::confirmSize(const QString& path, std::uint64_t size) const
{
    // The threshold is inclusive: exactly 52,428,800 bytes opens without asking, and with no
    // callback every size opens.
    return size <= oversizeThreshold || !m_confirmOversize || m_confirmOversize(fileNameOfPath(path), size);
}

DocumentRecord recordFor(const QString& path, std::uint64_t size, ReadDocResult read)
{
    DocumentRecord record;
    record.name = fileNameOfPath(path);
    record.text = std::move(read.text);
    record.size = size;
    record.writable = true;
    // The token keeps the requested path and the stamp of the version read, which later saves send
    // as the expected stamp.
    record.token = FileToken{path, std::move(read.stamp)};
    record.absPath = path;
    return record;
}

DocumentGateway::OpenResult DocumentGateway::openPath(const QString& path)
{
    // Stat comes first so the oversize question is asked before any read; the recorded size is
    // stat's figure, not the text's length.
    CommandResult<StatDocResult> stat = m_commands.stat_doc(path);
    if (!stat)
        return passOn<std::optional<DocumentRecord>>(stat);
    if (!confirmSize(path, stat.value().size))
        return std::optional<DocumentRecord>();
    CommandResult<ReadDocResult> read = m_commands.read_doc(path);
    if (!read)
        return passOn<std::optional<DocumentRecord>>(read);
    return std::optional<DocumentRecord>(recordFor(path, stat.value().size, std::move(read.value())));
}

void DocumentGateway::openPathAsync(const QString& path, QObject* context, std::function<void(OpenResult)> done)
{
    // Stat and the oversize question run on the calling thread, and on a failure or a "no" `done`
    // runs before this method returns.
    CommandResult<StatDocResult> stat = m_commands.stat_doc(path);
    if (!stat) {
        done(passOn<std::optional<DocumentRecord>>(stat));
        return;
    }
    std::uint64_t size = stat.value().size;
    if (!confirmSize(path, size)) {
        done(std::optional<DocumentRecord>());
        return;
    }
    QPointer<QObject> receiver(context);
    CommandTable* commands = &m_commands;
    auto build = [path, size](ReadDocResult read) { return recordFor(path, size, std::move(read)); };
    m_pool->start([commands, path, receiver, done = std::move(done), build] {
        // Held in a shared pointer so copies of the queued call share one result instead of
        // copying the text.
        auto read = std::make_shared<CommandResult<ReadDocResult>>(commands->read_doc(path));
        // Delivered through the application object, which outlives every receiver.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, done, build, read] {
            // Checked on the application thread; if the context was destroyed meanwhile, the
            // result is discarded.
            if (!receiver)
                return;
            if (!*read)
                done(passOn<std::optional<DocumentRecord>>(*read));
            else
                done(std::optional<DocumentRecord>(build(std::move(read->value()))));
        }, Qt::QueuedConnection);
    });
}

namespace {

// Applies write_doc's answer for `target` to `record` and words the outcome.
CommandResult<QString> applyWrite(DocumentRecord& record, const QString& path, bool saveAs,
                                  const CommandResult<WriteDocResult>& written)
{
    if (!written)
        return passOn<QString>(written);
    // For a plain save, conflict is an ordinary answer rather than a failure; Save As sends no
    // expected stamp, so a conflict there is reported as a failure.
    if (written.value().status == conflict) {
        if (saveAs)
            return CommandResult<QString>::failure(saveAsConflict);
        return conflict;
    }
    if (written.value().status == readOnly) {
        // Only a save of the opened file may ask whether to replace it anyway.
        if (saveAs)
            return CommandResult<QString>::failure(written.value().refusal);
        return readOnly;
    }
    // Save As rebinds the record to the new path and its stamp; a plain save keeps the path and
    // only replaces the stamp.
    if (saveAs) {
        record.token = FileToken{path, written.value().stamp};
        record.name = fileNameOfPath(path);
        record.absPath = path;
        record.writable = true;
    } else {
        // Plain-save targets only come from records holding a token, so the token is set here.
        record.token->stamp = written.value().stamp;
    }
    return saved;
}

} // namespace

std::optional<QString> DocumentGateway::chooseSavePath(const DocumentRecord& record)
{
    QString proposed = record.name.isEmpty() ? QStringLiteral("document.json") : record.name;
    return m_dialogs.saveFile ? m_dialogs.saveFile(proposed, QString(), QString()) : std::nullopt;
}

std::optional<DocumentGateway::WriteTarget> DocumentGateway::saveTarget(const DocumentRecord& record, bool force,
                                                                        bool replaceReadOnly)
{
    // Force drops the expected stamp, so write_doc makes no conflict check.
    if (record.writable && record.token) {
        // A token without a stamp names a file chosen by Save As: it is written as a new file,
        // so a read-only one is refused rather than asked about.
        const bool chosenFile = !record.token->stamp;
        return WriteTarget{record.token->path, force ? std::nullopt : record.token->stamp, chosenFile,
                           replaceReadOnly && !chosenFile};
    }
    std::optional<QString> chosen = chooseSavePath(record);
    if (!chosen)
        return std::nullopt;
    // A dialog-chosen path is written with no expected stamp, as Save As, and never replaces a
    // read-only file.
    return WriteTarget{*chosen, std::nullopt, true, false};
}

CommandResult<QString> DocumentGateway::save(DocumentRecord& record, const Text& text, bool force, bool replaceReadOnly)
{
    std::optional<WriteTarget> target = saveTarget(record, force, replaceReadOnly);
    if (!target)
        return cancelled;
    return applyWrite(record, target->path, target->saveAs,
                      m_commands.write_doc(target->path, text, target->expectedStamp, target->replaceReadOnly));
}

CommandResult<QString> DocumentGateway::saveAs(DocumentRecord& record, const Text& text)
{
    // An unnamed record without a token makes saveTarget always ask for a path; the real record
    // changes only in applyWrite.
    DocumentRecord unnamed;
    unnamed.name = record.name;
    std::optional<WriteTarget> target = saveTarget(unnamed, false, false);
    if (!target)
        return cancelled;
    return applyWrite(record, target->path, true, m_commands.write_doc(target->path, text, std::nullopt, false));
}

void DocumentGateway::saveAsync(DocumentRecord record, Text text, bool force, QObject* context, SaveDone done,
                                bool replaceReadOnly)
{
    // Any dialog runs here on the caller's thread; a cancel calls `done` at once with the record
    // unchanged.
    std::optional<WriteTarget> target = saveTarget(record, force, replaceReadOnly);
    if (!target) {
        done(cancelled, std::move(record));
        return;
    }
    QPointer<QObject> receiver(context);
    CommandTable* commands = &m_commands;
    // The record moves into the task and on to the queued call, so the caller gets an updated copy
    // while its own record is untouched.
    m_pool->start([commands, target = *target, text = std::move(text), receiver,
                                          record = std::move(record), done = std::move(done)]() mutable {
        auto written = std::make_shared<CommandResult<WriteDocResult>>(
            commands->write_doc(target.path, text, target.expectedStamp, target.replaceReadOnly));
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [receiver, target, written, record = std::move(record), done]() mutable {
            if (!receiver)
                return;
            // applyWrite runs on the application thread, after the write finished on the worker.
            CommandResult<QString> status = applyWrite(record, target.path, target.saveAs, *written);
            done(std::move(status), std::move(record));
        }, Qt::QueuedConnection);
    });
}

std::optional<QString> DocumentGateway::chooseExportPath(const QString& suggestedName)
{
    std::optional<QString> extension = exportExtension(suggestedName);
    if (!m_dialogs.saveFile)
        return std::nullopt;
    // "report.csv" gives the filter label "CSV" and extension "csv"; a name without an extension
    // gets empty ones and no filter.
    return m_dialogs.saveFile(suggestedName, extension ? extension->toUpper() : QString(),
                              extension.value_or(QString()));
}

void DocumentGateway::writeExportAsync(const QString& path, CommandTable::ExportProducer produce, QObject* context,
                                       std::function<void(CommandResult<Nothing>)> done)
{
    QPointer<QObject> receiver(context);
    CommandTable* commands = &m_commands;
    m_pool->start([commands, path, produce = std::move(produce), receiver, done = std::move(done)]() mutable {
        auto written = std::make_shared<CommandResult<Nothing>>(commands->write_export_stream(path, produce));
        produce = nullptr; // what it holds goes on this thread, before the answer is handed over
        QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, written, done = std::move(done)] {
            // The result is dropped when the context object was destroyed meanwhile.
            if (receiver)
                done(*written);
        }, Qt::QueuedConnection);
    });
}

// The media type is unnamed and unused.
CommandResult<QString> DocumentGateway::exportFile(const QString& suggestedName, const ExportData& data,
                                                   const QString&)
{
    std::optional<QString> chosen = chooseExportPath(suggestedName);
    if (!chosen)
        return cancelled;
    if (const Text* text = std::get_if<Text>(&data)) {
        // Text exports go through the atomic document write without an expected stamp.
        CommandResult<WriteDocResult> written = m_commands.write_doc(*chosen, *text, std::nullopt, false);
        if (!written)
            return passOn<QString>(written);
        if (written.value().status == readOnly)
            return CommandResult<QString>::failure(written.value().refusal);
        return saved;
    }
    const ExportBytes& bytes = std::get<ExportBytes>(data);
    // Bytes are base64-encoded in chunks and written to the target as they are.
    CommandResult<Nothing> written = m_commands.write_export_bytes(*chosen, encodeBase64Chunked(bytes.bytes));
    if (!written)
        return passOn<QString>(written);
    return saved;
}

} // namespace zendrel
