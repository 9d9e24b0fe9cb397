/*
 * Runs the history as a vector plus one index: actions up to m_current are done, those after it
 * are undone, and -1 means none is done. Undo and Redo only move that index, while AddAction and
 * RemoveAll destroy actions. ReplaceSourceObjectPointer keeps the stored references current when
 * an object is replaced.
 */
#include "Engine/Draw/EngineUndoRedoManager.h"

namespace {

void ReplaceIn(std::vector<boost::uuids::uuid>& ids, std::vector<void*>& objects, boost::uuids::uuid oldId,
               boost::uuids::uuid newId, void* object)
{
    // The loop does not stop at the first match, so repeated identifiers are all updated.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != oldId)
            continue;
        // The identifier array may be longer than the pointer array.
        if (i < objects.size())
            objects[i] = object;
        ids[i] = newId;
    }
}

} // namespace

CEngineUndoRedoManager::CEngineUndoRedoManager() = default;

CEngineUndoRedoManager::~CEngineUndoRedoManager()
{
    RemoveAll();
}

int CEngineUndoRedoManager::AddAction(CEngineUndoRedoAction* action)
{
    if (action == nullptr)
        return -1;
    // A second unique_ptr to the same action would delete it twice. The check comes before the
    // trimming below, so a refused call leaves the undone actions in place.
    for (const auto& held : m_actions)
        if (held.get() == action)
            return -1;
    // The undone actions, last first.
    while (static_cast<int>(m_actions.size()) > m_current + 1)
        m_actions.pop_back();
    // With three actions and two undone, m_current is 0: indexes 2 and 1 have been dropped, and
    // the new action is stored at 1.
    m_actions.emplace_back(action);
    m_current = static_cast<int>(m_actions.size()) - 1;
    return m_current;
}

CEngineUndoRedoAction* CEngineUndoRedoManager::Undo()
{
    if (m_current < 0)
        return nullptr;
    // The index is read before it is decremented; the history still owns the returned action.
    return m_actions[static_cast<std::size_t>(m_current--)].get();
}

CEngineUndoRedoAction* CEngineUndoRedoManager::Redo()
{
    // An empty history compares -1 with -1 and returns null.
    if (m_current >= GetActionCount() - 1)
        return nullptr;
    return m_actions[static_cast<std::size_t>(++m_current)].get();
}

int CEngineUndoRedoManager::IsAllowUndo() const
{
    return m_current >= 0 ? 1 : 0;
}

int CEngineUndoRedoManager::IsAllowRedo() const
{
    return m_current < GetActionCount() - 1 ? 1 : 0;
}

int CEngineUndoRedoManager::GetActionCount() const
{
    return static_cast<int>(m_actions.size());
}

CEngineUndoRedoAction* CEngineUndoRedoManager::GetCurrentAction() const
{
    return nullptr;
}

void CEngineUndoRedoManager::RemoveAll()
{
    while (!m_actions.empty())
        m_actions.pop_back();
    m_current = -1;
}

void CEngineUndoRedoManager::ReplaceSourceObjectPointer(boost::uuids::uuid oldId, boost::uuids::uuid newId,
                                                        void* object)
{
    for (const auto& action : m_actions) {
        switch (action->GetMethod()) {
        case CEngineUndoRedoAction::kMethodOwnsCopy:
            if (action->GetMeasureObjId() == oldId) {
                action->SetTarget(object);
                action->SetMeasureObjId(newId);
            }
            break;
        case CEngineUndoRedoAction::kMethodOwnsTargetWithLists:
            ReplaceIn(*action->GetArrTargetsUUID(), *action->GetArrTargets(), oldId, newId, object);
            ReplaceIn(*action->GetArrSourcesUUID(), *action->GetArrSources(), oldId, newId, object);
            break;
        // Method 4 owns its targets, so they are left alone: swapping a pointer there would leak
        // the old object and delete the new one with the action.
        case CEngineUndoRedoAction::kMethodOwnsTargets:
        case CEngineUndoRedoAction::kMethodSources:
            ReplaceIn(*action->GetArrSourcesUUID(), *action->GetArrSources(), oldId, newId, object);
            break;
        default:
            break;
        }
    }
}
