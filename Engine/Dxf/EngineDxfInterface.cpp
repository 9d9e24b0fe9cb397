#include "Engine/Dxf/EngineDxfInterface.h"

#include "Platform/Dxf/KyDxfWriter.h"

CEngineDxfInterface::CEngineDxfInterface(CEngineObjectManager* objectManager,
                                         std::vector<CEngineDrawObjectBase*>* output)
    : m_pObjectManager(objectManager), m_pOutputArray(output)
{
}

CEngineDxfInterface::CEngineDxfInterface(CEngineObjectManager* objectManager, CKyDxfWriter* writer)
    : m_pObjectManager(objectManager), m_pWriter(writer)
{
}

CEngineDxfInterface::~CEngineDxfInterface() = default;

void CEngineDxfInterface::WriteDimStyles()
{
    if (!m_pWriter)
        return;
    CKyDxfDimStyle style;
    style.name = "Standard";
    style.dimasz = 2.5;
    style.dimexo = 0.625;
    style.dimexe = 1.25;
    style.dimtxt = 2.5;
    style.dimgap = 0.625;
    m_pWriter->WriteDimStyle(style);
}

void CEngineDxfInterface::WriteEntities()
{
    if (!m_pWriter || !m_pEntityList)
        return;
    CKyDxfWriter& writer = *m_pWriter;
    for (const CKyDxfEntity* entity : *m_pEntityList) {
        if (!entity)
            continue;
        switch (entity->GetEntityType()) {
        case KY_DXF_POINT:
            writer.WritePoint(static_cast<const CKyDxfPoint&>(*entity));
            break;
        case KY_DXF_LINE:
            writer.WriteLine(static_cast<const CKyDxfLine&>(*entity));
            break;
        case KY_DXF_CIRCLE:
            writer.WriteCircle(static_cast<const CKyDxfCircle&>(*entity));
            break;
        case KY_DXF_ARC:
            writer.WriteArc(static_cast<const CKyDxfArc&>(*entity));
            break;
        case KY_DXF_ELLIPSE:
            writer.WriteEllipse(static_cast<const CKyDxfEllipse&>(*entity));
            break;
        case KY_DXF_LWPOLYLINE:
            writer.WriteLwPolyline(static_cast<const CKyDxfLwPolyline&>(*entity));
            break;
        case KY_DXF_POLYLINE:
            writer.WritePolyline(static_cast<const CKyDxfPolyline&>(*entity));
            break;
        default:
            break;
        }
    }
}
