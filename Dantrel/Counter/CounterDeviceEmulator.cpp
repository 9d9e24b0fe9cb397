/*
 * Opens a stage window on the GUI thread and passes the positions set there to the device's owner
 * through UpdatePos. The window's report and any queued creation hold the shared Link instead of
 * the device, because both can run after the device is gone. Destruction therefore clears the
 * device pointer in the Link first, then waits for a running report, and only then removes the
 * window.
 */
#include "Dantrel/Counter/CounterDeviceEmulator.h"

#include "Dantrel/Counter/CounterDeviceEmulatorDlg.h"
#include "Dantrel/DantrelManagerDummy.h"
#include "Dantrel/DantrelResource.h"
#include "Platform/Ui/ModuleResources.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int kEmulatorAxes = CCounterDeviceBase::kAxisFlagX | CCounterDeviceBase::kAxisFlagY |
                              CCounterDeviceBase::kAxisFlagZ;
constexpr int kEmulatorMask = 55; // X, Y, Z, all, poll
// How long a destruction off the GUI thread waits for a report under way.
constexpr auto kReportWait = std::chrono::seconds(5);

bool HasGuiThread()
{
    // A plain QCoreApplication cannot show widgets, so it counts as having no GUI thread.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool OnGuiThread()
{
    return HasGuiThread() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

struct CCounterDeviceEmulator::Link
{
    // Held for a few steps only, never while the owner is called.
    std::mutex mutex;
    std::condition_variable idle;
    CCounterDeviceEmulator* device = nullptr; // null once the device goes
    QPointer<CCounterDeviceEmulatorDlg> window;
    int reporting = 0; // reports in progress (GUI thread)
};

CCounterDeviceEmulator::CCounterDeviceEmulator() : m_link(std::make_shared<Link>())
{
    m_link->device = this;
    SetName(kName);
    CCounterDeviceEmulator::SetDefaultProperties();
}

CCounterDeviceEmulator::~CCounterDeviceEmulator()
{
    {
        std::unique_lock lock(m_link->mutex);
        // From here on a new report returns early and a creation still queued makes no window. The
        // wait below releases the mutex, which the running report needs to count itself out.
        m_link->device = nullptr;
        // A report on the GUI thread may still be on its way to the owner; on
        // that thread itself it is a caller further up and needs no waiting.
        if (!OnGuiThread())
            m_link->idle.wait_for(lock, kReportWait, [this] { return m_link->reporting == 0; });
    }
    DestroyWindow();
}

void CCounterDeviceEmulator::SetDefaultProperties()
{
    GetCounterProperties()->SetUseSerial(0);
    SetAxisFlags(kEmulatorAxes);
    SetSignalMask(kEmulatorMask);
}

CCounterDeviceEmulatorDlg* CCounterDeviceEmulator::GetWindow() const
{
    std::lock_guard lock(m_link->mutex);
    return m_link->window.data();
}

void CCounterDeviceEmulator::OnActivate()
{
    // Must come first, since create does nothing while the Link still names a window.
    DestroyWindow();
    if (!HasGuiThread())
        return;
    CCounterDeviceEmulatorDlg::Texts texts;
    {
        CDantrelManagerDummy* owner = GetOwner();
        ModuleResources& resources = DantrelResource::Resources();
        // The texts are read while the owner's module is current and then copied into create, so a
        // queued creation needs no owner.
        const ModuleResources::ScopedCurrent current(resources, owner ? owner->GetResourceInstance()
                                                                       : resources.CurrentModule());
        texts = CCounterDeviceEmulatorDlg::Texts::Current();
    }
    auto create = [link = m_link, texts] {
        std::lock_guard lock(link->mutex);
        if (!link->device || link->window)
            return;
        auto report = [link](double x, double y, double z) {
            CDantrelManagerDummy* owner = nullptr;
            {
                std::lock_guard reportLock(link->mutex);
                owner = link->device ? link->device->GetOwner() : nullptr;
                if (!owner)
                    return;
                // Counted under the same lock as the device check, so the destructor either stops
                // this report beforehand or sees it and waits.
                ++link->reporting;
            }
            // Called with the mutex free, because an owner that calls GetWindow or destroys the
            // device from here would otherwise lock it twice.
            owner->UpdatePos(x, y, z, 0, CDantrelManagerDummy::kAxisX | CDantrelManagerDummy::kAxisY |
                                              CDantrelManagerDummy::kAxisZ);
            std::lock_guard reportLock(link->mutex);
            --link->reporting;
            link->idle.notify_all();
        };
        link->window = new CCounterDeviceEmulatorDlg(report, texts);
        link->window->show();
    };
    if (OnGuiThread())
        create();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), create, Qt::QueuedConnection);
}

void CCounterDeviceEmulator::DestroyWindow()
{
    QPointer<CCounterDeviceEmulatorDlg> window;
    bool reporting = false;
    {
        std::lock_guard lock(m_link->mutex);
        window = m_link->window;
        m_link->window = nullptr;
        reporting = m_link->reporting > 0;
    }
    if (!window)
        return;
    if (!OnGuiThread()) {
        // The QPointer turns null if the window is deleted before this call runs, and deleting
        // null does nothing.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [window] { delete window.data(); },
                                  Qt::QueuedConnection);
    } else if (reporting) {
        // The window's own report is still running below us.
        window->hide();
        // Leaves the deletion to the event loop, so the dialog and its stored report are not
        // destroyed while their code is still on the stack.
        window->deleteLater();
    } else {
        delete window.data();
    }
}
