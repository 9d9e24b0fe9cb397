#pragma once
// CEngineImageProcessHoughCircles: finds the circles of a picture with
// OpenCV's gradient Hough transform after a 9 x 9 Gaussian blur, and keeps
// their centres and radii until the next detection.
//
// Centres are picture points: y counted from the top row of the picture.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <vector>

class CKyImage;

class ENGINE_API CEngineImageProcessHoughCircles
{
public:
    CEngineImageProcessHoughCircles();
    virtual ~CEngineImageProcessHoughCircles();

    // Replaces the centres and radii by those of the picture's circles of radius
    // 20 or more (none for a null or empty picture). Pictures of other depths
    // than 8 bits are searched on their grey copy.
    void HoughCircles(CKyImage* image);

    // One centre per circle, z = 0.
    CKyPoint3DArray* GetCenters();
    // One radius per circle, in the order of the centres.
    std::vector<double>* GetRaidus();

private:
    CKyPoint3DArray m_centers;
    std::vector<double> m_radius;
};
