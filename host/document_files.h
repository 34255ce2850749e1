#pragma once
// The four file commands without Qt: stat, strict UTF-8 read, stamped atomic write and raw
// export write. Paths and messages are UTF-8; shared by the application and zendrel-cli.

#include "analysis/export/output_sink.h"
#include "core/result.h"
#include "core/text_buffer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zendrel::files {

// An answer or the one message text a command failed with.
template <class T>
using FileResult = Result<T, std::string>;

using Nothing = std::monostate;

struct StatInfo {
    std::uint64_t size = 0;
    std::optional<std::string> stamp;
};

struct ReadInfo {
    Text text;
    std::optional<std::string> stamp;
};

struct WriteInfo {
    bool saved = false;               // false: "conflict" or "read-only", nothing was written
    bool readOnly = false;            // not saved because the target may not be written
    std::optional<std::string> stamp; // set when saved
    std::string refusal;              // read-only: the platform's "Permission denied" text
    const char* status() const { return saved ? "saved" : readOnly ? "read-only" : "conflict"; }
};

// Program messages (operating-system failures read "{description} (os error {code})").
inline constexpr std::string_view msgNotAbsolute = "path must be absolute";
inline constexpr std::string_view msgNul = "path contains NUL";
inline constexpr std::string_view msgNoParent = "path has no parent";
inline constexpr std::string_view msgNoFileName = "path has no file name";
inline constexpr std::string_view msgParentNotDirectory = "parent is not a directory";
inline constexpr std::string_view msgNotUtf8 = "file is not valid UTF-8";
inline constexpr std::string_view msgWriteZero = "failed to write whole buffer";
inline constexpr std::string_view msgStatAfterCommit = "failed to stat file after commit";
inline constexpr std::string_view msgNotRegular = "not a regular file";
inline constexpr std::string_view msgLocked = "the file is locked by another program";

// "{size}:{seconds}:{nanos}", or none for a last-write time before 1970.
std::optional<std::string> formatStamp(std::uint64_t size, std::int64_t seconds, std::uint32_t nanos);

FileResult<StatInfo> statDoc(std::string_view path);
// Reads the whole regular file into one buffer and checks it is strict UTF-8. The stamp is
// that of the version read: a file changed while it was read is read again, and when it keeps
// changing, the text comes with a stamp no later version can match, so a save of it conflicts.
// Fails with "Not enough memory to open {name}" when the text cannot be held.
FileResult<ReadInfo> readDoc(std::string_view path);
// Writes through ".{name}.XXXXXX" (shortened for a long name) in the target's folder, created
// private and given the target's owner and permissions before its first byte, flushed to
// disk, then renamed over the target and the folder flushed. With `expectedStamp`, answers
// conflict unless the current stamp equals it and the file is the one that stamp was handed
// out for; the check is made again under an advisory lock held through the rename, so of two
// saves of one version exactly one wins. A file the user may not write answers read-only
// unless `replaceReadOnly`. Owner, group and permissions of a replaced file are kept.
FileResult<WriteInfo> writeDoc(std::string_view path, std::string_view text,
                               const std::optional<std::string>& expectedStamp, bool replaceReadOnly = false);
// Decodes standard base64 and writes the bytes straight to the target (created or truncated).
FileResult<Nothing> writeExportBytes(std::string_view path, std::string_view dataB64);

// Writes the bytes `produce` streams into the sink it is given (it answers a failure text, or
// nothing when the whole export was written). They go to a temporary file beside the target,
// given a replaced file's owner and permissions, flushed and renamed over the target, so a
// failure or a stop part-way leaves no file behind and the target as it was. A target the user
// may not write fails with the platform's "Permission denied" text.
using ExportProducer = std::function<std::optional<std::string>(OutputSink& sink)>;
FileResult<Nothing> writeExportStream(std::string_view path, const ExportProducer& produce);
// For command-line tools: when the process is interrupted (SIGINT or SIGTERM; Ctrl+C or a
// closed console on Windows) while a save is writing its temporary file, the file is removed
// before the process ends as the signal asks.
void removeTemporaryFilesOnInterrupt();

} // namespace zendrel::files
