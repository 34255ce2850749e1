// Exit codes: 0 saved (or nothing to change), 1 an edit or the document was refused (nothing is
// written), 2 the file could not be read, held in memory or written, 3 the file changed on disk
// since it was read (nothing is written), 64 usage (a bad path key, a value that is not UTF-8).
#include "cli/set_command.h"

#include "cli/cli_commands.h"
#include "cli/file_argument.h"

#include "core/edit_journal.h"
#include "core/read_document.h"
#include "core/save_worker.h"
#include "core/utf8_validate.h"
#include "host/document_files.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

namespace zendrel::cli {

namespace {

int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}

// A file holds UTF-8 only: a value in another encoding would make it unreadable.
std::optional<int> refuseNonUtf8(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!isValidUtf8(argv[i]))
            return fail(kExitUsage, std::string(i % 2 ? "PATHKEY" : "VALUE") + " " + std::to_string((i + 1) / 2)
                                        + " is not valid UTF-8");
    }
    return std::nullopt;
}

// Commits every PATHKEY VALUE pair; returns an exit code when one is refused.
std::optional<int> commitAll(EditJournal& journal, int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::optional<Path> path = pathFromKey(argv[i]);
        if (!path) return fail(kExitUsage, std::string("not a path key: ") + argv[i]);
        ScalarEntryResult result = journal.commit(*path, argv[i + 1]);
        if (!result.ok)
            return fail(kExitSetRefused, std::string(argv[i]) + ": " + (result.error.empty() ? "Invalid value" : result.error));
    }
    return std::nullopt;
}

int runSet(const std::string& file, int argc, char** argv)
{
    files::FileResult<files::ReadInfo> read = files::readDoc(file);
    if (!read) return fail(kExitReadFailure, read.error());

    ReadResult document = readDocument(fileNameOf(file), read.value().text);
    if (document.failure) return fail(kExitReadFailure, *document.failure);
    if (!document.store) return fail(kExitSetRefused, document.error->text());
    DocumentStore& store = *document.store;
    if (store.readOnly()) return fail(kExitSetRefused, "This document is read-only (JSON Lines / log).");

    EditJournal journal(store);
    if (std::optional<int> refused = commitAll(journal, argc, argv)) return *refused;
    if (!journal.isDirty()) return kExitOk; // every value was already what was asked

    SaveReply reply = SaveWorker::run(SaveRequest{store.textBuffer(), journal.entries()});
    if (!reply.ok)
        return fail(reply.outOfMemory || reply.workerFailed ? kExitReadFailure : kExitSetRefused, "Save failed: " + reply.error);

    // The tool has no dialog to ask whether a read-only file should be replaced: it is not.
    files::FileResult<files::WriteInfo> written = files::writeDoc(file, reply.text->view(), read.value().stamp);
    if (!written) return fail(kExitReadFailure, "Save failed: " + written.error());
    if (written.value().readOnly) return fail(kExitReadFailure, "Save failed: " + written.value().refusal);
    if (!written.value().saved)
        return fail(kExitSetConflict, fileNameOf(file) + " was modified by another program since you opened it.");
    return kExitOk;
}

} // namespace

int runSetCommand(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }
    if (std::optional<int> refused = refuseNonUtf8(argc, argv)) return *refused;
    files::removeTemporaryFilesOnInterrupt();
    std::string file = absoluteFileArgument(argv[0]);
    try {
        return runSet(file, argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing is written before the final rename, so the file is as it was.
        return fail(kExitReadFailure, "Not enough memory to save " + fileNameOf(file));
    }
}

} // namespace zendrel::cli
