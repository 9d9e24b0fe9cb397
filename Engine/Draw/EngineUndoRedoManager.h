#pragma once
// CEngineUndoRedoManager: a linear history of edits with a current position,
// for one host's user-interface thread (no lock). The history performs no edit:
// Undo and Redo hand the action back to the host, which owns the meaning of it.
// The manager owns every action added to it and destroys an action (with the
// objects the action owns) when the history drops it.

#include "Engine/Draw/EngineUndoRedoAction.h"
#include "Engine/Foundation/EngineExport.h"

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <vector>

class ENGINE_API CEngineUndoRedoManager
{
public:
    CEngineUndoRedoManager();
    CEngineUndoRedoManager(const CEngineUndoRedoManager&) = delete;
    CEngineUndoRedoManager& operator=(const CEngineUndoRedoManager&) = delete;
    virtual ~CEngineUndoRedoManager();

    // Drops the actions that were undone, appends the action, makes it current
    // and returns its index. A null action, or one already in the history,
    // is not taken: -1.
    int AddAction(CEngineUndoRedoAction* action);
    // The current action, which then becomes the one before it; null when
    // nothing can be undone.
    CEngineUndoRedoAction* Undo();
    // The action after the current one, which becomes current; null when
    // nothing can be redone.
    CEngineUndoRedoAction* Redo();
    int IsAllowUndo() const;
    int IsAllowRedo() const;
    int GetActionCount() const;
    // Always null.
    CEngineUndoRedoAction* GetCurrentAction() const;
    // Destroys every action; nothing can be undone then.
    void RemoveAll();
    // Makes every action, done or undone, that refers to the object of oldId
    // refer to object and newId instead: method 2 its target, method 3 its
    // targets and then its sources, methods 4 and 5 their sources.
    void ReplaceSourceObjectPointer(boost::uuids::uuid oldId, boost::uuids::uuid newId, void* object);

private:
    std::vector<std::unique_ptr<CEngineUndoRedoAction>> m_actions;
    int m_current = -1;
};
