/*
 * Runs one detection at a time: code 3 goes out, a worker computes on its own data, and a closing
 * step on the GUI thread publishes what it found. The derived tool chains BeginTransfer,
 * CopyOfWorkingImage and Launch in that order, and EndTransfer then follows by itself. The running
 * flag gates starts, ticks and the busy drawing, while the image lock guards only the working
 * image.
 */
#include "Engine/Input/EngineInputCalibrationAutoBase.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>

namespace {
constexpr int kNoStageMoveText = 8099;
} // namespace

CEngineInputCalibrationAutoBase::CEngineInputCalibrationAutoBase(int type)
{
    m_type = type;
    m_busy.SetText(L"DETECTING");
    // The tick comes on the indicator's thread; the code goes out on the GUI thread.
    m_busy.SetCallBackInvalidate([this](int) {
        // A tick already queued can arrive after the detection has ended, so the flag is tested
        // again on delivery and a late tick sends no code 2.
        m_worker.Post([this] {
            if (IsRunning())
                OnCallBackInvalidate(0);
        });
    });
}

CEngineInputCalibrationAutoBase::~CEngineInputCalibrationAutoBase()
{
    // The worker closes before the indicator stops, and the callback goes last, because both the
    // ticks and the closing step use this object.
    m_worker.Close();
    m_busy.Stop();
    m_busy.SetCallBackInvalidate({});
}

void CEngineInputCalibrationAutoBase::CopyImage(CKyImage& image)
{
    std::lock_guard<std::mutex> lock(m_imageLock);
    m_image.Copy(image, 1, 1, 1);
}

void CEngineInputCalibrationAutoBase::OnCallBackInvalidate(int)
{
    CallInputDataUpdate(kCodeChanged);
}

bool CEngineInputCalibrationAutoBase::BeginTransfer()
{
    if (m_running.load() != 0)
        return false;
    // The flag is still clear and the image lock is free here, so the owner's handler can call
    // CopyImage without blocking on itself.
    CallInputDataUpdate(kCodeStarting);
    m_running.store(1);
    return true;
}

std::shared_ptr<CKyImage> CEngineInputCalibrationAutoBase::CopyOfWorkingImage()
{
    auto copy = std::make_shared<CKyImage>();
    std::lock_guard<std::mutex> lock(m_imageLock);
    // With no picture loaded yet the copy stays empty, but the pointer returned is never null.
    if (m_image.GetWidth() > 0 && m_image.GetHeight() > 0)
        copy->Copy(m_image, 1, 0, 0);
    return copy;
}

void CEngineInputCalibrationAutoBase::Launch(std::function<std::function<void()>()> work)
{
    m_busy.Run();
    m_worker.Start([this, work = std::move(work)]() -> std::function<void()> {
        std::function<void()> publish;
        try {
            publish = work();
        } catch (...) {
            // An empty step stands for "nothing found", so a throw ends the same way as a search
            // without a result.
            publish = {};
        }
        // Runs on the GUI thread, and only while the tool lives.
        return [this, publish] { EndTransfer(publish); };
    });
}

void CEngineInputCalibrationAutoBase::EndTransfer(const std::function<void()>& publish)
{
    m_busy.Stop();
    m_lastFound = static_cast<bool>(publish);
    if (publish)
        publish();
    // Cleared after the results are stored and before code 4, so a handler of code 4 reads
    // finished results and can start the next detection at once.
    m_running.store(0);
    CallInputDataUpdate(kCodeEnded);
}

void CEngineInputCalibrationAutoBase::EndDrag(int& dragging, int& pressed, const std::function<void()>& start)
{
    pressed = -1;
    if (dragging) {
        // Cleared before the start, which sends callbacks of its own, so those already see the
        // drag as over.
        dragging = 0;
        start();
    }
    CallInputDataUpdate(kCodeReleased);
}

void CEngineInputCalibrationAutoBase::DrawBusy(QPainter& painter)
{
    if (IsRunning())
        m_busy.Draw(painter, 1.0, CKyPoint3D(0, 0, 0));
}

void CEngineInputCalibrationAutoBase::ShowNoStageMove()
{
    const CEngineResourceManager* resources = EngineResourceManager();
    const std::wstring text = resources ? resources->GetResourceString(kNoStageMoveText) : std::wstring();
    KyUi::ShowMessageBox(QApplication::activeWindow(), text, L"", KyUi::MB_OK);
}
