// The local report service: events as JSON lines, crash reports with a backtrace.
#include "support/OpenedUrls.h"
#include "App/ZKReportCtlMgr.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// This variable carries the report folder to the child run, and its presence marks that run as the
// crashing child.
const char* kCrashChildDirVar = "TRELVIO_CRASH_CHILD_DIR";

// A real fault, not one the undefined-behaviour checker would stop first.
__attribute__((no_sanitize("undefined"))) void crashNow()
{
    volatile int* volatile nowhere = nullptr;  // both volatile: no optimiser drops the store
    *nowhere = 1;
}
} // namespace

// Runs only inside the child process started by CrashLeavesAReport.
TEST(ReportServiceCrashChild, Crashes)
{
    // Without the variable, a normal suite run skips this test instead of crashing itself.
    const QString folder = qEnvironmentVariable(kCrashChildDirVar);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the crashing child of ReportService.CrashLeavesAReport";
    // The handler must be installed before the fault, or no report would be written.
    ASSERT_TRUE(ZKReportCtlMgr::installCrashHandler(folder));
    crashNow();
}

TEST(ReportService, CrashLeavesAReportWithABacktrace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("crashes"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kCrashChildDirVar), folder);
    // The sanitizers would report the fault themselves before our handler.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_segv=0:allow_user_segv_handler=1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test binary again with a filter that selects only the crashing child test.
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=ReportServiceCrashChild.Crashes") });
    ASSERT_TRUE(child.waitForFinished(60000));
    // The child must die by a signal. Its merged output is printed if it does not.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    // The handler must write exactly one report named crash-*-*.txt.
    const QStringList reports = QDir(folder).entryList({ QStringLiteral("crash-*-*.txt") }, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(QDir(folder).filePath(reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(GlobalFun::getProductName())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("signal: 11 (SIGSEGV)"))) << text.toStdString();
    // Only the text after "backtrace:" is counted, so the header lines cannot make up the three
    // frames.
    const QString backtrace = text.section(QStringLiteral("backtrace:\n"), 1);
    // Several frames, each naming the binary it belongs to.
    EXPECT_GE(backtrace.count(QLatin1Char('\n')), 3) << text.toStdString();
    EXPECT_TRUE(backtrace.contains(QStringLiteral("core_tests"))) << text.toStdString();
}

TEST(ReportService, EventsAreJsonLinesKeptLocally)
{
    ZKReportCtlMgr& mgr = ZKReportCtlMgr::sharedMgr();
    EXPECT_EQ(&mgr, &ZKReportCtlMgr::sharedMgr());
    mgr.registWithAppIdentitifier(ZKReportAppSecret);
    // The events file is expected under XDG_STATE_HOME/trelvio, so the test environment must set
    // that variable.
    EXPECT_TRUE(ZKReportCtlMgr::eventsFilePath().startsWith(qEnvironmentVariable("XDG_STATE_HOME") + "/trelvio/"));
    // Starting with no file makes the count below cover only this test's events.
    QFile::remove(ZKReportCtlMgr::eventsFilePath());

    // Four threads each report 25 events, 100 in all. Every line must parse as a whole JSON
    // object, so writes that interleave would fail the check.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&mgr, t] {
            for (int i = 0; i < 25; ++i)
                mgr.reportEventID(QStringLiteral("convert"), { { "thread", t }, { "format", "mp4" } });
        });
    for (std::thread& thread : threads)
        thread.join();
    // An empty event name is refused and writes nothing, so the count stays at 100.
    EXPECT_FALSE(mgr.reportEventID(QString()));

    QFile events(ZKReportCtlMgr::eventsFilePath());
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    int lines = 0;
    while (!events.atEnd()) {
        const QJsonDocument line = QJsonDocument::fromJson(events.readLine());
        ASSERT_TRUE(line.isObject());
        EXPECT_EQ(line.object().value("event").toString(), QStringLiteral("convert"));
        EXPECT_EQ(line.object().value("params").toObject().value("format").toString(), QStringLiteral("mp4"));
        ++lines;
    }
    EXPECT_EQ(lines, 100);
    EXPECT_FALSE(ZKReportCtlMgr::sendingAllowed());
}

TEST(ReportService, FeedbackOpensTheContactPage)
{
    // OpenedUrls collects the URLs opened while it exists. Feedback must open exactly one, the
    // contact page.
    TestSupport::OpenedUrls opened;
    ZKReportCtlMgr::sharedMgr().showFeedBackWindow();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), QUrl(ZKContactPageURL));
}
