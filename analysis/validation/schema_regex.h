#pragma once
// The regular expressions of a schema, compiled once with PCRE2 from their ECMA-262 text and
// shared read-only between threads, and a per-thread matcher with bounded matching work.

#include "core/result.h"

#include <memory>
#include <string>
#include <string_view>

namespace zendrel {

class SchemaRegex {
public:
    // Compiles an ECMA-262 (Unicode mode) pattern; fails with a text naming the pattern and the fault.
    static Result<std::shared_ptr<const SchemaRegex>, std::string> compile(std::string_view pattern);
    ~SchemaRegex();
    SchemaRegex(const SchemaRegex&) = delete;
    SchemaRegex& operator=(const SchemaRegex&) = delete;

    const std::string& source() const { return m_source; }

private:
    friend class RegexMatcher;
    SchemaRegex() = default;
    std::string m_source;
    void* m_code = nullptr; // pcre2_code
};

// Searches strings for patterns (unanchored). One per thread; not shareable.
class RegexMatcher {
public:
    enum class Outcome { Match, NoMatch, TooCostly };

    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Text that is not well-formed UTF-8 (a lone surrogate) is searched too; the ill-formed
    // bytes match nothing. A search that would backtrack without bound stops as TooCostly.
    Outcome search(const SchemaRegex& regex, std::string_view subject);

private:
    void* m_context = nullptr;   // pcre2_match_context
    void* m_matchData = nullptr; // pcre2_match_data
    void* m_jitStack = nullptr;  // pcre2_jit_stack
};

// Whether a text is a valid ECMA-262 Unicode-mode pattern (the "regex" format).
bool isEcmaRegex(std::string_view pattern);

} // namespace zendrel
