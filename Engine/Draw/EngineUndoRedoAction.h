#pragma once
// CEngineUndoRedoAction: one edit of drawable or measurement objects, kept by
// the undo and redo history for its host, which reverses or repeats the edit
// from what the action holds: a method, the host's command code, a text, the
// objects concerned with their identifiers, and a few free value slots.
//
// The method decides what the action owns, and so destroys with itself:
// 1 and 3 the target, 2 the copy object, 4 every target of the targets array;
// 0, 5 and any other method nothing. The objects are untyped pointers at the
// interface; those the action owns must be drawable objects (pointers to
// CEngineDrawObjectBase, or to a class whose first base it is), destroyed
// through their virtual destructor. An object held twice is destroyed once.

#include "Engine/Foundation/EngineExport.h"

#include <boost/uuid/uuid.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ENGINE_API CEngineUndoRedoAction
{
public:
    // Methods with owned objects.
    static constexpr int kMethodOwnsTarget = 1;
    static constexpr int kMethodOwnsCopy = 2;
    static constexpr int kMethodOwnsTargetWithLists = 3;
    static constexpr int kMethodOwnsTargets = 4;
    static constexpr int kMethodSources = 5;
    // Number of free value slots of each kind.
    static constexpr int kBoolSlots = 1;
    static constexpr int kIntSlots = 4;
    static constexpr int kDoubleSlots = 3;
    static constexpr int kColorrefSlots = 2;

    // Method 0, command -1, nothing held, every slot and the identifier zero.
    CEngineUndoRedoAction();
    CEngineUndoRedoAction(const CEngineUndoRedoAction&) = delete;
    CEngineUndoRedoAction& operator=(const CEngineUndoRedoAction&) = delete;
    virtual ~CEngineUndoRedoAction();

    void SetMethod(int method) { m_method = method; }
    int GetMethod() const { return m_method; }
    void SetCommand(int command) { m_command = command; }
    int GetCommand() const { return m_command; }
    void SetDescription(const std::wstring& description) { m_description = description; }
    std::wstring GetDescription() const { return m_description; }

    void SetTarget(void* target) { m_target = target; }
    void* GetTarget() const { return m_target; }
    void SetMeasureObjId(boost::uuids::uuid id) { m_measureObjId = id; }
    boost::uuids::uuid GetMeasureObjId() const { return m_measureObjId; }
    void SetAllocCopyObject(void* copy) { m_copyObject = copy; }
    void* GetAllocCopyObject() const { return m_copyObject; }

    // Appends the identifier, then the pointer.
    void AddSourceObj(boost::uuids::uuid id, void* object);
    void AddTargetsObj(boost::uuids::uuid id, void* object);
    // The arrays themselves; the caller may read and change them.
    std::vector<void*>* GetArrSources() { return &m_sources; }
    std::vector<boost::uuids::uuid>* GetArrSourcesUUID() { return &m_sourceIds; }
    std::vector<void*>* GetArrTargets() { return &m_targets; }
    std::vector<boost::uuids::uuid>* GetArrTargetsUUID() { return &m_targetIds; }

    // Value slots; an index outside a slot kind's range stores nothing and reads 0.
    void SetBool(int index, int value);
    int GetBool(int index) const;
    void SetInt(int index, int value);
    int GetInt(int index) const;
    void SetDouble(int index, double value);
    double GetDouble(int index) const;
    void SetColorref(int index, uint32_t value);
    uint32_t GetColorref(int index) const;

private:
    int m_method = 0;
    int m_command = -1;
    std::wstring m_description;
    void* m_target = nullptr;
    boost::uuids::uuid m_measureObjId{};
    void* m_copyObject = nullptr;
    std::vector<void*> m_sources;
    std::vector<boost::uuids::uuid> m_sourceIds;
    std::vector<void*> m_targets;
    std::vector<boost::uuids::uuid> m_targetIds;
    std::array<int, kBoolSlots> m_bools{};
    std::array<int, kIntSlots> m_ints{};
    std::array<double, kDoubleSlots> m_doubles{};
    std::array<uint32_t, kColorrefSlots> m_colorrefs{};
};
