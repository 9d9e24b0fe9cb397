#pragma once
// CEngineCalibrationNode: one calibrated magnification: its name, how many
// micrometres one pixel covers along X and Y, and the size of the image it was
// calibrated on. A plain value.

#include "Engine/Foundation/EngineExport.h"

#include <string>

namespace boost::serialization {
class access;
}

class ENGINE_API CEngineCalibrationNode
{
public:
    CEngineCalibrationNode() = default;
    CEngineCalibrationNode(const CEngineCalibrationNode&) = default;
    CEngineCalibrationNode& operator=(const CEngineCalibrationNode&) = default;
    virtual ~CEngineCalibrationNode();

    std::wstring GetMagnification() const { return m_magnification; }
    void SetMagnification(const std::wstring& name) { m_magnification = name; }
    void SetMagnification(const wchar_t* name) { m_magnification = name ? name : L""; }
    double GetUPPX() const { return m_uppX; }
    void SetUPPX(double value) { m_uppX = value; }
    double GetUPPY() const { return m_uppY; }
    void SetUPPY(double value) { m_uppY = value; }
    int GetImgWidth() const { return m_imgWidth; }
    void SetImgWidth(int value) { m_imgWidth = value; }
    int GetImgHeight() const { return m_imgHeight; }
    void SetImgHeight(int value) { m_imgHeight = value; }

    // Micrometres per pixel for an image of that size: the calibration scaled to
    // the new size when both dimensions differ from the calibrated ones (and all
    // four are positive), else the mean of UPPX and UPPY.
    double GetUPP(int width, int height) const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::wstring m_magnification;
    double m_uppX = 0.0;
    double m_uppY = 0.0;
    int m_imgWidth = 0;
    int m_imgHeight = 0;
};
