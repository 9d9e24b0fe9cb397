/*
 * Forwards faces and save requests to an implementation object that it alone owns, which keeps the
 * DXF writer out of the public header.
 */
#include "Engine/Dxf/EngineDxfOlsFaceInterface.h"

#include "Engine/Dxf/EngineDxfInterface.h"
#include "Engine/Dxf/EngineDxfOlsFaceInterfaceReal.h"

CEngineDxfOlsFaceInterface::CEngineDxfOlsFaceInterface(const std::wstring& path)
    : m_pReal(std::make_unique<CEngineDxfOlsFaceInterfaceReal>(CEngineDxfInterface::FileName(path)))
{
}

// Moves and destructor are defaulted here because unique_ptr needs the complete type to delete it.
// A moved-from object holds null: AddData then ignores the face and Save returns 0.
CEngineDxfOlsFaceInterface::CEngineDxfOlsFaceInterface(CEngineDxfOlsFaceInterface&&) noexcept = default;
CEngineDxfOlsFaceInterface& CEngineDxfOlsFaceInterface::operator=(CEngineDxfOlsFaceInterface&&) noexcept = default;
CEngineDxfOlsFaceInterface::~CEngineDxfOlsFaceInterface() = default;

void CEngineDxfOlsFaceInterface::AddData(CKyPoint3D first, CKyPoint3D second, CKyPoint3D third, CKyPoint3D fourth)
{
    if (m_pReal)
        m_pReal->AddFace(first, second, third, fourth);
}

int CEngineDxfOlsFaceInterface::Save()
{
    return m_pReal && m_pReal->Save() ? 1 : 0;
}
