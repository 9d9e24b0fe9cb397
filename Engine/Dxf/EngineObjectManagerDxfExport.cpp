// CEngineObjectManager::DXFExport: the object manager's drawing written as a
// DXF file. It lives beside the DXF interface, which the draw room below cannot
// include.
#include "Engine/Draw/EngineObjectManager.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Dxf/EngineDxfInterface.h"
#include "Platform/Dxf/KyDxfWriter.h"

#include <memory>
#include <string>
#include <vector>

int CEngineObjectManager::DXFExport(const wchar_t* path)
{
    if (path == nullptr)
        return 0;
    const std::string file = CEngineDxfInterface::FileName(path);
    if (file.empty())
        return 0;
    // A complete object's DXFExport hands over a new CKyDxfEntity (or null);
    // the export owns it. The entities are copies, so the file is written
    // after the lock is released.
    std::vector<std::unique_ptr<CKyDxfEntity>> owned;
    {
        std::lock_guard lock(m_lock);
        for (CEngineDrawObjectBase* object : m_objects) {
            if (object == nullptr || object->GetStatus() != CEngineDrawObjectBase::kStatusComplete)
                continue;
            if (void* entity = object->DXFExport())
                owned.emplace_back(static_cast<CKyDxfEntity*>(entity));
        }
    }
    std::vector<CKyDxfEntity*> entities;
    for (const auto& entity : owned)
        entities.push_back(entity.get());
    CKyDxfWriter writer(file);
    CEngineDxfInterface hooks(this, &writer);
    hooks.m_pEntityList = &entities;
    hooks.m_nImageWidth = GetImgWidth();
    hooks.m_nImageHeight = GetImgHeight();
    return writer.Write(hooks, KyDxfVersion::AC1021, false) ? 1 : 0;
}
