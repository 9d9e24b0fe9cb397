// Opening a saved report: the desktop's application for it is asked on the
// GUI thread, also when a worker asks.

#include "Engine/Report/EngineExcelReport.h"

#include "Platform/Folders/KyFolders.h"
#include "tests/Support/TestSupport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Stands in for the desktop's application for workbooks.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    // Each request is appended, so the count tells the direct call's URL from the worker's.
    QList<QUrl> opened;
    // Holds the thread of the latest open alone; the worker's request overwrites the value left by
    // the first.
    Qt::HANDLE thread = nullptr;

public slots:
    void open(const QUrl& url)
    {
        opened << url;
        thread = QThread::currentThreadId();
    }
};

TEST(EngineExcelReportThreadTest, AReportIsOpenedByTheDesktopOnTheGuiThread)
{
    UrlReceiver receiver;
    QDesktopServices::setUrlHandler("file", &receiver, "open");
    // The space and the Korean letters check that the path survives its way through a wide string
    // into a file URL.
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("open") / "측정 보고서.xlsx";
    EngineExcelReport::OpenReport(KyFolders::FromPath(file));
    ASSERT_EQ(receiver.opened.size(), 1);
    EXPECT_EQ(receiver.opened[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));

    std::thread worker([&file] { EngineExcelReport::OpenReport(KyFolders::FromPath(file)); });
    // No events are processed before this join, so OpenReport has to return on the worker without
    // waiting for the GUI thread; otherwise both threads would hang here.
    worker.join();
    QElapsedTimer waited;
    waited.start();
    // The worker's request arrives through this thread's event loop, so events are pumped until
    // the second URL is in, for 10 s at most.
    while (receiver.opened.size() < 2 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(receiver.opened.size(), 2);
    EXPECT_EQ(receiver.thread, QThread::currentThreadId());
    // The handler is registered for the whole process while the receiver is local to this test.
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace

#include "EngineExcelReportThreadTest.moc"
