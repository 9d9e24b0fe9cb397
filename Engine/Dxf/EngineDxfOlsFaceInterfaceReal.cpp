/*
 * Stores faces as DXF solids and acts as the callback object of its own writer: Save hands over
 * this object, and the writer calls back into WriteEntities. The faces are kept afterwards.
 */
#include "Engine/Dxf/EngineDxfOlsFaceInterfaceReal.h"

namespace {

KyDxfCoord ToCoord(const CKyPoint3D& point)
{
    return {point.x, point.y, point.z};
}

} // namespace

CEngineDxfOlsFaceInterfaceReal::CEngineDxfOlsFaceInterfaceReal(std::string fileName) : m_writer(std::move(fileName))
{
}

CEngineDxfOlsFaceInterfaceReal::~CEngineDxfOlsFaceInterfaceReal() = default;

void CEngineDxfOlsFaceInterfaceReal::AddFace(const CKyPoint3D& first, const CKyPoint3D& second,
                                             const CKyPoint3D& third, const CKyPoint3D& fourth)
{
    // Corners are not reordered. A DXF solid is outlined first, second, fourth, third, so the
    // caller's order decides whether the face is a plain quadrilateral or crosses itself.
    auto face = std::make_unique<CKyDxfSolid>();
    face->basePoint = ToCoord(first);
    face->secPoint = ToCoord(second);
    face->thirdPoint = ToCoord(third);
    face->fourPoint = ToCoord(fourth);
    m_faces.push_back(std::move(face));
}

bool CEngineDxfOlsFaceInterfaceReal::Save()
{
    return m_writer.Write(*this, KyDxfVersion::AC1024, true);
}

void CEngineDxfOlsFaceInterfaceReal::WriteEntities()
{
    for (const auto& face : m_faces)
        m_writer.WriteSolid(*face);
}
