/*
 * Both evaluations share one walk loop and one accept step, which records a path key and a node
 * until kCap matches. This lets results from a run and from a search be compared key for key and
 * node for node. query moves each item through the segments and counts each finished path only
 * once, by its key. search visits every node and tests member names and scalar texts against a
 * lowered needle. gaveUp reports when the work limit was passed.
 */
#pragma once
// Plain evaluations of a structural query and of a text search exactly as their rules read: one
// stack of work items that each carry their own Path, lists for predicate paths, texts lowered
// whole and compared as UTF-16. Slow and simple; the runs are checked against them.

#include "core/document_store.h"
#include "core/number_text.h"
#include "core/path.h"
#include "core/wtf8.h"
#include "find/lower_case.h"
#include "find/query_language.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace zendrel::reference {

// Matches kept before overflow is set.
inline constexpr std::size_t kCap = 10000;

// keys and nodes are parallel: entry i of each describes the same match.
struct Result {
    std::vector<std::string> keys; // path keys in acceptance order
    std::vector<NodeId> nodes;
    bool overflow = false;
    bool gaveUp = false; // more than the work limit was needed
};

// A child and the path step that reaches it: its key for an object member, its position for an
// array element.
struct Child {
    NodeId node;
    PathSegment segment;
};

// Scalars yield no children. Object children carry the key read from the store, and array children
// carry their position.
inline std::vector<Child> children(const DocumentStore& store, NodeId node)
{
    std::vector<Child> out;
    if (!store.isContainer(node)) return out;
    bool object = store.kind(node) == ValueKind::Object;
    for (std::size_t i = 0; i < store.size(node); ++i) {
        NodeId c = store.child(node, i);
        out.push_back({c, object ? PathSegment::ofKey(std::string(store.key(c))) : PathSegment::ofIndex(i)});
    }
    return out;
}

// On an array of length 3, index -1 gives k = 2, the last element, while -4 gives k = -1 and is
// dropped. 1e300 lies past the end and is dropped too. Member collects every child with that key,
// so repeated keys each match.
inline std::vector<Child> selectStep(const DocumentStore& store, NodeId node, PredicateStep::Kind kind,
                                     const std::string& name, double index)
{
    std::vector<Child> all = children(store, node), out;
    // Wildcard takes the children of objects and arrays alike.
    if (kind == PredicateStep::Kind::Wildcard) return all;
    if (kind == PredicateStep::Kind::Member) {
        if (store.kind(node) != ValueKind::Object) return out;
        for (const Child& c : all)
            if (c.segment.key == name) out.push_back(c);
        return out;
    }
    if (store.kind(node) != ValueKind::Array) return out;
    double length = double(all.size());
    double k = index >= 0 ? index : length + index;
    if (k >= 0 && k < length) out.push_back(all[std::size_t(k)]);
    return out;
}

inline bool compareValue(const DocumentStore& store, NodeId x, CompareOp op, const Scalar& y)
{
    ValueKind kind = store.kind(x);
    // Containers never compare, whatever the operator.
    if (kind == ValueKind::Object || kind == ValueKind::Array) return false;
    Scalar v = store.scalar(x);
    if (op == CompareOp::Equal || op == CompareOp::NotEqual) {
        // Needs both sides null, or both of one non-null kind. Otherwise == and != are both false,
        // so != between a number and a string never holds.
        bool comparable = (v.kind == ValueKind::Null && y.kind == ValueKind::Null)
            || (v.kind != ValueKind::Null && y.kind != ValueKind::Null && v.kind == y.kind);
        if (!comparable) return false;
        // Strings compare as UTF-16 units and numbers as doubles, so -0 equals 0.
        bool equal = wtf8::toUtf16(v.string) == wtf8::toUtf16(y.string) && v.number == y.number && v.boolean == y.boolean;
        return op == CompareOp::Equal ? equal : !equal;
    }
    int order;
    // Ordering is defined only between two numbers or two strings; booleans and null never order.
    if (v.kind == ValueKind::Number && y.kind == ValueKind::Number) {
        order = v.number < y.number ? -1 : v.number > y.number ? 1 : 0;
    } else if (v.kind == ValueKind::String && y.kind == ValueKind::String) {
        std::u16string a = wtf8::toUtf16(v.string), b = wtf8::toUtf16(y.string);
        order = a < b ? -1 : b < a ? 1 : 0;
    } else {
        return false;
    }
    switch (op) {
    case CompareOp::Less: return order < 0;
    case CompareOp::LessEqual: return order <= 0;
    case CompareOp::Greater: return order > 0;
    // GreaterEqual is the only operator that can reach here.
    default: return order >= 0;
    }
}

inline bool predicateHolds(const DocumentStore& store, NodeId child, const Predicate& p)
{
    // Each step maps the whole list of reached nodes, so a wildcard step fans out. The predicate
    // holds when any final node passes, and an empty list fails at once.
    std::vector<NodeId> list{child};
    for (const PredicateStep& step : p.path) {
        std::vector<NodeId> next;
        for (NodeId n : list)
            for (const Child& c : selectStep(store, n, step.kind, step.name, step.index)) next.push_back(c.node);
        if (next.empty()) return false;
        list = std::move(next);
    }
    // With no operator, reaching at least one node is enough.
    if (!p.op) return true;
    for (NodeId n : list)
        if (compareValue(store, n, *p.op, p.literal)) return true;
    return false;
}

inline std::vector<Child> selectSegment(const DocumentStore& store, NodeId node, const QuerySegment& s)
{
    switch (s.kind) {
    case QuerySegment::Kind::Member: return selectStep(store, node, PredicateStep::Kind::Member, s.name, 0);
    case QuerySegment::Kind::Index: return selectStep(store, node, PredicateStep::Kind::Index, "", s.index);
    case QuerySegment::Kind::Wildcard: return children(store, node);
    case QuerySegment::Kind::Filter: break;
    }
    // A filter tests each child of the node, in objects and arrays alike, with the child as @.
    std::vector<Child> out;
    for (const Child& c : children(store, node))
        if (predicateHolds(store, c.node, s.predicate)) out.push_back(c);
    return out;
}

// A pending position. segment is the index of the next query segment to apply; when it equals the
// segment count, the path is a match.
struct Item {
    NodeId node;
    Path path;
    std::size_t segment = 0;
};

// Takes items from one stack, the last pushed first, starting from the root, until none is left,
// `handle` returns false, or the work limit is passed.
template <typename F>
Result walk(const DocumentStore& store, std::size_t workLimit, F&& handle)
{
    Result result;
    std::vector<Item> stack{{store.root(), {}, 0}};
    // work counts items taken, starting at 1, so exactly workLimit items are handled before gaveUp
    // is set.
    for (std::size_t work = 1; !stack.empty(); ++work) {
        if (work > workLimit) {
            result.gaveUp = true;
            break;
        }
        Item item = std::move(stack.back());
        stack.pop_back();
        if (!handle(item, stack, result)) break;
    }
    return result;
}

// Appends a match unless the cap is reached; false when it is.
inline bool accept(Result& result, const Item& item)
{
    // Overflow is set only when a match past the cap turns up, so exactly kCap matches report no
    // overflow.
    if (result.keys.size() == kCap) {
        result.overflow = true;
        return false;
    }
    result.keys.push_back(pathKey(item.path));
    result.nodes.push_back(item.node);
    return true;
}

inline Item childItem(const Item& parent, const Child& c, std::size_t segment)
{
    Path p = parent.path;
    p.push_back(c.segment);
    return {c.node, std::move(p), segment};
}

inline Result query(const DocumentStore& store, const ParsedQuery& q, std::size_t workLimit)
{
    std::set<std::string> seen;
    return walk(store, workLimit, [&](Item& item, std::vector<Item>& stack, Result& result) {
        if (item.segment == q.segments.size()) {
            // Through .. the same path can be reached along several routes; only its first arrival
            // is accepted.
            if (seen.count(pathKey(item.path))) return true;
            if (!accept(result, item)) return false;
            seen.insert(result.keys.back());
            return true;
        }
        const QuerySegment& s = q.segments[item.segment];
        std::vector<Item> pushed; // in the order they are to be taken
        // Selected children move on to the next segment.
        for (const Child& c : selectSegment(store, item.node, s)) pushed.push_back(childItem(item, c, item.segment + 1));
        // For .., each container child is revisited at the same segment, queued after the selected
        // children. So a node's own matches come before those in its subtrees.
        if (s.descend) {
            for (const Child& c : children(store, item.node))
                if (store.isContainer(c.node)) pushed.push_back(childItem(item, c, item.segment));
        }
        // Pushed in reverse so they are taken in the listed order.
        for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) stack.push_back(std::move(*it));
        return true;
    });
}

inline Result search(const DocumentStore& store, std::string_view text, std::size_t workLimit)
{
    // The needle is lowered the same way as the texts it is compared with; an empty needle yields
    // an empty result.
    std::u16string needle = wtf8::toUtf16(lowerCase(wtf8::fromUtf16(wtf8::toUtf16(text))));
    if (needle.empty()) return {};
    auto contains = [&](std::string_view s) { return wtf8::toUtf16(lowerCase(s)).find(needle) != std::u16string::npos; };
    return walk(store, workLimit, [&](Item& item, std::vector<Item>& stack, Result& result) {
        // A node hits when its member key (never an array index) contains the needle, or its
        // scalar text does. Numbers are tested through numberText, and booleans and null as their
        // words.
        bool hit = !item.path.empty() && !item.path.back().isIndex && contains(item.path.back().key);
        switch (store.kind(item.node)) {
        case ValueKind::String: hit = hit || contains(store.string(item.node)); break;
        case ValueKind::Number: hit = hit || contains(numberText(store.number(item.node))); break;
        case ValueKind::Boolean: hit = hit || contains(store.boolean(item.node) ? "true" : "false"); break;
        case ValueKind::Null: hit = hit || contains("null"); break;
        default: break;
        }
        // Every node is tested, including containers by key alone, and the walk stops at the cap.
        if (hit && !accept(result, item)) return false;
        std::vector<Child> cs = children(store, item.node);
        for (auto it = cs.rbegin(); it != cs.rend(); ++it) stack.push_back(childItem(item, *it, 0));
        return true;
    });
}

} // namespace zendrel::reference
