#pragma once
// The four file commands without Qt: stat, strict UTF-8 read, stamped atomic write and raw
// export write. Paths and messages are UTF-8; shared by the application and zendrel-cli.

#include "core/result.h"
#include "core/text_buffer.h"

#include <cstdint>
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
    bool saved = false;               // false: "conflict", nothing was written
    std::optional<std::string> stamp; // set when saved
    const char* status() const { return saved ? "saved" : "conflict"; }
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

// "{size}:{seconds}:{nanos}", or none for a last-write time before 1970.
std::optional<std::string> formatStamp(std::uint64_t size, std::int64_t seconds, std::uint32_t nanos);

FileResult<StatInfo> statDoc(std::string_view path);
// Reads the whole file into one buffer and checks it is strict UTF-8.
FileResult<ReadInfo> readDoc(std::string_view path);
// Writes through ".{name}.XXXXXX" in the target's directory, flushed to disk, then renamed over
// the target; with `expectedStamp`, answers conflict unless the current stamp equals it.
FileResult<WriteInfo> writeDoc(std::string_view path, std::string_view text,
                               const std::optional<std::string>& expectedStamp);
// Decodes standard base64 and writes the bytes straight to the target (created or truncated).
FileResult<Nothing> writeExportBytes(std::string_view path, std::string_view dataB64);

} // namespace zendrel::files
