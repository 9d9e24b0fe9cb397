#pragma once
// CEngineMeasureMacroStepMatchObject: one object that a macro step made, so
// that later steps can name it as a source. Its ID (a uuid text) names the
// object from one run to the next; the object's own uuid and the pointer hold
// only while the program runs and are never stored.

#include "Engine/Foundation/EngineExport.h"

#include <boost/serialization/access.hpp>
#include <boost/uuid/uuid.hpp>

#include <string>

class CEngineDrawObjectBase;

class ENGINE_API CEngineMeasureMacroStepMatchObject
{
public:
    // A new random ID, a zero object ID and no object.
    CEngineMeasureMacroStepMatchObject();
    CEngineMeasureMacroStepMatchObject(const CEngineMeasureMacroStepMatchObject&) = default;
    CEngineMeasureMacroStepMatchObject& operator=(const CEngineMeasureMacroStepMatchObject&) = default;
    virtual ~CEngineMeasureMacroStepMatchObject();

    // Same ID (case-sensitive) and same object; the object ID takes no part.
    bool operator==(const CEngineMeasureMacroStepMatchObject& other) const;
    bool operator!=(const CEngineMeasureMacroStepMatchObject& other) const { return !(*this == other); }

    void CreateID();
    std::wstring GetID() const { return m_id; }
    void SetID(const std::wstring& id) { m_id = id; }
    boost::uuids::uuid GetObjectID() const { return m_objectId; }
    void SetObjectID(const boost::uuids::uuid& id) { m_objectId = id; }
    CEngineDrawObjectBase* GetObjectPtr() const { return m_object; }
    // Also takes the object's uuid as the object ID; none keeps the object ID.
    void SetObjectPtr(CEngineDrawObjectBase* object);

    // A new version 4 uuid in its lower-case 8-4-4-4-12 text form, from the
    // calling thread's generator.
    static std::wstring NewUuidText();

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::wstring m_id;
    boost::uuids::uuid m_objectId{};
    CEngineDrawObjectBase* m_object = nullptr;
};
