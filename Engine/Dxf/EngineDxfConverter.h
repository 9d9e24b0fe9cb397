#pragma once
// CEngineDxfConverter: reads a DXF drawing into measurement objects laid over
// the picture it is meant for. Points, lines, rays and construction lines,
// circles, arcs, whole ellipses and polylines become the measurement objects
// of their shape (closed polylines polygons), y flipped and, with an active
// calibration, taken as millimetres and turned into pixels of the picture's
// size; every other entity, every block and every table is passed over
// (CEngineDxfInterface says how each entity becomes points).

#include "Engine/Foundation/EngineExport.h"

#include <string>
#include <vector>

class CEngineDrawObjectBase;
class CEngineObjectManager;

class ENGINE_API CEngineDxfConverter
{
public:
    // The manager becomes the parent of every object read; it is not owned.
    explicit CEngineDxfConverter(CEngineObjectManager* objectManager);
    CEngineDxfConverter(const CEngineDxfConverter&) = default;
    CEngineDxfConverter& operator=(const CEngineDxfConverter&) = default;
    virtual ~CEngineDxfConverter();

    // Appends the objects of the drawing at path to output, which is not
    // cleared first; the caller owns them (they are not added to the manager).
    // 1 when the whole drawing was read; 0 when it could not be opened or is
    // not a well-formed drawing (see CKyDxfReader), and output is then as it
    // was. Width and height are the picture's size, which selects the scale.
    int Read(const std::wstring& path, std::vector<CEngineDrawObjectBase*>* output, int width, int height);

private:
    CEngineObjectManager* m_pObjectManager = nullptr;
};
