// zendrel-cli query: prints the matches of a structural query, one a line in match order.
#include "cli/query_command.h"

#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"

#include "core/path.h"
#include "find/match_path_texts.h"
#include "find/query_run.h"

#include <string>

namespace zendrel::cli {

// Both query and search take exactly FILE and one text. The usage message names the second operand
// after the calling verb: QUERY for query and TEXT for any other verb, for example "search reads
// FILE and TEXT". status is written only on this failure path.
bool checkFindOperands(const Arguments& arguments, int& status)
{
    if (arguments.operands().size() == 2) return true;
    status = arguments.usageError(std::string(arguments.verb().name) + " reads FILE and "
                                  + (arguments.verb().name == "query" ? "QUERY" : "TEXT"));
    return false;
}

// The factory is called only once the document has been read, because the run it makes works over
// that store. The run goes to its end before anything is printed. Each match is then turned into a
// display path or a path key through MatchPathTexts, depending on --keys.
int runFindVerb(const Arguments& arguments, const FindRunFactory& makeRun)
{
    Result<DocumentStore, int> document = readDocumentOperand(arguments.operands()[0], textFormatOf(arguments));
    if (!document) return document.error();

    const DocumentStore& store = document.value();
    std::unique_ptr<FindRun> run = makeRun(store, arguments.operands()[1]);
    MatchSetPtr result = run->runToEnd();
    const bool keys = arguments.has("--keys");
    BlockWriter& out = standardOutput();
    MatchPathTexts texts(store, *result, keys ? MatchPathTexts::Form::Key : MatchPathTexts::Form::Display);
    // After a failed write no further lines are tried and no count notice follows.
    for (NodeId match : result->matches())
        if (!out.line(texts.of(match))) return kExitOk; // the end of the run reports it
    // The count goes out as a notice, so standard output holds only paths. When the run stopped at
    // its cap, overflow() adds a "+", for example "10000+ matches (capped)" instead of "10000
    // matches".
    std::string count = std::to_string(result->size());
    reportNotice(result->overflow() ? count + "+ matches (capped)" : count + " matches");
    return kExitOk;
}

namespace {

int runQueryCommand(const Arguments& arguments);

constexpr ExitStatusSpec kQueryExitStatuses[] = {
    {kExitOk, "the matches were printed (none is no failure)"},
    {kExitRefused, "QUERY or FILE does not parse"},
    {kExitReadFailure, "FILE could not be read, or standard output could not be written"},
    {kExitUsage, "wrong usage"},
};

} // namespace

const Verb kQueryVerb{
    .name = "query",
    .synopsis = "[--keys] [--lines] FILE QUERY",
    .summary = "prints the path of every value a structural query selects",
    .description = "Runs QUERY, a structural query in the JSONPath subset of the query bar, over FILE and\n"
                   "prints the display path of every match, one a line in match order; --keys prints\n"
                   "path keys instead. Reports \"{n} matches\" on standard error, or \"{n}+ matches\n"
                   "(capped)\" when the run stopped at 10000 matches. A QUERY that does not parse is\n"
                   "reported as \"col {column}: {message}\" before FILE is read.\n",
    .options = kFindOptions,
    .exitStatuses = kQueryExitStatuses,
    .example = "zendrel-cli query orders.json '$.rows[?(@.status==\"ERROR\")]'\n"
               "zendrel-cli query --keys orders.json '$..price'",
    .run = runQueryCommand,
};

namespace {

int runQueryCommand(const Arguments& arguments)
{
    int status = kExitOk;
    if (!checkFindOperands(arguments, status)) return status;
    // A query that does not parse fails before the document is read.
    QueryParse query = parseQuery(arguments.operands()[1]);
    if (!query)
        return reportError(kExitRefused, "col " + std::to_string(query.error().column) + ": " + query.error().message);
    // The lambda captures the parsed query by reference and ignores the text it is handed, which
    // was already parsed here. query outlives the run because runFindVerb returns before this
    // function does.
    return runFindVerb(arguments, [&](const DocumentStore& store, std::string_view) {
        return std::make_unique<QueryRun>(store, query.value());
    });
}

} // namespace

} // namespace zendrel::cli
