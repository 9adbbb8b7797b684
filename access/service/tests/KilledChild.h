#pragma once

// A device step run by a child process (this test program, one of its disabled tests) on the
// test's program folder and ended by SIGKILL once the simulator has seen the request the test
// waits for, as a program that ends in the middle of its work.

#include "core/ProgramFolder.h"
#include "tests/support/ChildProcess.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace access_test {

inline constexpr char kChildFolder[] = "KORVEL_CHILD_FOLDER";
inline constexpr char kChildPidFile[] = "killed-child.pid";

inline size_t RequestsOf(const std::vector<ctrlsim::LogEntry>& log, uint8_t command)
{
    return size_t(std::count_if(log.begin(), log.end(), [&](const ctrlsim::LogEntry& e) {
        return e.kind == ctrlsim::LogEntry::Kind::Request && e.command == command;
    }));
}

// Runs the disabled tests `filter` names in a child with `environment` (and the program folder),
// and kills the child once `reached` holds (polled, at most waitMs).
inline void RunChildUntil(const QString& filter, QProcessEnvironment environment, const std::function<bool()>& reached,
                          int waitMs)
{
    testsupport::ChildOptions options;
    options.environment = std::move(environment);
    options.environment.insert(QString::fromLatin1(kChildFolder), ProgramFolder());
    options.mergeErrors = true;
    options.timeoutMs = waitMs;
    const QString pidPath = QDir(ProgramFolder()).filePath(QString::fromLatin1(kChildPidFile));
    QFile::remove(pidPath);
    testsupport::ChildRun run;
    std::thread child([&] {
        run = testsupport::RunChild(QCoreApplication::applicationFilePath(),
                                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter},
                                    options);
    });
    const bool got = reached();
    QFile pidFile(pidPath);
    const bool pidRead = pidFile.open(QIODevice::ReadOnly);
    const pid_t pid = pidRead ? pid_t(pidFile.readAll().trimmed().toInt()) : 0;
    if (got && pid > 0)
        kill(pid, SIGKILL);
    child.join();
    ASSERT_TRUE(got) << run.output.toStdString();
    ASSERT_TRUE(pidRead);
    EXPECT_TRUE(run.crashed) << "killed in the middle: " << run.why.toStdString() << run.output.toStdString();
}

// As above, killed once the simulator has had `count` requests of `command` since the call.
inline void RunChildUntilKilled(const QString& filter, QProcessEnvironment environment, ctrlsim::ControllerSim& sim,
                                uint8_t command, size_t count, int waitMs)
{
    sim.ClearLog();
    RunChildUntil(filter, std::move(environment), [&] {
        return sim.WaitForLog(
            [&](const std::vector<ctrlsim::LogEntry>& log) { return RequestsOf(log, command) >= count; }, waitMs);
    }, waitMs);
}

// In the child: works on the parent's program folder and tells the parent its process id. False
// when the test runs on its own, not as a child.
inline bool ActAsKilledChild()
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        return false;
    SetProgramFolder(folder);
    QFile pidFile(QDir(folder).filePath(QString::fromLatin1(kChildPidFile)));
    EXPECT_TRUE(pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pidFile.write(QByteArray::number(qint64(getpid())));
    return true;
}

} // namespace access_test
