#pragma once
// The text forms of values: scalar text, JSON text (compact and indented), container summary
// and inline preview, for nodes of a Document store and for standalone scalars and strings.
// All walks use explicit stacks, so any nesting depth is safe.

#include "core/document_store.h"
#include "core/scalar.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace zendrel {

inline constexpr std::size_t kPreviewLimit = 160;

// Appends the JSON text of a WTF-8 string: quoted, with \" \\ \b \f \n \r \t, \u00xx for the
// other control characters and \udxxx for lone surrogates; everything else as is.
void appendJsonString(std::string& out, std::string_view wtf8);
std::string jsonString(std::string_view wtf8);

// A string is its own text; `true`, `false`, `null`; a number is its number text.
std::string scalarText(const Scalar& value);
// As above for a scalar node; a container gives its container summary.
std::string scalarText(const DocumentStore& store, NodeId node);

// Compact JSON text of a scalar; an infinite number is `null`.
void appendJsonText(std::string& out, const Scalar& value);
std::string jsonText(const Scalar& value);

// Compact JSON text of a node and everything under it, members in key order.
std::string jsonText(const DocumentStore& store, NodeId node);
// JSON text with two spaces of indentation per level, LF line breaks, none at the end.
std::string indentedJsonText(const DocumentStore& store, NodeId node);

enum class JsonLayout { Compact, Indented };

// Receives the output in chunks; returns false to stop the writing.
using TextSink = std::function<bool(std::string_view chunk)>;

// Streams the JSON text of a node to `sink` in chunks of about `chunkBytes`; returns false
// when the sink stopped it.
bool writeJsonText(const DocumentStore& store, NodeId node, JsonLayout layout, const TextSink& sink,
                   std::size_t chunkBytes = 1 << 20);
// Streams the JSON text of a node to an open file; returns false when a write fails.
bool writeJsonText(const DocumentStore& store, NodeId node, JsonLayout layout, std::FILE* file);

// `[n]` for an array of n elements, `{n}` for an object of n members; empty for a scalar.
std::string containerSummary(const DocumentStore& store, NodeId node);

// One-line rendering of a node of at most `limit` UTF-16 code units (at least 1): containers
// two levels deep, deeper ones as `["..."]` or `"..."`; an overlong text is cut to `limit - 1`
// units and ends in `…`. Costs O(limit) whatever the node's size.
std::string inlinePreview(const DocumentStore& store, NodeId node, std::size_t limit = kPreviewLimit);

} // namespace zendrel
