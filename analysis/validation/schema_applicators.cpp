// The applicators of the evaluator that step through the members of an object or the items of
// an array, one child frame at a time, and the per-run lookups they use (property names by key
// id, patterns by key).

#include "analysis/validation/schema_evaluator.h"

#include <algorithm>

namespace zendrel {

// Drives "contains" one item per call. The first call settles what needs no child: with no
// minContains an empty array fails, since the default minimum is one match, and an array with
// fewer items than minContains fails, since it cannot reach that count. Otherwise each call pushes
// a child frame for item f.step and returns true so the caller comes back here after the child.
// Once no items remain, finishContains judges f.matches, which this code only reads.
bool SchemaEvaluator::stepContains(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    if (kindOf(f.instance) != ValueKind::Array) return false;
    std::size_t n = sizeOf(f.instance);
    if (!f.started) {
        f.started = true;
        // With minContains 0 (hasLimit set, limit 0), an empty array skips both early exits and
        // passes in finishContains, where the minimum is 0.
        if (n == 0 && !k.hasLimit) {
            if (f.collect)
                record(index, "contains", k.segment,
                       "Array is empty. It must contain at least one item matching the schema.", m_order++);
            f.valid = false;
            return false;
        }
        if (k.hasLimit && n < k.limit) {
            if (f.collect)
                record(index, "minContains", k.segment2,
                       "Array has less items (" + std::to_string(n) + ") than minContains (" + std::to_string(k.limit)
                           + ").",
                       m_order++);
            f.valid = false;
            return false;
        }
    }
    if (f.step < n) {
        // f.aux keeps the index of the item under test while its child frame runs.
        f.aux = f.step++;
        ChildSpec sub = below(f, k.a, f.aux, k.segment);
        // A failing item is an ordinary outcome for contains, so its child frame records no
        // problems.
        sub.collect = false;
        push(index, sub);
        return true;
    }
    finishContains(index, k);
    return false;
}

// The minimum is 1 without minContains. For example, minContains 2 with 1 match records a
// minContains problem naming 2 and 1. maxContains 3 with 4 matches records a maxContains problem.
// A frame that only wants a verdict stops at the first bound it breaks.
void SchemaEvaluator::finishContains(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    std::uint64_t minimum = k.hasLimit ? k.limit : 1;
    std::string found = std::to_string(f.matches);
    if (f.matches < minimum) {
        if (!f.collect) { f.valid = false; return; }
        if (!k.hasLimit)
            record(index, "contains", k.segment, "Array does not contain item matching schema.", m_order++);
        else
            record(index, "minContains", k.segment2,
                   "Array must contain at least " + std::to_string(k.limit) + " items matching schema. Only " + found
                       + " items were found.",
                   m_order++);
    }
    // Both bounds are tested, so with minContains 5, maxContains 2 and 3 matches a collecting
    // frame records two problems.
    if (k.hasLimit2 && f.matches > k.limit2) {
        if (!f.collect) { f.valid = false; return; }
        record(index, "maxContains", k.segment3,
               "Array may contain at most " + std::to_string(k.limit2) + " items matching schema. " + found
                   + " items were found.",
               m_order++);
    }
}

// Each dependency that failed gets its summary, unless a failure below the value lies inside any
// of them.
void SchemaEvaluator::finishDependentSchemas(std::size_t index, const CompiledKeyword& k)
{
    // The swap takes the failed dependencies out of the frame and leaves its list empty. Each pair
    // holds a children index and the order number taken when that dependency started, so summaries
    // keep that order.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> failed;
    failed.swap(m_frames[index].deferred);
    for (const auto& [child, order] : failed)
        recordSummary(index, "dependentSchemas", k.segment,
                      "Instance has " + quoted(m_schema.texts[m_schema.children[child].text])
                          + " but does not match dependant schema.",
                      order, m_frames[index].keywordDeepest);
}

// Handles prefixItems, items and unevaluatedItems, pushing one child per call and returning true
// until no position is left. For a 5-item array with 3 prefixItems schemas, prefixItems visits
// positions 0 to 2. items, whose limit the compiler set to 3, visits positions 3 and 4.
bool SchemaEvaluator::stepArray(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    if (kindOf(f.instance) != ValueKind::Array) return false;
    std::size_t n = sizeOf(f.instance);
    if (k.kind == Keyword::PrefixItems) {
        std::size_t limit = std::min<std::size_t>(n, k.count);
        if (f.step < limit) {
            std::size_t i = f.step++;
            // Marked positions let a later unevaluatedItems on the same frame skip them.
            if (f.track) Annotations::mark(f.seen.items, i);
            f.childOrder = m_order++;
            const SchemaChild& c = m_schema.children[k.first + i];
            push(index, below(f, c.schema, i, k.segment, c.segment));
            return true;
        }
        return false;
    }
    // The jump happens once, when step is below the prefixItems count. On an array shorter than
    // that, the loop below never runs.
    if (k.kind == Keyword::Items && f.step < k.limit) f.step = static_cast<std::uint32_t>(k.limit);
    while (f.step < n) {
        std::size_t i = f.step++;
        if (k.kind == Keyword::UnevaluatedItems && (f.seen.allItems || Annotations::marked(f.seen.items, i))) continue;
        f.childOrder = m_order++;
        push(index, below(f, k.a, i, k.segment));
        return true;
    }
    // After items or unevaluatedItems runs to its end, every position counts as evaluated.
    // prefixItems only marks single positions.
    if (f.track) f.seen.allItems = true;
    return false;
}

bool SchemaEvaluator::stepObject(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    if (kindOf(f.instance) != ValueKind::Object) return false;
    NodeId object = NodeId(f.instance);
    std::size_t n = m_store.size(object);
    switch (k.kind) {
    case Keyword::PropertyNames:
        if (f.step < n) {
            f.aux = f.step++;
            // The child's instance is the member name itself, tagged with kNameFlag and the key
            // id, not a node of the document.
            ChildSpec sub{k.a, kNameFlag | m_store.keyId(m_store.child(object, f.aux)), k.segment};
            sub.collect = false;
            push(index, sub);
            return true;
        }
        return false;
    case Keyword::DependentSchemas:
        // Walks the schema's dependencies, not the object's members. Each dependency whose name is
        // a member of the object is applied in place to the same object.
        while (f.step < k.count) {
            const SchemaChild& c = m_schema.children[k.first + f.step++];
            if (!m_store.member(object, m_schema.texts[c.text])) continue;
            // f.aux holds the children index of the dependency, which finishDependentSchemas reads
            // back for its property name.
            f.aux = k.first + f.step - 1;
            f.childOrder = m_order++;
            push(index, inPlace(f, c.schema, k.segment, c.segment));
            return true;
        }
        finishDependentSchemas(index, k);
        return false;
    case Keyword::Properties:
        while (f.step < n) {
            std::size_t i = f.step++;
            std::uint32_t c = propertyChild(k, f.keyword, m_store.keyId(m_store.child(object, i)));
            if (c == kNone) continue;
            if (f.track) Annotations::mark(f.seen.properties, i);
            f.childOrder = m_order++;
            push(index, below(f, m_schema.children[k.first + c].schema, i, k.segment, m_schema.children[k.first + c].segment));
            return true;
        }
        return false;
    case Keyword::PatternProperties:
        // f.step picks the member and f.phase the pattern, so a call resumes inside one member
        // after a child returns. A member matching two patterns gets two children, one per call.
        while (f.step < n) {
            NodeId member = m_store.child(object, f.step);
            while (f.phase < k.count) {
                const SchemaChild& c = m_schema.children[k.first + f.phase++];
                if (!patternMatches(c.regex, m_store.keyId(member), m_store.key(member))) {
                    // A pattern search that failed the run ends the walk at once.
                    if (!m_failure.empty()) return false;
                    continue;
                }
                Frame& g = m_frames[index];
                if (g.track) Annotations::mark(g.seen.properties, g.step);
                // f.aux holds the children index of the pattern that matched.
                g.aux = k.first + g.phase - 1;
                g.childOrder = m_order++;
                push(index, below(g, c.schema, g.step, k.segment, c.segment));
                return true;
            }
            f.phase = 0;
            ++f.step;
        }
        return false;
    case Keyword::AdditionalProperties: {
        // Both lookups scan the same schema node. A member is "additional" only if the sibling
        // properties does not name it and no sibling pattern matches it.
        const CompiledKeyword* properties = sibling(f, Keyword::Properties);
        const CompiledKeyword* patterns = sibling(f, Keyword::PatternProperties);
        while (f.step < n) {
            std::size_t i = f.step++;
            NodeId member = m_store.child(object, i);
            if (properties
                && propertyChild(*properties, std::uint32_t(properties - m_schema.keywords.data()), m_store.keyId(member))
                    != kNone)
                continue;
            bool matched = false;
            for (std::uint32_t p = 0; patterns && p < patterns->count && !matched; ++p)
                matched = patternMatches(m_schema.children[patterns->first + p].regex, m_store.keyId(member), m_store.key(member));
            // patternMatches returns false when the run fails, so the failure is checked before a
            // false result is read as "no pattern matched".
            if (!m_failure.empty()) return false;
            if (matched) continue;
            Frame& g = m_frames[index];
            if (g.track) Annotations::mark(g.seen.properties, i);
            g.childOrder = m_order++;
            push(index, below(g, k.a, i, k.segment));
            return true;
        }
        return false;
    }
    default: // UnevaluatedProperties
        while (f.step < n) {
            std::size_t i = f.step++;
            // Members marked by properties, patternProperties or additionalProperties of this
            // frame are skipped, and all members are skipped once allProperties is set.
            if (f.seen.allProperties || Annotations::marked(f.seen.properties, i)) continue;
            f.childOrder = m_order++;
            push(index, below(f, k.a, i, k.segment));
            return true;
        }
        f.seen.allProperties = true;
        return false;
    }
}

// Linear scan of the frame's schema node. Returns the first keyword of that kind, or nullptr.
const CompiledKeyword* SchemaEvaluator::sibling(const Frame& f, Keyword kind) const
{
    const SchemaNode& node = m_schema.nodes[f.schema];
    const CompiledKeyword* keywords = m_schema.keywordsOf(node);
    for (std::uint32_t i = 0; i < node.keywordCount; ++i)
        if (keywords[i].kind == kind) return &keywords[i];
    return nullptr;
}

// On first use per keyword in a run, builds a sorted list of (key id, child index) pairs. A name
// with no key id in the document gets no entry, since no member can carry it. Lists of up to 16
// entries are scanned, longer ones binary-searched. The result is a child index relative to
// k.first, or kNone.
std::uint32_t SchemaEvaluator::propertyChild(const CompiledKeyword& k, std::size_t keywordIndex, KeyId key)
{
    auto& entries = m_propertyKeys[keywordIndex];
    if (!m_propertyKeysBuilt[keywordIndex]) {
        // Property names are matched by the document's key ids, looked up once per run.
        for (std::uint32_t c = 0; c < k.count; ++c) {
            if (auto id = m_store.keys().find(m_schema.texts[m_schema.children[k.first + c].text]))
                entries.emplace_back(*id, c);
        }
        std::sort(entries.begin(), entries.end());
        m_propertyKeysBuilt[keywordIndex] = true;
    }
    if (entries.size() <= 16) {
        for (const auto& [id, child] : entries)
            if (id == key) return child;
        return kNone;
    }
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(key, std::uint32_t(0)));
    return it != entries.end() && it->first == key ? it->second : kNone;
}

bool SchemaEvaluator::patternMatches(std::uint32_t regex, KeyId key, std::string_view name)
{
    // Cache per regex, indexed by key id: 0 untested, 1 no match, 2 match. Each distinct member
    // name is searched once per regex. The cache is re-zeroed whenever its size differs from the
    // size of the key table.
    auto& cache = m_patternCache[regex];
    if (cache.size() != m_store.keys().size()) cache.assign(m_store.keys().size(), 0);
    if (cache[key] == 0) cache[key] = searchRegex(regex, name) ? 2 : 1;
    return cache[key] == 2;
}

bool SchemaEvaluator::searchRegex(std::uint32_t regex, std::string_view text)
{
    // Any outcome other than Match or NoMatch fails the whole run. Callers tell this apart from a
    // plain no-match by checking m_failure.
    switch (m_matcher.search(*m_schema.regexes[regex], text)) {
    case RegexMatcher::Outcome::Match: return true;
    case RegexMatcher::Outcome::NoMatch: return false;
    default:
        failRun("The pattern " + quoted(m_schema.regexes[regex]->source())
                + " needs too many steps to test a value; simplify it (nested repetition such as (a+)+ backtracks without bound).");
        return false;
    }
}

} // namespace zendrel
