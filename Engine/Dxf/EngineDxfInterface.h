#pragma once
// CEngineDxfInterface: the engine's side of the DXF layer for one read or one
// write, made on the caller's stack. For a write it carries the entities of a
// view's objects and writes them, in list order, when the writer asks for the
// entities; its dimension styles are the single style "Standard". Points,
// lines, circles, arcs, ellipses and both kinds of polyline are written; an
// entity of any other kind is left out. For a read it carries the array that
// receives the objects made from the drawing.

#include "Engine/Foundation/EngineExport.h"
#include "Platform/Dxf/KyDxfInterface.h"

#include <vector>

class CEngineDrawObjectBase;
class CEngineObjectManager;
class CKyDxfWriter;

class ENGINE_API CEngineDxfInterface : public CKyDxfInterface
{
public:
    // Reading: objects are appended to output.
    CEngineDxfInterface(CEngineObjectManager* objectManager, std::vector<CEngineDrawObjectBase*>* output);
    // Writing through the writer, which the caller owns.
    CEngineDxfInterface(CEngineObjectManager* objectManager, CKyDxfWriter* writer);
    ~CEngineDxfInterface() override;

    void WriteDimStyles() override;
    void WriteEntities() override;

    // Fields the caller sets; none is owned.
    CEngineObjectManager* m_pObjectManager = nullptr;
    std::vector<CEngineDrawObjectBase*>* m_pOutputArray = nullptr;
    std::vector<CKyDxfEntity*>* m_pEntityList = nullptr;
    CKyDxfWriter* m_pWriter = nullptr;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
};
