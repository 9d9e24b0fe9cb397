// The auto-save folder chosen from a worker thread: the chooser opens on the
// GUI thread and the worker takes its answer.

#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Program/ProgramTestRecord.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(EngineProgramReportOptionsThreadTest, AWorkerGetsTheFolderChosenOnTheGuiThread)
{
    const std::wstring key = L"SOFTWARE\\Corvane\\Velkaro\\Program\\Threaded";
    const QString folder =
        QDir(QString::fromStdWString(KyFolders::FromPath(KyTest::MakeTemporaryFolder("threaded-reports"))))
            .absolutePath();
    const auto seen = KyTest::AnswerFolderChooser(folder);

    // Shared with the worker, which may outlive a failed test.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([key, done] {
        KyTest::TestProgram program;
        program.SetReportAutoSave(key, 1);
        *done = true;
    });
    // The GUI thread serves the chooser until the worker is through; the
    // answer cancels a chooser it could not answer within 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!*done && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!*done) {
        worker.detach();
        FAIL() << "the worker still waits for the chooser";
    }
    worker.join();

    EXPECT_TRUE(seen->shown);
    EXPECT_TRUE(seen->onGuiThread);
    const auto registry = CKyRegistryKey::Open(key, false);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->ReadInt(L"AutoSave"), 1u);
    EXPECT_EQ(registry->ReadString(L"AutoSavePath"), folder.toStdWString());
}
