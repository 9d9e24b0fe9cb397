#pragma once
// CEngineDxfOlsFaceInterfaceReal: the DXF side of the face writer. It owns the
// writer on the file and the faces (solid entities) collected so far, and
// writes exactly those faces when the writer asks for the entities.

#include "Engine/Foundation/KyPoint3D.h"
#include "Platform/Dxf/KyDxfInterface.h"
#include "Platform/Dxf/KyDxfWriter.h"

#include <memory>
#include <string>
#include <vector>

class CEngineDxfOlsFaceInterfaceReal : public CKyDxfInterface
{
public:
    // fileName is UTF-8.
    explicit CEngineDxfOlsFaceInterfaceReal(std::string fileName);
    CEngineDxfOlsFaceInterfaceReal(const CEngineDxfOlsFaceInterfaceReal&) = delete;
    CEngineDxfOlsFaceInterfaceReal& operator=(const CEngineDxfOlsFaceInterfaceReal&) = delete;
    ~CEngineDxfOlsFaceInterfaceReal() override;

    void AddFace(const CKyPoint3D& first, const CKyPoint3D& second, const CKyPoint3D& third,
                 const CKyPoint3D& fourth);
    // Binary DXF of version AC1024; false when the file could not be written.
    bool Save();
    const std::string& GetLastError() const { return m_writer.GetLastError(); }

    void WriteEntities() override;

private:
    CKyDxfWriter m_writer;
    std::vector<std::unique_ptr<CKyDxfSolid>> m_faces;
};
