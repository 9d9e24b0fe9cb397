/*
 * Stores one calibrated magnification and reduces its two per-axis scales to a single
 * micrometres-per-pixel value for an image of a given size.
 */
#include "Engine/Calibration/EngineCalibrationNode.h"

#include "Engine/Calibration/EngineCalibrationArchive.h"

CEngineCalibrationNode::~CEngineCalibrationNode() = default;

double CEngineCalibrationNode::GetUPP(int width, int height) const
{
    // Calibrated on 2000x1000 at 0.5 for both axes and asked for 1000x500, this gives (1.0 + 1.0)
    // / 2 = 1.0; halving the width alone leaves 0.5.
    if (width > 0 && height > 0 && m_imgWidth > 0 && m_imgHeight > 0 && width != m_imgWidth &&
        height != m_imgHeight)
        return (m_uppY * m_imgHeight / height + m_uppX * m_imgWidth / width) / 2.0;
    return (m_uppX + m_uppY) / 2.0;
}

template <class Archive>
void CEngineCalibrationNode::serialize(Archive& ar, const unsigned int /*version*/)
{
    KyArchive::SerializeString(ar, m_magnification);
    ar & m_uppX & m_uppY & m_imgWidth & m_imgHeight;
}

KY_CALIBRATION_ARCHIVE_INSTANCES(CEngineCalibrationNode)
