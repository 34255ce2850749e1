#include "cli/cli_input.h"

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/file_argument.h"

#include "core/read_document.h"
#include "core/utf8_validate.h"
#include "host/document_files.h"
#include "host/file_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zendrel::cli {

namespace {

constexpr std::size_t kFirstPipeBlock = std::size_t(1) << 20;
constexpr std::size_t kLargestBlock = std::size_t(64) << 20;
constexpr std::size_t kLargestRead = std::size_t(1) << 30;

bool g_standardInputTaken = false;

long long readSome(char* data, std::size_t size)
{
    for (;;) {
#if defined(_WIN32)
        long long n = ::_read(0, data, static_cast<unsigned>(std::min(size, kLargestRead)));
#else
        long long n = ::read(0, data, std::min(size, kLargestRead));
#endif
        if (n >= 0 || errno != EINTR) return n;
    }
}

// The bytes left in standard input when it is a redirected regular file; 0 when unknown.
std::size_t regularFileRemaining()
{
#if defined(_WIN32)
    struct _stat64 info;
    if (::_fstat64(0, &info) != 0 || !(info.st_mode & _S_IFREG)) return 0;
    long long position = ::_lseeki64(0, 0, SEEK_CUR);
#else
    struct stat info;
    if (::fstat(0, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    long long position = ::lseek(0, 0, SEEK_CUR);
#endif
    long long size = static_cast<long long>(info.st_size);
    if (position < 0) position = 0;
    return size > position ? static_cast<std::size_t>(size - position) : 0;
}

// Reads standard input to its end. A redirected file is read into one buffer of its size; a
// pipe into blocks that double up to 64 MiB, joined once at the end (each block is freed as
// soon as it is copied, so the peak stays near the text's size plus one block).
Result<Text, std::string> readStandardInput()
{
    std::size_t remaining = regularFileRemaining();
    std::size_t next = remaining > 0 ? remaining + 1 : kFirstPipeBlock; // +1 finds the end in one block
    std::vector<std::pair<std::shared_ptr<TextBuffer>, std::size_t>> blocks;
    std::size_t total = 0;
    for (;;) {
        std::shared_ptr<TextBuffer> block = TextBuffer::allocate(next);
        std::size_t filled = 0;
        while (filled < block->size()) {
            long long n = readSome(block->data() + filled, block->size() - filled);
            if (n < 0) return Result<Text, std::string>::failure(files::platform::osErrorText(errno));
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        total += filled;
        bool atEnd = filled < block->size();
        blocks.emplace_back(std::move(block), filled);
        if (atEnd) break;
        next = std::min(kLargestBlock, std::max(next, kFirstPipeBlock) * 2);
    }
    if (blocks.size() == 1) {
        blocks.front().first->truncate(total);
        return Text(std::move(blocks.front().first));
    }
    std::shared_ptr<TextBuffer> whole = TextBuffer::allocate(total);
    std::size_t at = 0;
    for (auto& [block, filled] : blocks) {
        std::memcpy(whole->data() + at, block->data(), filled);
        at += filled;
        block.reset();
    }
    return Text(std::move(whole));
}

Result<InputText, int> failed(int status)
{
    return Result<InputText, int>::failure(status);
}

} // namespace

TextFormat textFormatOf(const Arguments& arguments)
{
    return arguments.has(kLinesOption.name) ? TextFormat::JsonLines : TextFormat::ByName;
}

Result<InputText, int> readInput(std::string_view operand, TextFormat format)
{
    InputText input;
    if (operand == "-") {
        input.name = "standard input";
        if (g_standardInputTaken)
            return failed(reportError(kExitUsage, "standard input can be read only once; give the other FILE as a path"));
        g_standardInputTaken = true;
        Result<Text, std::string> text = readStandardInput();
        if (!text) return failed(reportError(kExitReadFailure, input.name, text.error()));
        if (!isValidUtf8(text.value()->view()))
            return failed(reportError(kExitReadFailure, input.name, "input is not valid UTF-8"));
        // No name to decide by: JSON unless JSON Lines was asked for.
        input.readName = format == TextFormat::JsonLines ? "stdin.jsonl" : "stdin.json";
        input.text = std::move(text.value());
        return input;
    }
    input.name = std::string(operand);
    input.path = absoluteFileArgument(operand);
    files::FileResult<files::ReadInfo> read = files::readDoc(input.path);
    if (!read) {
        // "Not enough memory to open {file name}" names the file already.
        if (read.error().ends_with(fileNameOf(input.path))) return failed(reportError(kExitReadFailure, read.error()));
        return failed(reportError(kExitReadFailure, input.name, read.error()));
    }
    input.readName = fileNameOf(input.path);
    if (format == TextFormat::JsonLines) input.readName += ".jsonl";
    input.text = std::move(read.value().text);
    input.stamp = std::move(read.value().stamp);
    return input;
}

Result<DocumentStore, int> readInputDocument(const InputText& input)
{
    ReadResult result = readDocument(input.readName, input.text);
    if (result.failure) {
        // The text is valid but cannot be held ("Not enough memory to open {name}"): the reader
        // names the document by the name it chose the format by; the user knows it by theirs.
        std::string message = *result.failure;
        const std::string shownName = input.path.empty() ? input.name : fileNameOf(input.path);
        if (std::size_t at = message.find(input.readName); at != std::string::npos)
            message.replace(at, input.readName.size(), shownName);
        return Result<DocumentStore, int>::failure(reportError(kExitReadFailure, message));
    }
    if (!result.store)
        return Result<DocumentStore, int>::failure(reportError(kExitRefused, input.name, result.error->text()));
    return std::move(*result.store);
}

Result<DocumentStore, int> readDocumentOperand(std::string_view operand, TextFormat format)
{
    Result<InputText, int> input = readInput(operand, format);
    if (!input) return Result<DocumentStore, int>::failure(input.error());
    return readInputDocument(input.value());
}

Result<DocumentStore, int> readFileOperand(const Arguments& arguments)
{
    if (arguments.operands().size() != 1)
        return Result<DocumentStore, int>::failure(arguments.usageError(std::string(arguments.verb().name) + " reads one FILE"));
    return readDocumentOperand(arguments.operands()[0], textFormatOf(arguments));
}

Result<Path, int> pathOperand(const Arguments& arguments, std::size_t index)
{
    std::string key(arguments.operands().at(index));
    std::optional<Path> path = pathFromKey(key);
    if (!path) return Result<Path, int>::failure(arguments.usageError("not a path key: " + key));
    return std::move(*path);
}

// The value at `path`; prints "zendrel-cli: No value at {display path}" and answers 1 when there
// is none.
static Result<NodeId, int> valueAtOperand(const DocumentStore& store, const Path& path)
{
    std::optional<NodeId> value = store.valueAt(path);
    if (!value) return Result<NodeId, int>::failure(reportError(kExitRefused, "No value at " + displayPath(path)));
    return *value;
}

Result<DocumentValue, int> readValueOperands(const Arguments& arguments)
{
    using Answer = Result<DocumentValue, int>;
    if (arguments.operands().size() != 2)
        return Answer::failure(arguments.usageError(std::string(arguments.verb().name) + " reads FILE and PATHKEY"));
    Result<Path, int> path = pathOperand(arguments, 1);
    if (!path) return Answer::failure(path.error());
    Result<DocumentStore, int> store = readDocumentOperand(arguments.operands()[0], textFormatOf(arguments));
    if (!store) return Answer::failure(store.error());
    Result<NodeId, int> value = valueAtOperand(store.value(), path.value());
    if (!value) return Answer::failure(value.error());
    return DocumentValue{std::move(store.value()), std::move(path.value()), value.value()};
}

} // namespace zendrel::cli
