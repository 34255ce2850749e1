#pragma once
// Evaluates a compiled schema against a value of a Document store, with an explicit stack of
// frames (one per subschema applied to a value), so neither the schema's nor the document's
// depth can exhaust the thread's stack. Collects every failure on a failing evaluation path,
// drops an applicator's failure when a more precise one lies below it, and stops at the cap.
// Reads the store and the schema only; any thread may run it.

#include "analysis/validation/compiled_schema.h"
#include "analysis/validation/failure_log.h"
#include "analysis/validation/schema_regex.h"
#include "core/document_store.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zendrel {

class SchemaEvaluator {
public:
    enum class Status { Finished, Failed, Cancelled };

    SchemaEvaluator(const CompiledSchema& schema, const DocumentStore& store, std::size_t cap,
                    const std::atomic<bool>* cancel);

    // Validates the value `root`; afterwards log() holds the failures kept. Without `collect`
    // only the verdict is found (the first failure ends the run) and nothing is recorded.
    Status run(NodeId root, bool collect = true);
    // Finished: whether the value is valid.
    bool valid() const { return m_valid; }
    // Finished: whether collecting stopped at the cap.
    bool overflow() const { return m_overflow; }
    // Failed: why the schema could not be applied (an unresolvable reference, a cycle, ...).
    const std::string& failure() const { return m_failure; }
    FailureLog& log() { return m_log; }

private:
    // A value handle: a NodeId, or a member name evaluated as a string (propertyNames).
    using Instance = std::uint64_t;
    static constexpr Instance kNameFlag = Instance(1) << 63;

    struct Annotations {
        std::vector<std::uint64_t> properties, items;
        bool allProperties = false, allItems = false;
        void reset(std::size_t propertyCount, std::size_t itemCount);
        void merge(const Annotations& other);
        static void mark(std::vector<std::uint64_t>& bits, std::size_t i) { bits[i >> 6] |= std::uint64_t(1) << (i & 63); }
        static bool marked(const std::vector<std::uint64_t>& bits, std::size_t i)
        {
            return (bits[i >> 6] >> (i & 63)) & 1;
        }
    };

    struct Frame {
        SchemaId schema = 0;
        Instance instance = 0;
        std::uint32_t keyword = 0;   // absolute index of the keyword being evaluated
        std::uint32_t end = 0;
        std::uint32_t step = 0;      // progress within the keyword
        std::uint32_t phase = 0;
        std::uint32_t matches = 0;
        std::uint32_t aux = kNone;
        std::uint32_t aux2 = kNone;
        bool started = false;
        std::uint32_t keywordDeepest = 0; // deepest failure inside the keyword: instance depth + 1
        std::uint64_t keywordOrder = 0;
        std::uint64_t childOrder = 0;
        // Where this frame's schema and value lie below the parent frame's.
        SegmentId segment1 = kNone, segment2 = kNone;
        bool instanceStep = false, stepIsIndex = false;
        std::uint32_t stepIndex = 0;
        std::uint32_t keywordLocation = kNone, instanceLocation = kNone;
        std::uint32_t instanceDepth = 0, keywordDepth = 0;
        std::uint32_t resource = 0;
        bool collect = true;    // record failures (else only the verdict matters)
        bool valid = true;
        bool track = false;     // keep evaluated members and items for the unevaluated keywords
        bool anchorsSet = false;
        std::uint32_t failures = 0; // failures recorded inside this frame
        std::uint32_t deepest = 0;  // deepest of them: instance depth + 1; 0 = none
        Annotations seen;
        Annotations pending;        // oneOf: the passing branches' annotations
        std::vector<std::pair<std::uint32_t, std::uint64_t>> deferred; // dependentSchemas: (child, order)
    };

    struct ChildSpec {
        SchemaId schema;
        Instance instance;
        SegmentId segment1 = kNone, segment2 = kNone;
        bool stepIsIndex = false;
        bool instanceStep = false;
        std::uint32_t index = 0;
        bool collect = true;
        bool track = false;
    };

    // Instance access.
    ValueKind kindOf(Instance v) const { return (v & kNameFlag) ? ValueKind::String : m_store.kind(NodeId(v)); }
    std::string_view stringOf(Instance v) const;
    std::size_t sizeOf(Instance v) const { return (v & kNameFlag) ? 0 : m_store.size(NodeId(v)); }
    NodeId childOf(Instance v, std::size_t i) const { return m_store.child(NodeId(v), i); }

    // The driver.
    void push(std::size_t parent, const ChildSpec& sub);
    Frame& prepare(std::size_t parent, const ChildSpec& sub);
    bool passesAssertions(std::size_t slot);
    bool onStack(SchemaId schema, Instance instance) const;
    bool advance(std::size_t frame);
    void pop();
    bool startFrame(std::size_t frame);
    bool stepApplicator(std::size_t frame, const CompiledKeyword& k);
    void childDone(std::size_t frame, const CompiledKeyword& k, const Frame& child);
    ChildSpec inPlace(const Frame& f, SchemaId schema, SegmentId s1, SegmentId s2 = kNone) const;
    ChildSpec below(const Frame& f, SchemaId schema, std::size_t index, SegmentId s1, SegmentId s2 = kNone) const;

    // Applicators (each returns true when it pushed a child).
    bool stepReference(std::size_t frame, const CompiledKeyword& k);
    bool stepBranches(std::size_t frame, const CompiledKeyword& k);
    bool stepConditional(std::size_t frame, const CompiledKeyword& k);
    bool stepObject(std::size_t frame, const CompiledKeyword& k);
    bool stepArray(std::size_t frame, const CompiledKeyword& k);
    bool stepContains(std::size_t frame, const CompiledKeyword& k);
    void finishBranches(std::size_t frame, const CompiledKeyword& k);
    void finishContains(std::size_t frame, const CompiledKeyword& k);
    void finishDependentSchemas(std::size_t frame, const CompiledKeyword& k);

    // Assertions (schema_assertions.cpp); false when the value fails (failures recorded if collecting).
    bool checkAssertion(std::size_t frame, const CompiledKeyword& k);
    bool checkType(std::size_t frame, const CompiledKeyword& k);
    bool checkConstOrEnum(std::size_t frame, const CompiledKeyword& k);
    bool checkObject(std::size_t frame, const CompiledKeyword& k);
    bool checkArray(std::size_t frame, const CompiledKeyword& k);
    bool checkNumber(std::size_t frame, const CompiledKeyword& k);
    bool checkString(std::size_t frame, const CompiledKeyword& k);
    bool equalsSchemaValue(Instance v, NodeId schemaValue) const;
    bool verdictOnly(std::size_t frame);
    std::optional<std::size_t> firstDuplicate(NodeId array, std::size_t& second);

    // Failures.
    void record(std::size_t frame, std::string_view keyword, SegmentId segment, std::string message,
                std::uint64_t order);
    void recordSummary(std::size_t frame, std::string_view keyword, SegmentId segment, std::string message,
                       std::uint64_t order, std::uint32_t deepestInside);
    void materialize(std::size_t frame);
    void failRun(std::string text);

    // Lookups made once per run.
    std::uint32_t propertyChild(const CompiledKeyword& k, std::size_t keywordIndex, KeyId key);
    bool patternMatches(std::uint32_t regex, KeyId key, std::string_view name);
    bool searchRegex(std::uint32_t regex, std::string_view text);
    const CompiledKeyword* sibling(const Frame& f, Keyword kind) const;
    bool cancelled();
    // "text" in double quotes, as the problem texts name members, patterns and formats.
    static std::string quoted(std::string_view text)
    {
        std::string out;
        out.reserve(text.size() + 2);
        out += '"';
        out.append(text);
        out += '"';
        return out;
    }

    const CompiledSchema& m_schema;
    const DocumentStore& m_store;
    std::size_t m_cap;
    const std::atomic<bool>* m_cancel;

    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    std::uint64_t m_order = 0;
    std::uint64_t m_ticks = 0;
    std::uint64_t m_work = 0;      // subschemas applied so far
    std::uint64_t m_workLimit = 0; // beyond it the schema is taken to apply subschemas without end
    bool m_stop = false;
    bool m_overflow = false;
    bool m_valid = true;
    std::uint64_t m_pathBudget;
    std::string m_failure;
    FailureLog m_log;
    RegexMatcher m_matcher;

    std::vector<std::uint32_t> m_outermostAnchor; // dynamic anchor name -> frame index
    // Per keyword: (key id, child) of `properties`, or the key ids of `required`, found once per run.
    std::vector<std::vector<std::pair<KeyId, std::uint32_t>>> m_propertyKeys;
    std::vector<bool> m_propertyKeysBuilt;
    std::vector<std::vector<std::uint8_t>> m_patternCache; // regex -> KeyId -> 0 unknown, 1 no, 2 yes
};

} // namespace zendrel
