#pragma once
// The interface-side Document gateway: the one object through which the shell opens, saves
// and exports files, running the dialogs and keeping each document's File token current.

#include "core/text_buffer.h"
#include "host/command_table.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

class QObject;
class QThreadPool;
class QWidget;

namespace zendrel {

// A file's identity for later saves: the requested path and the stamp of the version read.
struct FileToken {
    QString path;
    std::optional<QString> stamp;
};

// One opened file as the shell keeps it; save and save as update it in place.
struct DocumentRecord {
    QString name;              // the file name of absPath
    Text text;                 // the whole file, strict UTF-8
    std::uint64_t size = 0;    // bytes, as stat_doc reported before reading
    bool writable = false;
    std::optional<FileToken> token;
    QString absPath;           // the path as requested, never canonicalised
};

// Exported data: text (written atomically like a document) or raw bytes.
struct ExportBytes {
    std::string bytes;
};
using ExportData = std::variant<Text, ExportBytes>;

// The system's file dialogs, injectable so tests can answer them. std::nullopt is a cancel.
struct FileDialogs {
    // Open dialog for a single file, no file-type filter.
    std::function<std::optional<QString>()> openFile;
    // Save dialog proposing `proposedName`; `filterLabel`/`filterExtension` are empty for none.
    std::function<std::optional<QString>(const QString& proposedName, const QString& filterLabel,
                                         const QString& filterExtension)> saveFile;
};

// The system dialogs (QFileDialog) parented to `parent`.
FileDialogs systemFileDialogs(QWidget* parent);

// Asked before reading a file larger than DocumentGateway::oversizeThreshold; true opens it.
using ConfirmOversize = std::function<bool(const QString& fileName, std::uint64_t size)>;

// The text after the last "/" or "\", or the whole path when that is empty.
QString fileNameOfPath(const QString& path);
// The lowered text after the last "." of `name` when that "." is not the last character.
std::optional<QString> exportExtension(const QString& name);
// The record of a file read from `path` whose size stat_doc reported as `size`.
DocumentRecord recordFor(const QString& path, std::uint64_t size, ReadDocResult read);
// Standard padded base64 of `bytes`, encoded in chunks of 32768 bytes.
QString encodeBase64Chunked(std::string_view bytes);

class DocumentGateway {
public:
    static constexpr std::uint64_t oversizeThreshold = 52428800; // 50 MiB
    static constexpr std::size_t base64ChunkSize = 32768;

    // Reads and writes run on `pool` (the application's global pool when null), which must be
    // waited for before `commands` goes.
    DocumentGateway(CommandTable& commands, ConfirmOversize confirmOversize, FileDialogs dialogs,
                    QThreadPool* pool = nullptr);

    using OpenResult = CommandResult<std::optional<DocumentRecord>>;

    // Runs the open dialog, then openPath; none when cancelled or the oversize answer is no.
    OpenResult pickAndLoad();
    // stat_doc, the oversize confirmation (size > 52,428,800), then read_doc.
    OpenResult openPath(const QString& path);
    // As openPath, but read_doc runs on a worker thread so the window stays responsive; `done`
    // runs on `context`'s thread (not at all if `context` is destroyed first).
    void openPathAsync(const QString& path, QObject* context, std::function<void(OpenResult)> done);

    // The save dialog for a new name, proposing the record's name or "document.json"; none when
    // the user cancels.
    std::optional<QString> chooseSavePath(const DocumentRecord& record);

    // "saved", "conflict", "read-only" (the user may not write the file; with
    // `replaceReadOnly` it is replaced anyway) or "cancelled"; a record without a writable token
    // goes to saveAs. A writable token without a stamp is a file chosen by Save As.
    CommandResult<QString> save(DocumentRecord& record, const Text& text, bool force, bool replaceReadOnly = false);
    // "saved" or "cancelled"; the save dialog proposes the record's name or "document.json". A
    // chosen file the user may not write fails with the platform's "Permission denied" text.
    CommandResult<QString> saveAs(DocumentRecord& record, const Text& text);
    using SaveDone = std::function<void(CommandResult<QString> status, DocumentRecord updated)>;
    // As save, but write_doc runs on a worker thread (a large file takes seconds to reach the
    // disk). Dialogs run first, on the calling thread. `done` runs on `context`'s thread with
    // the status and a copy of `record` updated as save would have updated it.
    void saveAsync(DocumentRecord record, Text text, bool force, QObject* context, SaveDone done,
                   bool replaceReadOnly = false);

    // "saved" or "cancelled" (a file the user may not write fails as saveAs does). The media type
    // is accepted for the caller's convenience only.
    CommandResult<QString> exportFile(const QString& suggestedName, const ExportData& data,
                                      const QString& mediaType);

    // The save dialog of an export proposing `suggestedName`, with one file-type filter for its
    // extension; none when the user cancels.
    std::optional<QString> chooseExportPath(const QString& suggestedName);
    // Streams an export to `path` on the pool (write_export_stream): `produce` runs on a worker
    // and may stop by answering a failure; `done` runs on `context`'s thread with nothing or the
    // failure text (not at all if `context` is destroyed first).
    void writeExportAsync(const QString& path, CommandTable::ExportProducer produce, QObject* context,
                          std::function<void(CommandResult<Nothing>)> done);

private:
    struct WriteTarget {
        QString path;
        std::optional<QString> expectedStamp;
        bool saveAs = false;
        bool replaceReadOnly = false;
    };
    // Where save writes `record`, asking for a path when it has no writable token; none when
    // the user cancels.
    std::optional<WriteTarget> saveTarget(const DocumentRecord& record, bool force, bool replaceReadOnly);
    bool confirmSize(const QString& path, std::uint64_t size) const;

    CommandTable& m_commands;
    ConfirmOversize m_confirmOversize;
    FileDialogs m_dialogs;
    QThreadPool* m_pool;
};

} // namespace zendrel
