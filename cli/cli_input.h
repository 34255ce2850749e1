#pragma once
// The FILE operands of zendrel-cli: a path, or "-" for standard input, read whole as strict
// UTF-8, with the name that decides whether the text is read as JSON or JSON Lines.

#include "core/document_store.h"
#include "core/path.h"
#include "core/result.h"
#include "core/text_buffer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zendrel::cli {

// How a document's text is read: by its name, or as JSON Lines whatever the name (--lines).
enum class TextFormat { ByName, JsonLines };

struct InputText {
    std::string name;     // for messages: the operand as given, or "standard input"
    std::string readName; // the file name whose extension chooses the reader
    std::string path;     // the absolute path; empty for standard input
    Text text;
    std::optional<std::string> stamp; // the version read, for a later write; none for standard input

    bool fromStandardInput() const { return path.empty(); }
};

// The format the verb's --lines option asks for.
class Arguments;
TextFormat textFormatOf(const Arguments& arguments);

// Reads a FILE operand whole: a path, or "-" for standard input (any size, to its end; JSON
// unless `format` says JSON Lines). Standard input can be read once per run. On failure prints
// "zendrel-cli: {name}: {message}" and answers the exit status (2; 64 for a second "-").
Result<InputText, int> readInput(std::string_view operand, TextFormat format = TextFormat::ByName);

// Reads the input's text as a document by its readName. On a syntax error prints
// "zendrel-cli: {name}: Parse error at line …" and answers the exit status (1).
Result<DocumentStore, int> readInputDocument(const InputText& input);

// Both steps: the document of a FILE operand, or the exit status after its error line.
Result<DocumentStore, int> readDocumentOperand(std::string_view operand, TextFormat format = TextFormat::ByName);

// The document of a verb's one operand FILE: a usage error (64) for any other operands, or the
// errors of readDocumentOperand (with --lines when the verb was given it).
Result<DocumentStore, int> readFileOperand(const Arguments& arguments);

// The operand at `index` read as a path key such as ["rows",0]; a usage error (64) when it is
// none.
Result<Path, int> pathOperand(const Arguments& arguments, std::size_t index);

// A document and the value at its PATHKEY, for the verbs whose operands are FILE PATHKEY.
struct DocumentValue {
    DocumentStore store;
    Path path;
    NodeId value;
};

// Reads the operands FILE PATHKEY: a usage error (64) for other operands or a PATHKEY that is
// no path key, the errors of readDocumentOperand, or "No value at …" (1).
Result<DocumentValue, int> readValueOperands(const Arguments& arguments);

} // namespace zendrel::cli
