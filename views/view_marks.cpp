/*
 * Combines a value's marks from the match set, the current match, the validation result and the
 * current problem into one bit set, looked up each time a view paints the value.
 */
#include "views/view_marks.h"

namespace zendrel {

std::uint16_t ViewMarks::marksOf(NodeId node) const
{
    std::uint16_t marks = 0;
    if (matches && matches->isMatch(node))
        marks |= MarkHit;
    if (currentMatch == node)
        marks |= MarkCurrent;
    // A value in error takes MarkInvalid, not also MarkInvalidAncestor.
    if (problems && problems->hasProblem(node))
        marks |= MarkInvalid;
    else if (problems && problems->isAncestor(node))
        marks |= MarkInvalidAncestor;
    if (currentProblem == node)
        marks |= MarkCurrentProblem;
    return marks;
}

std::string ViewMarks::problemMessages(NodeId node) const
{
    return problems ? problems->messagesAt(node) : std::string();
}

} // namespace zendrel
