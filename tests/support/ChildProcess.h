#pragma once

// Runs a program as a child of the test and collects what it wrote. The child is started with
// posix_spawn, whose child runs only the C library until it executes the program: nothing of the
// test process runs in it, so a sanitizer's fork hooks (ThreadSanitizer's above all) never see a
// fork of a process full of threads, as they do when QProcess forks or clones.

#include "core/SpawnVectors.h"
#include "tests/support/HangLimit.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

struct ChildRun {
    bool started = false;
    bool finished = false;   // false: still running at the time-out (then killed), or not started
    bool crashed = false;    // ended by a signal
    int exitCode = -1;
    QByteArray output;       // standard output (and standard error when merged)
    QByteArray errors;       // standard error
    QString why;             // what went wrong, for a failure message

    bool Succeeded() const { return finished && !crashed && exitCode == 0; }
};

struct ChildOptions {
    int timeoutMs = korvtest::kHangMs;
    bool mergeErrors = false;                   // standard error into output
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Runs program (a path, or a name looked up in PATH) with its arguments and waits for it, at most
// options.timeoutMs.
inline ChildRun RunChild(const QString& program, const QStringList& arguments, const ChildOptions& options = {})
{
    ChildRun run;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return run.why = QStringLiteral("no pipe"), run;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run.why = QStringLiteral("no pipe"), run;
    }

    QList<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded << argument.toUtf8();
    const SpawnVectors vectors(program.toUtf8(), encoded, options.environment.toStringList());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.mergeErrors ? outPipe[1] : errPipe[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, vectors.argv()[0], &actions, nullptr, vectors.argv(), vectors.envp());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        run.why = QStringLiteral("%1 did not start: %2").arg(program, QString::fromLocal8Bit(strerror(spawned)));
        return run;
    }
    run.started = true;

    // Both pipes are read to their end, so that a child that writes much never blocks on them.
    QDeadlineTimer deadline(options.timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&run.output, &run.errors};
    int open = 2;
    while (open > 0 && !deadline.hasExpired()) {
        const int ready = poll(fds, 2, int(std::min<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);

    int status = 0;
    pid_t waited = 0;
    while (!deadline.hasExpired() && (waited = waitpid(pid, &status, WNOHANG)) == 0)
        usleep(10000);
    if (waited != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.why = QStringLiteral("%1 still ran after %2 ms; killed").arg(program).arg(options.timeoutMs);
        return run;
    }
    run.finished = true;
    run.crashed = WIFSIGNALED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!run.Succeeded())
        run.why = run.crashed ? QStringLiteral("%1 ended by signal %2").arg(program).arg(WTERMSIG(status))
                              : QStringLiteral("%1 exited with %2").arg(program).arg(run.exitCode);
    return run;
}

} // namespace testsupport
