/*
 * Compiles schema patterns by first translating their ECMA-262 text into PCRE2 syntax, then
 * compiling it in UTF mode with JIT where available. A RegexMatcher owns a match context with
 * match and heap limits, a JIT stack and one-pair match data, which its searches reuse. The
 * matcher reports any matching error, limits included, as TooCostly.
 */
#include "analysis/validation/schema_regex.h"

#include "analysis/validation/ecma_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace zendrel {

namespace {

// About 10 ms of backtracking at worst, so a cancelled run never waits long on one match.
constexpr std::uint32_t kMatchLimit = 1'000'000;
// Heap limit in KiB, so 32 MiB per match.
constexpr std::uint32_t kHeapLimitKiB = 32 * 1024;

std::string pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative return means the code is unknown, so the number itself is reported.
    return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(buffer), std::size_t(n));
}

} // namespace

Result<std::shared_ptr<const SchemaRegex>, std::string> SchemaRegex::compile(std::string_view pattern)
{
    using R = Result<std::shared_ptr<const SchemaRegex>, std::string>;
    auto translated = translateEcmaRegex(pattern);
    if (!translated) return R::failure(translated.error());
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::string& text = translated.value();
    // PCRE2_MATCH_INVALID_UTF lets subjects that are not well-formed UTF-8 be searched rather than
    // rejected.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF
                                         | PCRE2_NEVER_BACKSLASH_C,
                                     &error, &offset, nullptr);
    if (!code) return R::failure(pcreMessage(error));
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter matches the same way
    // Built with new because the constructor is private to this class.
    std::shared_ptr<SchemaRegex> regex(new SchemaRegex);
    regex->m_source = std::string(pattern);
    regex->m_code = code;
    return std::shared_ptr<const SchemaRegex>(std::move(regex));
}

SchemaRegex::~SchemaRegex()
{
    pcre2_code_free(static_cast<pcre2_code*>(m_code));
}

RegexMatcher::RegexMatcher()
{
    auto* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_heap_limit(context, kHeapLimitKiB);
    auto* stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    // If the JIT stack cannot be created, the context keeps PCRE2's default JIT stack.
    if (stack) pcre2_jit_stack_assign(context, nullptr, stack);
    m_context = context;
    m_jitStack = stack;
    // One ovector pair suffices, since only whether there is a match is reported.
    m_matchData = pcre2_match_data_create(1, nullptr);
}

RegexMatcher::~RegexMatcher()
{
    pcre2_match_data_free(static_cast<pcre2_match_data*>(m_matchData));
    pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(m_jitStack));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(m_context));
}

RegexMatcher::Outcome RegexMatcher::search(const SchemaRegex& regex, std::string_view subject)
{
    int rc = pcre2_match(static_cast<const pcre2_code*>(regex.m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                         subject.size(), 0, 0, static_cast<pcre2_match_data*>(m_matchData),
                         static_cast<pcre2_match_context*>(m_context));
    if (rc >= 0) return Outcome::Match;
    if (rc == PCRE2_ERROR_NOMATCH) return Outcome::NoMatch;
    return Outcome::TooCostly;
}

bool isEcmaRegex(std::string_view pattern)
{
    return translateEcmaRegex(pattern).ok();
}

} // namespace zendrel
