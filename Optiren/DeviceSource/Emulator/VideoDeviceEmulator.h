#pragma once
// CVideoDeviceEmulator: the camera that needs no hardware. It plays the image
// files listed in its settings as a slide show of live frames, each image for
// about one second at about 50 frames a second, every image stretched to one
// geometry: the largest width and height among the files that load (at least
// 1024 x 768 unless the first entry loads).

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceBase.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class OPTIREN_API CVideoDeviceEmulator : public CVideoDeviceBase
{
public:
    static constexpr int kStartWidth = 1024;
    static constexpr int kStartHeight = 768;
    static constexpr int kFramesPerImage = 50;
    static constexpr std::chrono::milliseconds kFramePeriod{20};

    CVideoDeviceEmulator();
    ~CVideoDeviceEmulator() override;

    int Open(int reserved, const wchar_t* cameraId, int order) override;
    int Close(int reserved) override;
    int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list) override;
    // Runs the setup dialog, then restarts the slide show with the new list.
    int SetupDevice(uint32_t setupId) override;
    // Sizes the frame from the listed files, clears it and starts the slide show.
    int StartGrab() override;
    // Stops the slide show and frees the frame buffer.
    int StopGrab() override;

    // The geometry of a list by the rule above.
    static void ComputeGeometry(const std::vector<std::wstring>& images, int& width, int& height);

private:
    void SlideShow(std::stop_token stop, std::vector<std::wstring> images);
    // False when the stop was requested during the sleep.
    bool SleepFramePeriod(const std::stop_token& stop);
    void StopWorker();

    std::jthread m_worker;
    std::mutex m_sleepMutex;
    std::condition_variable_any m_sleep;
};
