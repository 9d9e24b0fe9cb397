#pragma once
// CEngineInputCalibrationAngleBase: the two tools that detect one circular
// mark twice, once in the left half of the picture (side 0) and once in the
// right half (side 1), with the stage moved in between: the camera-angle tool
// (304) and the circle tool with angle (305). Each detection keeps the largest
// disc inside the picture among the Hough circles of its half (the halves
// overlap by 5 px), refined to the sub-pixel edge, with the stage position
// held when its frame was copied. Once both sides exist the tool computes its
// results. Callback codes: 2 a busy tick, 3 a detection starts (the owner
// copies its frame in with CopyImage), 4 it has ended.

#include "Engine/Input/EngineInputCalibrationAutoBase.h"

#include <vector>

struct ENGINE_API CalibrationMark
{
    CKyPoint3D centre{0, 0, 0};
    double radius = 0.0;
    CKyPoint3D stage{0, 0, 0};
};

class ENGINE_API CEngineInputCalibrationAngleBase : public CEngineInputCalibrationAutoBase
{
public:
    static constexpr double kNoAngle = -99999999.0;
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    ~CEngineInputCalibrationAngleBase() override;

    // The stage position text, both marks, the line between them, the busy
    // indicator.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;

    // Side 0 the left mark, 1 the right one; nothing while running.
    void RunTransfer(int side);
    // The stage position and its unit code (2 mm by default); any thread.
    void SetCounterDRO(double x, double y, double z, int unit);
    // Degrees, kNoAngle when there is none.
    double GetAngle() const { return m_angle; }
    bool IsFound(int side) const { return side == kLeft ? m_leftFound != 0 : m_rightFound != 0; }
    CalibrationMark GetMark(int side) const { return side == kLeft ? m_left : m_right; }

    // The circle of the side's half whose disc covers the most pixels inside
    // the picture (the first on equal counts); false when the half has none.
    static bool LargestOfSide(const std::vector<CalibrationDetection::Circle>& circles, int side, int width,
                              int height, CalibrationDetection::Circle& chosen);
    // The camera angle in degrees in [0, 360] from the stage positions and
    // the circle centres of the left and right marks.
    static double CameraAngle(const CalibrationMark& left, const CalibrationMark& right);

protected:
    explicit CEngineInputCalibrationAngleBase(int type);
    // Both marks exist: the tool's results. Stage moves shorter than 1e-8 and
    // centres nearer than 1 px are refused with message 8099 and kNoAngle.
    virtual void Compute();
    // false (with the message and kNoAngle) for a refused pair.
    bool AcceptPair();
    int StageUnit() const;

    double m_angle = kNoAngle;
    CalibrationMark m_left;
    CalibrationMark m_right;

private:
    int m_leftFound = 0;
    int m_rightFound = 0;
    mutable std::mutex m_stageLock;
    CKyPoint3D m_stage{0, 0, 0};
    int m_unit = 2;
};
