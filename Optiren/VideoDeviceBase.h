#pragma once
// CVideoDeviceBase: the abstract camera device. One producer (the camera's
// callback or the device's worker thread) writes each frame into the frame
// buffer under the device lock held exclusively and then sets the frame event;
// the manager's GrabSource waits on the event and copies the frame under the
// same lock held shared.
//
// Frame buffer form: GetBPP bits per pixel (24: blue, green, red), bottom row
// first, each row padded to a multiple of 4 bytes (GetEffWidth), GetHeight x
// GetEffWidth bytes in all. The order of the virtual operations is part of the
// library's interface and is fixed.

#include "Optiren/OptirenExport.h"
#include "Optiren/OptirenModuleInfo.h"
#include "Optiren/VideoDevicePropertiesBase.h"
#include "Platform/Sync/KyEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class COptirenManagerDummy;

// The row stride of the frame buffer form: (bytes per pixel x width) rounded up
// to a multiple of 4 (bits per pixel / 8 truncates).
constexpr int OptirenRowStride(int width, int bitsPerPixel)
{
    return ((bitsPerPixel / 8) * width + 3) & ~3;
}

class OPTIREN_API CVideoDeviceBase
{
public:
    CVideoDeviceBase();
    CVideoDeviceBase(const CVideoDeviceBase&) = delete;
    CVideoDeviceBase& operator=(const CVideoDeviceBase&) = delete;

    // A family's destructor first calls its own Close(0).
    virtual ~CVideoDeviceBase();
    // Opens the camera chosen by cameraId, or by order when cameraId is null,
    // and starts delivering frames; nonzero on success.
    virtual int Open(int reserved, const wchar_t* cameraId, int order);
    virtual int IsOpened();
    // Stops delivering frames and releases the camera.
    virtual int Close(int reserved);
    virtual std::wstring& GetModuleName();
    virtual int GetWidth();
    virtual void SetWidth(int width);
    virtual int GetEffWidth();
    virtual int GetHeight();
    virtual void SetHeight(int height);
    virtual int GetSnapWidth();
    virtual int GetSnapEffWidth();
    virtual int GetSnapHeight();
    virtual int IsSnapAvailable();
    virtual int GetBPP();
    virtual void SetBPP(int bitsPerPixel);
    // Appends one record per connected camera of the family; never clears.
    virtual int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list);
    virtual int Reserved();
    // Copies GetHeight x GetEffWidth bytes of the current frame; 0 without a
    // destination or a frame.
    virtual int GetFrame(uint8_t* destination);
    virtual int GetSnapFrame(uint8_t* destination);
    virtual int Snap();
    virtual CVideoDevicePropertiesBase* GetProperties();
    // The property archive of that name (the module name when null) in the
    // manager's folder. Both return 1; a failed load calls ResetProperties.
    virtual int SaveProperties(const wchar_t* name);
    virtual int LoadProperties(const wchar_t* name);
    virtual void ResetProperties();
    // Shows the setup of one entry, modally, on the calling (GUI) thread.
    virtual int SetupDevice(uint32_t setupId);
    // Replaces the caller's array with the setup entries, in order.
    virtual int GetPropAvailable(std::vector<__OptirenSetupProp>& entries);
    virtual int GetDeviceType();
    virtual int StartGrab() = 0;
    virtual int StopGrab() = 0;
    virtual std::shared_mutex* GetMutex();
    virtual CKyEvent* GetFrameEvent();
    virtual uint8_t* GetFrameBuffer();
    // Frees the frame buffer and allocates an uninitialised one of that many
    // bytes. The caller holds the device lock exclusively.
    virtual uint8_t* AllocFrameBuffer(int byteCount);
    virtual void SetManager(COptirenManagerDummy* manager);
    virtual COptirenManagerDummy* GetManager();

    // The largest frame buffer, in bytes (sizes travel as int).
    static constexpr size_t kLargestFrame = INT32_MAX;

    // The geometry a frame was copied with.
    struct FrameGeometry
    {
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
    };

    // GetFrame into a destination of known size: under the device lock, copies
    // the frame only when it is exactly destinationSize bytes and reports the
    // geometry it was copied with. 1 copied, 0 no destination or no frame, -1
    // the frame has another size now (the geometry changed since the caller
    // sized its buffer).
    int CopyFrame(uint8_t* destination, size_t destinationSize, FrameGeometry* geometry);

protected:
    // Frees the frame buffer; the caller holds the device lock exclusively.
    void FreeFrameBuffer();
    // Replaces the frame buffer by a zeroed one of the current geometry; false,
    // with no buffer, when that is above kLargestFrame or cannot be had. The
    // caller holds the device lock exclusively.
    bool AllocateZeroedFrameBuffer();
    // Size of one frame of the current geometry, in bytes (0 for a negative
    // geometry).
    size_t FrameSize();

    std::unique_ptr<uint8_t[]> m_pFrameBuffer;
    size_t m_frameBufferSize = 0;
    std::wstring m_strModuleName;
    int m_nDeviceType = 0;
    std::vector<__OptirenSetupProp> m_setupProps;
    CVideoDevicePropertiesBase m_properties;
    // Geometry is written by the producer under the device lock and read by the
    // manager without it, hence atomic.
    std::atomic<int> m_nWidth = 0;
    std::atomic<int> m_nHeight = 0;
    std::atomic<int> m_nBPP = 0;
    std::atomic<int> m_bOpened = 0;
    std::atomic<int> m_bSnapAvailable = 0;
    std::unique_ptr<uint8_t[]> m_pSnapBuffer;
    size_t m_snapBufferSize = 0;
    std::atomic<int> m_nSnapWidth = 0;
    std::atomic<int> m_nSnapHeight = 0;
    CKyEvent m_snapEvent{false, false};
    std::shared_mutex m_mutex;
    CKyEvent m_frameEvent{false, false};
    std::atomic<COptirenManagerDummy*> m_pManager = nullptr;
};
