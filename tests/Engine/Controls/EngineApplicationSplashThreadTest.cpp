#include "Engine/Controls/EngineApplicationSplashDlg.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

CEngineApplicationSplashDlg* ShownSplash()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<CEngineApplicationSplashDlg*>(widget); splash && splash->isVisible())
            return splash;
    return nullptr;
}

} // namespace

TEST(EngineApplicationSplashThreadTest, AHostThreadShowsUpdatesAndClosesTheSplash)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    std::atomic<int> step{0};
    std::thread host([&] {
        manager->ShowSplash(0, 0);
        step = 1;
        manager->SetSplashInfoText(L"Loading cameras");
        step = 2;
    });
    // The GUI thread keeps serving events while the host thread waits.
    QTRY_COMPARE_WITH_TIMEOUT(step.load(), 2, 10000);
    host.join();
    CEngineApplicationSplashDlg* splash = ShownSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_GE(splash->GetCanvas()->GetPaintCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(splash->GetCanvas()->GetInfoText(), std::wstring(L"Loading cameras"), 5000);

    std::thread closer([&] { manager->CloseSplash(); });
    closer.join();
    EXPECT_FALSE(manager->IsSplashShown());
    QTRY_VERIFY_WITH_TIMEOUT(ShownSplash() == nullptr, 5000);
}

TEST(EngineApplicationSplashThreadTest, ShowSplashFromAThreadReturnsWhenTheGuiThreadIsBusy)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    // The GUI thread does not serve events until the host thread has returned,
    // so the splash cannot paint in time: ShowSplash must still return.
    std::thread host([&] { manager->ShowSplash(0, 0); });
    host.join();
    QTRY_VERIFY_WITH_TIMEOUT(ShownSplash() != nullptr, 5000);
    manager->CloseSplash();
    QTRY_VERIFY_WITH_TIMEOUT(ShownSplash() == nullptr, 5000);
}
