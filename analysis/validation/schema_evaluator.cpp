/*
 * Applies a compiled schema to one value of the document with an explicit stack of frames instead
 * of recursion. `run` pushes the root frame, then repeatedly advances the top frame through its
 * keywords. An applicator keyword pushes a child frame and yields; when that child is popped,
 * `childDone` folds its validity, failure counts and evaluated-member annotations into the
 * parent's current keyword. Problems go to `m_log`, and their locations are built only when a
 * frame actually records one. A run also stops on cancellation, on the work limit, on the cap of
 * problems or when the path budget is spent.
 */
#include "analysis/validation/schema_evaluator.h"

#include "core/path.h"

#include <algorithm>

namespace zendrel {

namespace {

// The summed length of the problems' locations a run may collect; beyond it the run stops as if
// capped, so pathologically deep documents cannot fill the memory with paths.
constexpr std::uint64_t kPathBudget = 2'000'000;

// How often, on average, a run may apply each subschema to each value. Ordinary schemas stay far
// below; schemas whose references double the work at every level (allOf of the same $ref twice,
// nested) would otherwise run for years on a small document.
constexpr std::uint64_t kWorkPerPair = 64;

} // namespace

// Sizes one bit per property and per item, 64 to a word, so 65 properties take two words; both
// "everything evaluated" flags are cleared.
void SchemaEvaluator::Annotations::reset(std::size_t propertyCount, std::size_t itemCount)
{
    properties.assign((propertyCount + 63) / 64, 0);
    items.assign((itemCount + 63) / 64, 0);
    allProperties = allItems = false;
}

// ORs the bitsets word by word; each loop stops at the shorter vector, so annotations from a
// differently sized set never write past the end.
void SchemaEvaluator::Annotations::merge(const Annotations& other)
{
    allProperties |= other.allProperties;
    allItems |= other.allItems;
    for (std::size_t i = 0; i < properties.size() && i < other.properties.size(); ++i) properties[i] |= other.properties[i];
    for (std::size_t i = 0; i < items.size() && i < other.items.size(); ++i) items[i] |= other.items[i];
}

// `m_outermostAnchor` holds one entry per dynamic anchor name, with kNone meaning that no frame on
// the stack has claimed it; the per-pattern and per-keyword caches start empty and unbuilt.
SchemaEvaluator::SchemaEvaluator(const CompiledSchema& schema, const DocumentStore& store, std::size_t cap,
                                 const std::atomic<bool>* cancel)
    : m_schema(schema)
    , m_store(store)
    , m_cap(cap)
    , m_cancel(cancel)
    , m_pathBudget(kPathBudget)
{
    m_outermostAnchor.assign(schema.dynamicAnchorNames, kNone);
    m_patternCache.resize(schema.regexes.size());
    m_propertyKeys.resize(schema.keywords.size());
    m_propertyKeysBuilt.assign(schema.keywords.size(), false);
}

// An instance with `kNameFlag` set stands for a member name by its key id, as a `propertyNames`
// child sees it; otherwise it is a string node.
std::string_view SchemaEvaluator::stringOf(Instance v) const
{
    if (v & kNameFlag) return m_store.keys().text(static_cast<KeyId>(v & ~kNameFlag));
    return m_store.string(NodeId(v));
}

// Reads the shared flag only once every 256 calls, so the loop stays cheap; with no flag given, a
// run is never cancelled.
bool SchemaEvaluator::cancelled()
{
    return (++m_ticks & 255) == 0 && m_cancel && m_cancel->load(std::memory_order_relaxed);
}

SchemaEvaluator::Status SchemaEvaluator::run(NodeId root, bool collect)
{
    m_log.setRootNode(root);
    // Keeps at least 64 frames ready so that shallow evaluations do not grow the stack one frame
    // at a time.
    m_frames.resize(std::max<std::size_t>(m_frames.size(), 64));
    // The number of pushes allowed, e.g. 10 schema nodes and 99 values give 64 × 11 × 100 +
    // 1,000,000 = 1,070,400.
    m_workLimit = kWorkPerPair * (m_schema.nodes.size() + 1) * (m_store.valueCount() + 1) + 1'000'000;
    ChildSpec sub{m_schema.root, root};
    sub.collect = collect;
    push(kNone, sub);
    // `advance` returns true when it pushed a child, which becomes the new top; false means the
    // frame is finished and is popped into its parent.
    while (m_depth > 0) {
        if (cancelled()) return Status::Cancelled;
        if (advance(m_depth - 1)) continue;
        pop();
    }
    // A run stopped by the cap or the path budget still ends as Finished; only `failRun` makes it
    // Failed.
    if (!m_failure.empty()) return Status::Failed;
    return Status::Finished;
}

// Reuses the frame slot at `m_depth`, growing the vector when needed, and resets its keyword
// cursor; a boolean schema gets an empty keyword range.
SchemaEvaluator::Frame& SchemaEvaluator::prepare(std::size_t parent, const ChildSpec& sub)
{
    if (m_depth == m_frames.size()) m_frames.emplace_back();
    Frame& f = m_frames[m_depth];
    const SchemaNode& node = m_schema.nodes[sub.schema];
    f.schema = sub.schema;
    f.instance = sub.instance;
    f.keyword = node.firstKeyword;
    f.end = node.kind == SchemaNode::Kind::Object ? node.firstKeyword + node.keywordCount : node.firstKeyword;
    f.step = f.phase = f.matches = 0;
    f.aux = f.aux2 = kNone;
    f.started = false;
    f.keywordDeepest = 0;
    f.segment1 = sub.segment1;
    f.segment2 = sub.segment2;
    f.instanceStep = sub.instanceStep;
    f.stepIsIndex = sub.stepIsIndex;
    f.stepIndex = sub.index;
    f.resource = node.resource;
    f.collect = sub.collect;
    f.valid = true;
    f.failures = 0;
    f.deepest = 0;
    f.anchorsSet = false;
    f.deferred.clear();
    // Only the root starts with known locations; other frames leave them as kNone until
    // `materialize` needs them.
    if (parent == kNone) {
        f.keywordLocation = f.instanceLocation = FailureLog::kRootStep;
        f.instanceDepth = f.keywordDepth = 0;
    } else {
        const Frame& p = m_frames[parent];
        f.keywordLocation = f.instanceLocation = kNone;
        f.instanceDepth = p.instanceDepth + (sub.instanceStep ? 1 : 0);
        f.keywordDepth = p.keywordDepth + (sub.segment1 != kNone) + (sub.segment2 != kNone);
    }
    // Tracking of evaluated members is inherited, or switched on by a node that has unevaluated
    // keywords.
    f.track = sub.track || node.unevaluated;
    return f;
}

// Stops at the first failing keyword and consumes the frame's keyword cursor; a false schema fails
// before any keyword.
bool SchemaEvaluator::passesAssertions(std::size_t slot)
{
    Frame& f = m_frames[slot];
    if (m_schema.nodes[f.schema].kind == SchemaNode::Kind::False) return false;
    for (; f.keyword < f.end; ++f.keyword)
        if (!checkAssertion(slot, m_schema.keywords[f.keyword])) return false;
    return true;
}

void SchemaEvaluator::push(std::size_t parent, const ChildSpec& sub)
{
    // Every push counts, in-place tests included, so a schema that multiplies references fails the
    // run instead of running on.
    if (++m_work > m_workLimit) {
        failRun("The schema applies its subschemas to the same values over and over (references that multiply "
                "at every level); the run was stopped.");
        return;
    }
    const SchemaNode& node = m_schema.nodes[sub.schema];
    if (parent != kNone && node.assertionsOnly) {
        // A subschema without applicators is tested in place, without a frame of its own; only a
        // failure that must be explained is evaluated again as a frame that records it.
        if (m_depth == m_frames.size()) m_frames.emplace_back();
        // The slot above the top serves as scratch: `m_depth` is not raised, and the parent learns
        // the result at once through `childDone`.
        Frame& f = m_frames[m_depth];
        f.schema = sub.schema;
        f.instance = sub.instance;
        f.keyword = node.firstKeyword;
        f.end = node.firstKeyword + node.keywordCount;
        f.collect = false;
        f.failures = f.deepest = 0;
        f.valid = passesAssertions(m_depth);
        // A failing test that must explain itself falls through, and `prepare` reinitialises the
        // same slot as a real frame that records.
        if (f.valid || !sub.collect) {
            f.track = false;
            childDone(parent, m_schema.keywords[m_frames[parent].keyword], m_frames[m_depth]);
            return;
        }
    }
    Frame& f = prepare(parent, sub);
    if (f.track) {
        ValueKind kind = kindOf(f.instance);
        // Bitsets are sized by the value only when it is an object or an array; any other value
        // tracks nothing.
        f.seen.reset(kind == ValueKind::Object ? sizeOf(f.instance) : 0, kind == ValueKind::Array ? sizeOf(f.instance) : 0);
    }
    // A frame claims only the dynamic anchors no outer frame holds, so the outermost declaration
    // stays in force; `anchorsSet` tells `pop` to release them.
    for (const auto& [name, anchor] : m_schema.resources[f.resource].dynamicAnchors) {
        if (m_outermostAnchor[name] == kNone) {
            m_outermostAnchor[name] = static_cast<std::uint32_t>(m_depth);
            f.anchorsSet = true;
        }
    }
    ++m_depth;
    // A false schema records its problem at once; the frame then has no keywords to step through.
    if (node.kind == SchemaNode::Kind::False)
        record(m_depth - 1, "false", kNone, "False boolean schema.", m_order++);
}

// A cycle of references can only return to a schema while the value stays the same, and the
// frames of one value lie together at the top of the stack.
bool SchemaEvaluator::onStack(SchemaId schema, Instance instance) const
{
    for (std::size_t i = m_depth; i-- > 0 && m_frames[i].instance == instance;)
        if (m_frames[i].schema == schema) return true;
    return false;
}

// Releases only the anchors this frame claimed, identified by holding its own index.
void SchemaEvaluator::pop()
{
    std::size_t index = m_depth - 1;
    Frame& f = m_frames[index];
    if (f.anchorsSet) {
        for (const auto& [name, anchor] : m_schema.resources[f.resource].dynamicAnchors)
            if (m_outermostAnchor[name] == index) m_outermostAnchor[name] = kNone;
    }
    --m_depth;
    if (m_depth == 0) {
        // The root's validity becomes the result of the run.
        m_valid = f.valid;
        return;
    }
    Frame& parent = m_frames[m_depth - 1];
    parent.failures += f.failures;
    parent.deepest = std::max(parent.deepest, f.deepest);
    // `keywordDeepest` collects the deepest problem inside the parent's current keyword, which
    // decides whether a summary for it is redundant.
    parent.keywordDeepest = std::max(parent.keywordDeepest, f.deepest);
    // The parent's keyword cursor has not moved since it pushed this child, so it still names the
    // keyword that applied it.
    childDone(m_depth - 1, m_schema.keywords[parent.keyword], f);
}

bool SchemaEvaluator::advance(std::size_t index)
{
    while (true) {
        Frame& f = m_frames[index];
        // A frame already invalid and not collecting skips its remaining keywords, as does every
        // frame once the run is stopped.
        if (f.keyword >= f.end || m_stop || (!f.collect && !f.valid)) return false;
        const CompiledKeyword& k = m_schema.keywords[f.keyword];
        if (isApplicator(k.kind)) {
            if (stepApplicator(index, k)) return true;
        } else {
            checkAssertion(index, k);
        }
        // The frame is fetched again because a push during the step may have grown `m_frames` and
        // moved it.
        Frame& g = m_frames[index];
        ++g.keyword;
        // Clears the per-keyword state so the next keyword starts fresh.
        g.step = g.phase = g.matches = 0;
        g.aux = g.aux2 = kNone;
        g.started = false;
        g.keywordDeepest = 0;
    }
}

// The child sees the same value and inherits collecting and tracking, so its evaluated members can
// flow back into this frame.
SchemaEvaluator::ChildSpec SchemaEvaluator::inPlace(const Frame& f, SchemaId schema, SegmentId s1, SegmentId s2) const
{
    ChildSpec sub{schema, f.instance, s1, s2};
    sub.collect = f.collect;
    sub.track = f.track;
    return sub;
}

// Tracking is not copied: the evaluated members of a child value are not those of this value.
SchemaEvaluator::ChildSpec SchemaEvaluator::below(const Frame& f, SchemaId schema, std::size_t index, SegmentId s1,
                                                  SegmentId s2) const
{
    ChildSpec sub{schema, childOf(f.instance, index), s1, s2};
    sub.instanceStep = true;
    sub.stepIsIndex = kindOf(f.instance) == ValueKind::Array;
    sub.index = static_cast<std::uint32_t>(index);
    sub.collect = f.collect;
    return sub;
}

bool SchemaEvaluator::stepApplicator(std::size_t index, const CompiledKeyword& k)
{
    switch (k.kind) {
    case Keyword::Ref: case Keyword::DynamicRef: return stepReference(index, k);
    case Keyword::AllOf: case Keyword::AnyOf: case Keyword::OneOf: return stepBranches(index, k);
    case Keyword::Not: case Keyword::IfThenElse: return stepConditional(index, k);
    case Keyword::PrefixItems: case Keyword::Items: case Keyword::UnevaluatedItems: return stepArray(index, k);
    case Keyword::Contains: return stepContains(index, k);
    // Every applicator not listed above is stepped as an object applicator.
    default: return stepObject(index, k);
    }
}

bool SchemaEvaluator::stepReference(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    // The second visit, after the child returned, ends the keyword.
    if (f.started) return false;
    f.started = true;
    const SchemaReference& ref = m_schema.references[k.index];
    if (ref.target == kNone) {
        // An unresolved reference fails only the runs that reach it.
        failRun(ref.failure);
        return false;
    }
    SchemaId target = ref.target;
    if (ref.dynamicName != kNone) {
        // The outermost resource in the dynamic scope that declares the same dynamic anchor wins.
        std::uint32_t outer = m_outermostAnchor[ref.dynamicName];
        // E.g. frames at depths 2 and 5 both declaring the name: the map holds 2, so the target
        // becomes that outer resource's anchor.
        if (outer != kNone) {
            for (const auto& [name, anchor] : m_schema.resources[m_frames[outer].resource].dynamicAnchors)
                if (name == ref.dynamicName) target = anchor;
        }
    }
    // Reaching a schema already applied to this value would loop forever, so the run fails
    // instead.
    if (onStack(target, f.instance)) {
        failRun("Cannot apply " + std::string(keywordName(k.kind)) + " " + quoted(ref.text)
                + ": it leads back to a schema already being applied to the same value.");
        return false;
    }
    // The child order is reserved before the child records anything, so a summary for this
    // reference sorts ahead of its details.
    f.childOrder = m_order++;
    push(index, inPlace(f, target, k.segment));
    return true;
}

bool SchemaEvaluator::stepBranches(std::size_t index, const CompiledKeyword& k)
{
    bool all = k.kind == Keyword::AllOf;
    while (true) {
        Frame& f = m_frames[index];
        if (!f.started) {
            f.started = true;
            f.keywordOrder = m_order++;
            // oneOf gathers annotations apart, in `pending`, so they are kept only when exactly
            // one branch matches.
            if (f.track && k.kind == Keyword::OneOf) f.pending.reset(f.seen.properties.size() * 64, f.seen.items.size() * 64);
        }
        // anyOf stops at its first match unless annotations from every matching branch are needed;
        // oneOf stops at a second match when no reasons are collected, since it fails either way.
        bool enough = (k.kind == Keyword::AnyOf && f.phase == 0 && f.matches > 0 && !f.track)
            || (k.kind == Keyword::OneOf && f.phase == 0 && f.matches > 1 && !f.collect);
        if (f.step < k.count && !enough) {
            const SchemaChild& c = m_schema.children[k.first + f.step++];
            ChildSpec sub = inPlace(f, c.schema, k.segment, c.segment);
            // anyOf and oneOf test their branches silently in phase 0; phase 1 only collects
            // reasons and tracks nothing.
            if (!all) {
                sub.collect = f.phase == 1;
                sub.track = f.phase == 0 && f.track;
            }
            push(index, sub);
            return true;
        }
        if (!all && f.phase == 0 && f.matches == 0 && f.collect) {
            // Every branch failed: evaluate them again, now collecting why.
            f.phase = 1;
            f.step = 0;
            f.keywordDeepest = 0;
            continue;
        }
        finishBranches(index, k);
        return false;
    }
}

// Branch keywords add a summary only if no more precise problem lies deeper inside them.
void SchemaEvaluator::finishBranches(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    switch (k.kind) {
    case Keyword::AllOf:
        // `childDone` sets `aux` to 1 when any allOf branch fails.
        if (f.aux != kNone)
            recordSummary(index, "allOf", k.segment, "Instance does not match every subschema.", f.keywordOrder,
                          f.keywordDeepest);
        break;
    case Keyword::AnyOf:
        if (f.matches == 0)
            recordSummary(index, "anyOf", k.segment, "Instance does not match any subschemas.", f.keywordOrder,
                          f.keywordDeepest);
        break;
    default:
        // E.g. three matching branches give the message "(3 matches)"; with a single match the
        // pending annotations are adopted.
        if (f.matches == 1) {
            if (f.track) f.seen.merge(f.pending);
        } else {
            recordSummary(index, "oneOf", k.segment,
                          "Instance does not match exactly one subschema (" + std::to_string(f.matches) + " matches).",
                          f.keywordOrder, f.keywordDeepest);
        }
        break;
    }
}

bool SchemaEvaluator::stepConditional(std::size_t index, const CompiledKeyword& k)
{
    Frame& f = m_frames[index];
    // The `not` subschema is evaluated silently and its annotations are dropped; only its success
    // matters.
    if (k.kind == Keyword::Not) {
        if (f.started) return false;
        f.started = true;
        ChildSpec sub = inPlace(f, k.a, k.segment);
        sub.collect = sub.track = false;
        push(index, sub);
        return true;
    }
    // Phase 0 tests `if` without collecting, but with tracking, so annotations of a passing
    // condition survive.
    if (f.phase == 0) {
        f.phase = 1;
        ChildSpec sub = inPlace(f, k.a, k.segment);
        sub.collect = false;
        push(index, sub);
        return true;
    }
    if (f.phase == 1) {
        f.phase = 2;
        // `childDone` stored the outcome of `if` in `matches`, selecting then or else; an absent
        // branch ends the keyword.
        SchemaId branch = f.matches ? k.b : k.c;
        if (branch == kNone) return false;
        f.childOrder = m_order++;
        push(index, inPlace(f, branch, f.matches ? k.segment2 : k.segment3));
        return true;
    }
    return false;
}

void SchemaEvaluator::childDone(std::size_t index, const CompiledKeyword& k, const Frame& child)
{
    Frame& f = m_frames[index];
    // Annotations merge only when both the parent and the child tracked them.
    bool merge = f.track && child.track;
    switch (k.kind) {
    case Keyword::AllOf:
        if (!child.valid) {
            f.valid = false;
            f.aux = 1;
        }
        if (merge) f.seen.merge(child.seen);
        return;
    case Keyword::AnyOf: case Keyword::OneOf:
        // Matches count only in phase 0; phase 1 re-runs failing branches just to record why.
        if (f.phase == 0 && child.valid) {
            ++f.matches;
            if (merge) (k.kind == Keyword::AnyOf ? f.seen : f.pending).merge(child.seen);
        }
        return;
    case Keyword::Not:
        if (child.valid) {
            f.valid = false;
            if (f.collect) record(index, "not", k.segment, "Instance matched \"not\" schema.", m_order++);
        }
        return;
    case Keyword::PropertyNames:
        if (!child.valid) {
            f.valid = false;
            if (f.collect)
                record(index, "propertyNames", k.segment,
                       "Property name " + quoted(stringOf(child.instance)) + " does not match schema.", m_order++);
        }
        return;
    case Keyword::Contains:
        if (child.valid) {
            ++f.matches;
            // The item at `aux` counts as evaluated once it matches.
            if (f.track) Annotations::mark(f.seen.items, f.aux);
        }
        return;
    case Keyword::IfThenElse:
        // The `if` result picks the branch but never makes the frame invalid.
        if (f.phase == 1) { // the `if` subschema decided the branch
            f.matches = child.valid ? 1 : 0;
            if (child.valid && merge) f.seen.merge(child.seen);
            return;
        }
        break;
    default:
        break;
    }
    // The applicators that summarise a failing subschema in a problem of their own. Those that
    // apply it to the same value take over what it evaluated.
    bool sameValue = k.kind == Keyword::Ref || k.kind == Keyword::DynamicRef || k.kind == Keyword::IfThenElse
        || k.kind == Keyword::DependentSchemas;
    if (merge && sameValue) f.seen.merge(child.seen);
    if (child.valid) return;
    std::string_view keyword = keywordName(k.kind);
    SegmentId segment = k.segment;
    std::string message;
    // The child instance is a member node, so its key gives the property name for the message.
    auto member = [&] { return quoted(m_store.key(NodeId(child.instance))); };
    switch (k.kind) {
    case Keyword::Ref: case Keyword::DynamicRef: message = "A subschema had errors."; break;
    case Keyword::IfThenElse:
        segment = f.matches ? k.segment2 : k.segment3;
        message = f.matches ? "Instance does not match \"then\" schema." : "Instance does not match \"else\" schema.";
        break;
    case Keyword::DependentSchemas:
        // Kept until the keyword ends: a more precise failure under any dependency replaces them all.
        f.valid = false;
        f.deferred.emplace_back(f.aux, f.childOrder);
        return;
    case Keyword::Properties: message = "Property " + member() + " does not match schema."; break;
    case Keyword::PatternProperties:
        message = "Property " + member() + " matches pattern " + quoted(m_schema.texts[m_schema.children[f.aux].text])
            + " but does not match associated schema.";
        break;
    case Keyword::AdditionalProperties: message = "Property " + member() + " does not match additional properties schema."; break;
    case Keyword::UnevaluatedProperties:
        message = "Property " + member() + " does not match unevaluated properties schema.";
        break;
    case Keyword::UnevaluatedItems: message = "Items did not match unevaluated items schema."; break;
    default: message = "Items did not match schema."; break; // prefixItems, items
    }
    // The child's `deepest` lets a summary be dropped when the child already recorded a deeper
    // problem.
    recordSummary(index, keyword, segment, std::move(message), f.childOrder, child.deepest);
}

// Marks the frame invalid even when nothing is collected; locations are built only once a problem
// is actually kept.
void SchemaEvaluator::record(std::size_t index, std::string_view keyword, SegmentId segment, std::string message,
                             std::uint64_t order)
{
    Frame& f = m_frames[index];
    f.valid = false;
    if (!f.collect) return;
    materialize(index);
    std::uint32_t location = m_frames[index].keywordLocation;
    if (segment != kNone) location = m_log.keywordStep(location, segment);
    std::uint32_t instance = m_frames[index].instanceLocation;
    m_log.add({order, location, instance, NodeId(f.instance), keyword, std::move(message)});
    Frame& g = m_frames[index];
    ++g.failures;
    g.deepest = std::max(g.deepest, g.instanceDepth + 1);
    // Each kept problem costs its path length, e.g. instance depth 3 under keyword depth 5 costs
    // 9.
    std::uint64_t cost = std::uint64_t(g.instanceDepth) + g.keywordDepth + 1;
    m_pathBudget = cost >= m_pathBudget ? 0 : m_pathBudget - cost;
    // Either limit stops the run and marks it as overflowed.
    if (m_log.size() > m_cap || m_pathBudget == 0) {
        m_stop = true;
        m_overflow = true;
    }
}

// E.g. at instance depth 2, a problem recorded inside a property value has `deepest` 4 > 3 and
// replaces the summary, while a problem on the same value gives 3 and keeps it.
void SchemaEvaluator::recordSummary(std::size_t index, std::string_view keyword, SegmentId segment,
                                    std::string message, std::uint64_t order, std::uint32_t deepestInside)
{
    Frame& f = m_frames[index];
    f.valid = false;
    // A more precise failure below this value, inside this keyword, makes the summary redundant.
    if (deepestInside > f.instanceDepth + 1) return;
    record(index, keyword, segment, std::move(message), order);
}

// Writes out the locations of the frames above the last one whose locations are known.
void SchemaEvaluator::materialize(std::size_t index)
{
    std::size_t first = index;
    while (m_frames[first].keywordLocation == kNone) --first;
    for (std::size_t t = first + 1; t <= index; ++t) {
        Frame& g = m_frames[t];
        const Frame& parent = m_frames[t - 1];
        std::uint32_t keyword = parent.keywordLocation, instance = parent.instanceLocation;
        if (g.segment1 != kNone) keyword = m_log.keywordStep(keyword, g.segment1);
        if (g.segment2 != kNone) keyword = m_log.keywordStep(keyword, g.segment2);
        // A member name seen by `propertyNames` adds no instance step of its own.
        if (g.instanceStep && !(g.instance & kNameFlag))
            instance = g.stepIsIndex ? m_log.elementStep(instance, g.stepIndex, NodeId(g.instance))
                                     : m_log.memberStep(instance, NodeId(g.instance));
        g.keywordLocation = keyword;
        g.instanceLocation = instance;
    }
}

void SchemaEvaluator::failRun(std::string text)
{
    // Keeps only the first failure message but stops the run each time.
    if (m_failure.empty()) m_failure = std::move(text);
    m_stop = true;
}

} // namespace zendrel
