#include "Engine/Program/EngineProgramBaseGroupNode.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

CEngineProgramBaseGroupNode::CEngineProgramBaseGroupNode()
    : m_UID(NewUID())
{
}

CEngineProgramBaseGroupNode::CEngineProgramBaseGroupNode(const std::wstring& name, const std::wstring& description,
                                                         uint32_t color, double lower, double upper)
    : m_UID(NewUID()), m_Name(name), m_Description(description), m_Color(color), m_Lower(lower), m_Upper(upper)
{
}

CEngineProgramBaseGroupNode::~CEngineProgramBaseGroupNode() = default;

void CEngineProgramBaseGroupNode::CreateUID()
{
    m_UID = NewUID();
}

int CEngineProgramBaseGroupNode::operator==(const CEngineProgramBaseGroupNode& other) const
{
    return m_UID == other.m_UID && m_Name == other.m_Name && m_Description == other.m_Description &&
                   m_Color == other.m_Color && m_Lower == other.m_Lower && m_Upper == other.m_Upper
               ? 1
               : 0;
}

std::wstring CEngineProgramBaseGroupNode::NewUID()
{
    boost::uuids::random_generator_mt19937 generator;
    return boost::uuids::to_wstring(generator());
}
