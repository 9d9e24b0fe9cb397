#pragma once
// CEngineDxfOlsFaceInterface: collects filled four-corner faces and writes
// them, with their corners as given, to a binary DXF drawing (version
// AC1024). Every Save writes all faces added so far; the file is touched only
// by Save. The object owns its DXF side: it can be moved, not copied.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <memory>
#include <string>

class CEngineDxfOlsFaceInterfaceReal;

class ENGINE_API CEngineDxfOlsFaceInterface
{
public:
    explicit CEngineDxfOlsFaceInterface(const std::wstring& path);
    CEngineDxfOlsFaceInterface(const CEngineDxfOlsFaceInterface&) = delete;
    CEngineDxfOlsFaceInterface& operator=(const CEngineDxfOlsFaceInterface&) = delete;
    CEngineDxfOlsFaceInterface(CEngineDxfOlsFaceInterface&&) noexcept;
    CEngineDxfOlsFaceInterface& operator=(CEngineDxfOlsFaceInterface&&) noexcept;
    virtual ~CEngineDxfOlsFaceInterface();

    // One face: first, second, third and fourth corner.
    void AddData(CKyPoint3D first, CKyPoint3D second, CKyPoint3D third, CKyPoint3D fourth);
    // 1 when the drawing was written, 0 when it could not be (the file is
    // then as it was before).
    int Save();

private:
    std::unique_ptr<CEngineDxfOlsFaceInterfaceReal> m_pReal;
};
