#pragma once
// The path keys or display paths of a result's matches, one after another as they are printed.
// Each text is made from the one before it where their chains from the root agree, so printing
// every match costs about the length of what is printed, however deep the matches lie.

#include "core/document_store.h"
#include "find/match_set.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zendrel {

class MatchPathTexts {
public:
    enum class Form { Key, Display };
    // `set` and `store` (the store its run walked) must outlive this.
    MatchPathTexts(const DocumentStore& store, const MatchSet& set, Form form);

    // The text of a match or an ancestor of one; valid until the next call.
    std::string_view of(NodeId node);

private:
    // Cuts the chain back to `depth` levels below the root.
    void cutTo(std::size_t depth);

    const DocumentStore& m_store;
    const MatchSet& m_set;
    Form m_form;
    std::vector<NodeId> m_chain;          // of the last node asked for, from the root
    std::vector<std::size_t> m_lengths;   // of the text up to each value of the chain (a key's
                                          // without its closing `]`)
    std::unordered_map<NodeId, std::size_t> m_depthOf; // of every value of the chain
    std::vector<NodeId> m_climb;          // scratch
    std::string m_text;                   // the last text
};

} // namespace zendrel
