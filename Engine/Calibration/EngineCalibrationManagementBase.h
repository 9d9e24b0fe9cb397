#pragma once
// CEngineCalibrationManagementBase: the base of the two calibration management
// dialogs, through which the calibration store tells them apart and hands them
// the host's live frames and stage readings while one of them runs.

#include "Engine/Foundation/EngineExport.h"

#include <cstddef>
#include <cstdint>

class ENGINE_API CEngineCalibrationManagementBase
{
public:
    static constexpr int kNone = 0;
    static constexpr int kCalibrationDialog = 1;
    static constexpr int kCameraAngleDialog = 2;

    CEngineCalibrationManagementBase() = default;
    CEngineCalibrationManagementBase(const CEngineCalibrationManagementBase&) = default;
    CEngineCalibrationManagementBase& operator=(const CEngineCalibrationManagementBase&) = default;
    virtual ~CEngineCalibrationManagementBase() = default;

    virtual int GetManagementDialogType() const { return m_managementDialogType; }
    virtual void SetManagementDialogType(int type) { m_managementDialogType = type; }

    // A live frame (bottom-up rows) and a stage reading for the running dialog.
    // They arrive on the host's frame and counter threads and must not wait for
    // the GUI thread.
    virtual void SetLiveImage(const uint8_t* /*bits*/, int /*width*/, int /*height*/, int /*bitsPerPixel*/,
                              std::size_t /*byteCount*/)
    {
    }
    virtual void SetCounterDRO(double /*x*/, double /*y*/, double /*z*/, int /*unit*/) {}

private:
    int m_managementDialogType = kNone;
};
