#pragma once
// DrawnArea: what the box and width-lines tools share besides their handles:
// the automatic-detection result a host records on the tool, and the separate
// rectangle the user draws by dragging away from every handle, which GetAOI
// reports in frame pixels and which stays drawn until the next such drag.

#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Foundation/KyRect.h"

#include <string>

class CEngineInputObjectBase;
class QPainter;

struct DrawnArea
{
    // String ids of the detection captions.
    static constexpr int kDetectedCaption = 8225;
    static constexpr int kNotDetectedCaption = 8226;

    // Auto detected 1, the caption of the outcome (8225 found, 8226 not) from
    // the engine's language library, a copy of the points.
    void SetAutoDetect(int found, const CKyPoint3DArray& points);
    // A press away from the handles: the drawn rectangle restarts at p.
    void StartDrawing(const CKyPoint3D& p);
    // The drawn rectangle of the tool in frame pixels: without a parent
    // manager (0, 0, 0, 0); in a live-video view moved by half the image
    // size; clamped to the image.
    CKyRect AreaOfInterest(const CEngineInputObjectBase& tool) const;
    // The drawn rectangle outlined in red, when its corners differ in x and y.
    void Draw(QPainter& painter, double zoom, const CKyPoint3D& origin) const;

    int autoDetected = 0;
    std::wstring caption;
    CKyPoint3DArray detectedPoints;
    CKyPoint3D drawnStart;
    CKyPoint3D drawnEnd;
    int drawing = 0;
};
