/*
 * Gives each recorded object a random text ID when built and ties it to a live draw object by
 * pointer. Since equality needs both to match, two freshly made entries differ even while neither
 * holds an object.
 */
#include "Engine/Macro/EngineMeasureMacroStepMatchObject.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

CEngineMeasureMacroStepMatchObject::CEngineMeasureMacroStepMatchObject()
{
    CreateID();
}

CEngineMeasureMacroStepMatchObject::~CEngineMeasureMacroStepMatchObject() = default;

bool CEngineMeasureMacroStepMatchObject::operator==(const CEngineMeasureMacroStepMatchObject& other) const
{
    return m_id == other.m_id && m_object == other.m_object;
}

void CEngineMeasureMacroStepMatchObject::CreateID()
{
    m_id = NewUuidText();
}

void CEngineMeasureMacroStepMatchObject::SetObjectPtr(CEngineDrawObjectBase* object)
{
    m_object = object;
    if (object)
        m_objectId = object->GetUUID();
}

std::wstring CEngineMeasureMacroStepMatchObject::NewUuidText()
{
    // The adapter only borrows the engine, so successive calls advance one sequence instead of
    // each starting afresh.
    boost::uuids::basic_random_generator<std::mt19937> generator(
        EngineApplicationManager()->GetRandomEngineMT19937());
    return boost::uuids::to_wstring(generator());
}
