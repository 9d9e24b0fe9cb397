// The application manager's splash operations. They live beside the splash
// dialog, which the manager's room below cannot include.
#include "Engine/Foundation/EngineApplicationManager.h"

#include "Engine/Controls/EngineApplicationSplashDlg.h"
#include "Engine/Foundation/EngineApplicationSplashState.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>

namespace {

// How long ShowSplash from a thread other than the GUI thread waits for the first paint.
constexpr std::chrono::milliseconds kSplashPaintWait{3000};

bool HasWidgetApplication()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->inherits("QApplication");
}

bool OnGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void CEngineApplicationManager::ShowSplash(int type, int variant)
{
    if (!HasWidgetApplication())
        return;
    {
        std::lock_guard lock(m_splash->mutex);
        if (m_splash->dialog || m_splash->opening)
            return;
        m_splash->opening = true;
    }
    m_splash->painted.Reset();
    Splash* splash = m_splash.get();
    auto open = [splash, type, variant] {
        auto* dialog = new CEngineApplicationSplashDlg(type, variant, &splash->painted);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->SetEndedCallback([splash, dialog] {
            std::lock_guard lock(splash->mutex);
            if (splash->dialog == dialog)
                splash->dialog = nullptr;
        });
        {
            std::lock_guard lock(splash->mutex);
            splash->dialog = dialog;
            splash->opening = false;
        }
        dialog->Open();
    };
    if (OnGuiThread()) {
        open();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), open, Qt::QueuedConnection);
    m_splash->painted.Wait(kSplashPaintWait);
}

void CEngineApplicationManager::SetSplashInfoText(const std::wstring& text)
{
    std::lock_guard lock(m_splash->mutex);
    CEngineApplicationSplashDlg* dialog = m_splash->dialog;
    if (!dialog)
        return;
    if (OnGuiThread())
        dialog->SetInfoText(text);
    else
        QMetaObject::invokeMethod(dialog, [dialog, text] { dialog->SetInfoText(text); }, Qt::QueuedConnection);
}

void CEngineApplicationManager::CloseSplash()
{
    std::lock_guard lock(m_splash->mutex);
    CEngineApplicationSplashDlg* dialog = m_splash->dialog;
    if (!dialog)
        return;
    m_splash->dialog = nullptr;
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->close(); }, Qt::QueuedConnection);
}

bool CEngineApplicationManager::IsSplashShown() const
{
    std::lock_guard lock(m_splash->mutex);
    return m_splash->dialog != nullptr;
}
