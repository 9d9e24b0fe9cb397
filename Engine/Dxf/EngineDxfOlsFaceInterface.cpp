#include "Engine/Dxf/EngineDxfOlsFaceInterface.h"

#include "Engine/Dxf/EngineDxfOlsFaceInterfaceReal.h"
#include "Platform/Text/KyText.h"

namespace {

// The 8-bit file name; empty (so that nothing can be written) for a path that
// is no valid text.
std::string FileNameOf(const std::wstring& path)
{
    try {
        return KyText::ToUtf8(path);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

CEngineDxfOlsFaceInterface::CEngineDxfOlsFaceInterface(const std::wstring& path)
    : m_pReal(std::make_unique<CEngineDxfOlsFaceInterfaceReal>(FileNameOf(path)))
{
}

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
