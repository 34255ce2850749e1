/*
 * Edits scalar values of a JSON file in place. The operands are checked first: FILE is not -, the
 * operand count is odd and at least three, and every PATHKEY and VALUE is UTF-8. Then FILE is read
 * and parsed, each pair is committed to an EditJournal, and SaveWorker builds the new text from
 * the buffer and the journal's entries. writeDoc writes that text, checked against the stamp taken
 * when FILE was read. Every refusal returns before writeDoc is called. A save that writeDoc does
 * not complete becomes the conflict status.
 */
#include "cli/set_command.h"

#include "cli/cli_input.h"
#include "cli/cli_output.h"
#include "cli/file_argument.h"

#include "core/edit_journal.h"
#include "core/save_worker.h"
#include "core/utf8_validate.h"
#include "host/document_files.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

namespace zendrel::cli {

namespace {

// A thin wrapper that keeps the exit code and its message together at each refusal site.
int fail(int code, const std::string& message)
{
    return reportError(code, message);
}

// A file holds UTF-8 only: a value in another encoding would make it unreadable.
std::optional<int> refuseNonUtf8(const Arguments& arguments)
{
    const std::vector<std::string_view>& operands = arguments.operands();
    // Operands after FILE alternate PATHKEY and VALUE, so odd indexes are keys and even indexes
    // are values, and (i + 1) / 2 numbers the pair. For example, index 3 reports as PATHKEY 2 and
    // index 4 as VALUE 2.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        if (!isValidUtf8(operands[i]))
            return arguments.usageError(std::string(i % 2 ? "PATHKEY " : "VALUE ") + std::to_string((i + 1) / 2)
                                        + " is not valid UTF-8");
    }
    return std::nullopt;
}

// Commits every PATHKEY VALUE pair; returns an exit code when one is refused.
std::optional<int> commitAll(EditJournal& journal, const Arguments& arguments)
{
    const std::vector<std::string_view>& operands = arguments.operands();
    // i + 1 < size keeps a value after every key. Pairs are committed in argument order, and the
    // first refusal returns at once, leaving the later pairs uncommitted.
    for (std::size_t i = 1; i + 1 < operands.size(); i += 2) {
        // The key is copied as typed so that the refusal message quotes it exactly as it was
        // given.
        std::string key(operands[i]);
        Result<Path, int> path = pathOperand(arguments, i);
        if (!path) return path.error();
        ScalarEntryResult result = journal.commit(path.value(), std::string(operands[i + 1]));
        if (!result.ok)
            return fail(kExitSetRefused, key + ": " + (result.error.empty() ? "Invalid value" : result.error));
    }
    return std::nullopt;
}

constexpr ExitStatusSpec kSetExitStatuses[] = {
    {kExitOk, "FILE was saved, or every value already was what was asked"},
    {kExitSetRefused, "an edit or the document was refused; nothing was written"},
    {kExitReadFailure, "FILE could not be read, held in memory or written, or is read-only"},
    {kExitSetConflict, "FILE changed on disk while it was being edited; nothing was written"},
    {kExitUsage, "wrong usage, a PATHKEY that is not a path key, a PATHKEY or VALUE that is not UTF-8, or - as FILE"},
};

} // namespace

const Verb kSetVerb{
    .name = "set",
    .synopsis = "FILE PATHKEY VALUE [PATHKEY VALUE ...]",
    .summary = "changes scalar values of FILE in place; only their characters change in the file",
    .description = "Changes scalar values of the JSON file FILE in place, as the application's editor and\n"
                   "Save do: only the edited values' characters change, written through a temporary file.\n"
                   "PATHKEY is a path key such as '[\"rows\",0,\"id\"]' and must lead to a scalar value\n"
                   "(not the root) of a document read as JSON, not JSON Lines.\n"
                   "VALUE is read as the cell editor reads it: a number, true, false, null, a quoted\n"
                   "\"string\" taken literally, or else the text itself as a string. FILE cannot be -\n"
                   "(standard input), since it is written in place. Options end at FILE, so a VALUE may\n"
                   "start with -. A read-only FILE is not replaced. Interrupted, set removes its temporary\n"
                   "file; FILE itself changes only at the final rename.\n",
    .options = {},
    .exitStatuses = kSetExitStatuses,
    .example = "zendrel-cli set orders.json '[\"rows\",0,\"status\"]' shipped '[\"rows\",0,\"qty\"]' -2",
    .run = runSetCommand,
    .optionsBeforeOperands = true,
};

namespace {

int runSet(const Arguments& arguments)
{
    Result<InputText, int> read = readInput(arguments.operands()[0]);
    if (!read) return read.error();
    // The path is kept for writeDoc and for the file name in the conflict message.
    std::string file = read.value().path;

    Result<DocumentStore, int> document = readInputDocument(read.value());
    if (!document) return document.error();
    DocumentStore& store = document.value();
    // A read-only store is refused before any pair is committed.
    if (store.readOnly()) return fail(kExitSetRefused, "This document is read-only (JSON Lines / log).");

    EditJournal journal(store);
    if (std::optional<int> refused = commitAll(journal, arguments)) return *refused;
    // The journal stays clean when every committed value equals the current one. The run then ends
    // without writing, leaving FILE's bytes and stamp as they were.
    if (!journal.isDirty()) return kExitOk; // every value was already what was asked

    // The new text starts from the document's buffer and applies only the journal's entries.
    SaveReply reply = SaveWorker::run(SaveRequest{store.textBuffer(), journal.entries()});
    if (!reply.ok)
        return fail(reply.outOfMemory || reply.workerFailed ? kExitReadFailure : kExitSetRefused, "Save failed: " + reply.error);

    // The tool has no dialog to ask whether a read-only file should be replaced: it is not.
    files::FileResult<files::WriteInfo> written = files::writeDoc(file, reply.text->view(), read.value().stamp);
    // A failed write, or a FILE found to be read-only, gets the read-failure status. writeDoc not
    // saving for any other reason gets the conflict status.
    if (!written) return fail(kExitReadFailure, "Save failed: " + written.error());
    if (written.value().readOnly) return fail(kExitReadFailure, "Save failed: " + written.value().refusal);
    if (!written.value().saved)
        return fail(kExitSetConflict, fileNameOf(file) + " was modified by another program since you opened it.");
    return kExitOk;
}

} // namespace

int runSetCommand(const Arguments& arguments)
{
    const std::vector<std::string_view>& operands = arguments.operands();
    // This check comes before the count check, so "- PATHKEY VALUE" gets the message about
    // standard input rather than the general usage message.
    if (!operands.empty() && operands[0] == "-")
        return arguments.usageError("set writes FILE in place, so FILE cannot be - (standard input)");
    // FILE plus whole pairs makes an odd count of at least three. Three operands make one pair,
    // and four are refused.
    if (operands.size() < 3 || operands.size() % 2 == 0) return arguments.usageError("set needs FILE and PATHKEY VALUE pairs");
    if (std::optional<int> refused = refuseNonUtf8(arguments)) return *refused;
    // The interrupt handling is set up before FILE is read, so any temporary file the save creates
    // later is covered.
    files::removeTemporaryFilesOnInterrupt();
    try {
        return runSet(arguments);
    } catch (const std::bad_alloc&) {
        // Nothing is written before the final rename, so the file is as it was.
        return fail(kExitReadFailure, "Not enough memory to save " + fileNameOf(absoluteFileArgument(operands[0])));
    }
}

} // namespace zendrel::cli
