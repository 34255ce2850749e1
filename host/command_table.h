#pragma once
// The host's fixed table of named commands: the interface layer's only route to files, the
// credential store and the network. Tests of the interface run against a fake implementation.

#include "analysis/export/output_sink.h"
#include "core/result.h"
#include "core/text_buffer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace zendrel {

// Answer of a command that answers nothing.
using Nothing = std::monostate;

// A command's answer: a value, or the failure `E` (one message text for every command but
// llm_complete).
template <class T, class E = QString>
using CommandResult = Result<T, E>;

// `stat_doc` result. `stamp` is "{size}:{seconds}:{nanos}", or none when the last-write time
// cannot be read or lies before 1970.
struct StatDocResult {
    std::uint64_t size = 0;
    std::optional<QString> stamp;
};

// `read_doc` result. `text` is the whole file, already checked to be valid UTF-8, shared
// without copying (a leading byte-order mark stays in it).
struct ReadDocResult {
    Text text;
    std::optional<QString> stamp;
};

// `write_doc` result: `status` is "saved" (with `stamp`), "conflict" or "read-only" (the user
// may not write the file; `refusal` is the platform's text for that, "Permission denied ...").
struct WriteDocResult {
    QString status;
    std::optional<QString> stamp;
    QString refusal;
};

// Failure record of `llm_complete`: one of its eight codes and a message.
struct LlmError {
    QString code;
    QString message;
};

// The command table. File commands (`stat_doc`, `read_doc`, `write_doc`,
// `write_export_bytes`) keep no state and may be called from any thread, so a worker can read
// or write a large file without blocking the window; `take_pending_opens` may be called from
// any thread too. `keychain_*` and `llm_complete` may be called from any thread and block (a
// keyring may wait on its unlock prompt, a model request on the network): call them off the
// GUI thread, as HostKeyStore and CompletionGateway do.
class CommandTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CommandTable() override = default;

    // Size and stamp of the file at the absolute `path`.
    virtual CommandResult<StatDocResult> stat_doc(const QString& path) = 0;
    // The whole file as strict UTF-8 text with the stamp taken after the read.
    virtual CommandResult<ReadDocResult> read_doc(const QString& path) = 0;
    // Writes `text` atomically (temporary file, flush, rename), keeping the replaced file's
    // owner and permissions. With an `expectedStamp`, answers "conflict" and writes nothing
    // unless the file is still the version that stamp was given for; std::nullopt skips the
    // check. A file the user may not write answers "read-only" unless `replaceReadOnly`.
    virtual CommandResult<WriteDocResult> write_doc(const QString& path, const Text& text,
                                                    const std::optional<QString>& expectedStamp,
                                                    bool replaceReadOnly) = 0;
    // Decodes standard base64 `dataB64` and writes the bytes straight to `path`.
    virtual CommandResult<Nothing> write_export_bytes(const QString& path, const QString& dataB64) = 0;
    // Streams an export to `path`: `produce` writes its bytes into the sink it is given and
    // answers a failure text (a stop is one), or nothing. The bytes go through a temporary file
    // renamed over `path` at the end, so a failure leaves no file and `path` as it was. Blocks:
    // call it from a worker.
    using ExportProducer = std::function<std::optional<std::string>(OutputSink& sink)>;
    virtual CommandResult<Nothing> write_export_stream(const QString& path, const ExportProducer& produce) = 0;

    // Hands out every queued open path in queue order and empties the queue. Never fails.
    virtual QStringList take_pending_opens() = 0;

    // Whether a usable key can be read from the credential store; every failure reads as false.
    virtual CommandResult<bool> keychain_has() = 0;
    // Stores the trimmed key, replacing any stored one; refuses an empty key, a control
    // character or more than 1280 UTF-16 code units with a message, writing nothing.
    virtual CommandResult<Nothing> keychain_set(const QString& key) = 0;
    // Removes the key; succeeds also when none is stored.
    virtual CommandResult<Nothing> keychain_delete() = 0;

    // One completion with the key read afresh from the store; the answer's text unchanged, or
    // an LlmError of one of the eight kinds. The key never leaves the host.
    virtual CommandResult<QString, LlmError> llm_complete(const QString& system, const QString& user) = 0;

signals:
    // The event `pending-open`: paths were added to the queue; call take_pending_opens().
    void pendingOpen();
};

} // namespace zendrel
