#include "host/host_application.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

namespace zendrel {
namespace {

// Each test uses its own instance key, so tests running in parallel never meet.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_key = QStringLiteral("zendrel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_log = m_dir.filePath("probe.log");
    }
    void TearDown() override
    {
        for (QProcess* process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    QProcess* launch(const QStringList& arguments, const QString& workingDirectory = QString())
    {
        auto* process = new QProcess;
        if (!workingDirectory.isEmpty())
            process->setWorkingDirectory(workingDirectory);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENDREL_INSTANCE_KEY", m_key);
        environment.insert("ZENDREL_PROBE_LOG", m_log);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(ZENDREL_INSTANCE_PROBE, arguments);
        m_processes.append(process);
        return process;
    }

    QStringList logLines() const
    {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Waits (generously; this is not a speed test) until the log holds `count` lines.
    QStringList waitForLines(int count)
    {
        QDeadlineTimer deadline(20000);
        QStringList lines = logLines();
        while (lines.size() < count && !deadline.hasExpired()) {
            QThread::msleep(20);
            lines = logLines();
        }
        return lines;
    }

    QTemporaryDir m_dir;
    QString m_key;
    QString m_log;
    QList<QProcess*> m_processes;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsOpenablePathsToTheFirstAndEnds)
{
    QProcess* first = launch({"/data/REPORT.JSON", "/data/notes.txt"});
    QStringList lines = waitForLines(3);
    ASSERT_EQ(lines, (QStringList{"window main Zendrel 1200x800", "/data/REPORT.JSON", "connected"}));

    // A relative path names a file in the folder the second launch ran in.
    const QString folder = QDir(m_dir.path()).filePath("work");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString received = "/d/b.json|" + folder + "/relative.LOG|/d/e.ndjson";
    QProcess* second = launch({"/d/b.json", "/d/c.txt", "./relative.LOG", "/d/e.ndjson"}, folder);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(waitForLines(4).value(3), received);

    // No openable path: the first copy hears nothing. The quit request after it proves the
    // hand-over of the empty launch was complete before (each launch waits for its answer).
    QProcess* empty = launch({"/d/readme.txt"});
    ASSERT_TRUE(empty->waitForFinished(20000));
    EXPECT_EQ(empty->exitCode(), 0);
    QProcess* quitter = launch({"/d/quit.json"});
    ASSERT_TRUE(quitter->waitForFinished(20000));
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(logLines(), (QStringList{"window main Zendrel 1200x800", "/data/REPORT.JSON", "connected",
                                       received, "/d/quit.json"}));
}

TEST_F(SingleInstanceTest, CopyThatDiedLeavesNoLockBehind)
{
    QProcess* crashed = launch({});
    ASSERT_EQ(waitForLines(2).value(1), "connected");
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(20000));

    QProcess* next = launch({"/d/after.json"});
    QStringList lines = waitForLines(5);
    EXPECT_EQ(lines.mid(2), (QStringList{"window main Zendrel 1200x800", "/d/after.json", "connected"}));
    EXPECT_TRUE(next->waitForStarted(5000));
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST(AppContext, IsBuiltOnTheLargeStackThreadOrFailsWithAReason)
{
    AppContextResult built = buildAppContextOnLargeStack(true);
    ASSERT_TRUE(built.context.has_value());
    EXPECT_EQ(built.context->label, "main");
    EXPECT_EQ(built.context->title, "Zendrel");
    EXPECT_EQ(built.context->size, QSize(1200, 800));

    AppContextResult failed = buildAppContextOnLargeStack(false);
    EXPECT_FALSE(failed.context.has_value());
    EXPECT_FALSE(failed.threadFailed);
    EXPECT_FALSE(failed.error.isEmpty());
}

} // namespace
} // namespace zendrel
