// zendrel-cli validate FILE SCHEMA. Exit codes: 0 no problems, 1 problems (or the document or
// the schema text does not parse), 2 the run failed or a file could not be read, 64 usage.
#include "cli/cli_commands.h"
#include "cli/file_argument.h"

#include "analysis/validation_run.h"
#include "core/path.h"
#include "core/read_document.h"
#include "host/document_files.h"

#include <cstdio>
#include <string>

namespace zendrel::cli {

namespace {

int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}

// One problem per line: a tab or a line break inside a message (from a member name) is escaped.
std::string oneLine(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

} // namespace

int runValidateCommand(int argc, char** argv)
{
    if (argc != 2 || argv[0][0] == '-' || argv[1][0] == '-') {
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }
    std::string documentPath = absoluteFileArgument(argv[0]);
    std::string schemaPath = absoluteFileArgument(argv[1]);

    files::FileResult<files::ReadInfo> schemaFile = files::readDoc(schemaPath);
    if (!schemaFile) return fail(kExitReadFailure, schemaFile.error());
    auto schema = ValidationSchema::fromText(schemaFile.value().text->view());
    if (!schema) {
        const ParseError& e = schema.error();
        return fail(kExitParseError, "Line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message);
    }

    files::FileResult<files::ReadInfo> documentFile = files::readDoc(documentPath);
    if (!documentFile) return fail(kExitReadFailure, documentFile.error());
    ReadResult document = readDocument(fileNameOf(documentPath), documentFile.value().text);
    if (!document.store) return fail(kExitParseError, document.error->text());

    for (const std::string& warning : schema.value()->warnings()) std::printf("warning: %s\n", warning.c_str());
    ValidationRun run(1, schema.value(), *document.store);
    if (run.start() != ValidationRun::State::Succeeded) {
        std::fflush(stdout);
        return fail(kExitReadFailure, run.failure());
    }
    const ValidationResult& result = *run.result();
    std::string line;
    for (const Diagnostic& d : result.diagnostics()) {
        line = displayPath(d.instancePath) + "\t" + d.keyword + "\t" + d.schemaPath + "\t" + oneLine(d.message) + "\n";
        std::fputs(line.c_str(), stdout);
    }
    if (std::fflush(stdout) != 0) return fail(kExitReadFailure, "failed to write the output");
    if (result.overflow()) std::fputs("(capped)\n", stderr);
    return result.diagnostics().empty() ? kExitOk : kExitParseError;
}

} // namespace zendrel::cli
