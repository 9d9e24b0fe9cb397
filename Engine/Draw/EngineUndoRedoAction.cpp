/*
 * Stores the parts of one edit and, on destruction, deletes the objects that its method marks as
 * owned. The Add calls fill parallel arrays in which an identifier and its pointer share an index,
 * and the slot accessors go through one bounds check. The sources array plays no part in the
 * deletion.
 */
#include "Engine/Draw/EngineUndoRedoAction.h"

#include "Engine/Draw/EngineDrawObjectBase.h"

#include <algorithm>

namespace {

// With the four int slots, indexes 0 to 3 pass; -1 and 4 fail, so the setter does nothing and the
// getter returns zero.
template <typename Slots>
bool InSlots(const Slots& values, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < values.size();
}

} // namespace

CEngineUndoRedoAction::CEngineUndoRedoAction() = default;

CEngineUndoRedoAction::~CEngineUndoRedoAction()
{
    std::vector<void*> owned;
    // The method is read only now, so a SetMethod call made after objects were attached changes
    // which of them are deleted.
    switch (m_method) {
    case kMethodOwnsTarget:
    case kMethodOwnsTargetWithLists:
        owned.push_back(m_target);
        break;
    case kMethodOwnsCopy:
        owned.push_back(m_copyObject);
        break;
    case kMethodOwnsTargets:
        owned = m_targets;
        break;
    default:
        break;
    }
    // Sorting brings equal pointers together for unique, which removes only adjacent repeats; a
    // second delete of one object would be undefined. A null entry may stay, as deleting null does
    // nothing.
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (void* object : owned)
        delete static_cast<CEngineDrawObjectBase*>(object);
}

void CEngineUndoRedoAction::AddSourceObj(boost::uuids::uuid id, void* object)
{
    m_sourceIds.push_back(id);
    m_sources.push_back(object);
}

void CEngineUndoRedoAction::AddTargetsObj(boost::uuids::uuid id, void* object)
{
    m_targetIds.push_back(id);
    m_targets.push_back(object);
}

void CEngineUndoRedoAction::SetBool(int index, int value)
{
    if (InSlots(m_bools, index))
        m_bools[static_cast<std::size_t>(index)] = value;
}

int CEngineUndoRedoAction::GetBool(int index) const
{
    return InSlots(m_bools, index) ? m_bools[static_cast<std::size_t>(index)] : 0;
}

void CEngineUndoRedoAction::SetInt(int index, int value)
{
    if (InSlots(m_ints, index))
        m_ints[static_cast<std::size_t>(index)] = value;
}

int CEngineUndoRedoAction::GetInt(int index) const
{
    return InSlots(m_ints, index) ? m_ints[static_cast<std::size_t>(index)] : 0;
}

void CEngineUndoRedoAction::SetDouble(int index, double value)
{
    if (InSlots(m_doubles, index))
        m_doubles[static_cast<std::size_t>(index)] = value;
}

double CEngineUndoRedoAction::GetDouble(int index) const
{
    return InSlots(m_doubles, index) ? m_doubles[static_cast<std::size_t>(index)] : 0.0;
}

void CEngineUndoRedoAction::SetColorref(int index, uint32_t value)
{
    if (InSlots(m_colorrefs, index))
        m_colorrefs[static_cast<std::size_t>(index)] = value;
}

uint32_t CEngineUndoRedoAction::GetColorref(int index) const
{
    return InSlots(m_colorrefs, index) ? m_colorrefs[static_cast<std::size_t>(index)] : 0u;
}
