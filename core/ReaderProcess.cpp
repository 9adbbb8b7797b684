/*
 * Runs a helper program as a child process and hands what it prints to a callback. RunReader makes
 * a pipe, Spawn starts the child with the write end as its standard output, and a loop passes on
 * each chunk until the output closes, the time runs out, the stop flag is set or the sink refuses.
 * A started child is waited for before RunReader returns. LibraryFolder is separate and finds the
 * folder of the module that holds this code.
 */
#include "core/ReaderProcess.h"

#include "core/SpawnVectors.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPollSliceMs = 50;   // how often the stop flag is looked at
constexpr size_t kReadChunk = 64 * 1024;

pid_t Spawn(const QString& program, const QStringList& arguments, const QStringList& environment, int output)
{
    QList<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded << QFile::encodeName(argument);
    // Owns the strings that argv and envp point at, so it must outlive the posix_spawn call.
    const SpawnVectors vectors(QFile::encodeName(program), encoded, environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pipe ends are close-on-exec; the copy made by dup2 is not, so the program keeps only its
    // standard output.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child starts with the default signal dispositions, whatever this process set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal mask survives exec too, so it is emptied.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, vectors.argv()[0], &actions, &attributes, vectors.argv(), vectors.envp());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

} // namespace

ReaderRun RunReader(const QString& program, const QStringList& arguments, const ReaderOptions& options,
                    const std::function<bool(const char*, qsizetype)>& sink)
{
    ReaderRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = Spawn(program, arguments, options.environment, pipeEnds[1]);
    // While this process held the write end, read would never report the end of the output.
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return run;
    }

    QDeadlineTimer deadline(options.timeoutMs);
    std::vector<char> buffer(kReadChunk);
    ReaderRun::End cut = ReaderRun::End::Exited;   // why the reading stopped early, if it did
    for (;;) {
        if (options.stop && options.stop->load() != 0) {
            cut = ReaderRun::End::Stopped;
            break;
        }
        if (deadline.hasExpired()) {
            cut = ReaderRun::End::TimedOut;
            break;
        }
        pollfd fd{pipeEnds[0], POLLIN, 0};
        // Waits for the shorter of the time left and one slice: with 20 ms left, 20 rather than
        // 50.
        const int ready = poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), kPollSliceMs)));
        if (ready < 0 && errno != EINTR) {
            cut = ReaderRun::End::Refused;
            break;
        }
        if (ready <= 0)
            continue;
        const ssize_t n = read(pipeEnds[0], buffer.data(), buffer.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;   // the reader closed its output: it has ended or is ending
        if (!sink(buffer.data(), qsizetype(n))) {
            cut = ReaderRun::End::Refused;
            break;
        }
    }
    close(pipeEnds[0]);

    int status = 0;
    if (cut != ReaderRun::End::Exited) {
        // waitpid after the kill collects the child, so no zombie stays behind.
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.end = cut;
        return run;
    }
    // The output is closed; the reader ends at once unless it hangs on after closing it.
    pid_t waited = 0;
    // Looks every 2 ms under the same deadline, so time already spent reading is not granted
    // again.
    while ((waited = waitpid(pid, &status, WNOHANG)) == 0 && !deadline.hasExpired()
           && !(options.stop && options.stop->load() != 0))
        usleep(2000);
    if (waited != pid) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.end = options.stop && options.stop->load() != 0 ? ReaderRun::End::Stopped : ReaderRun::End::TimedOut;
        return run;
    }
    if (WIFSIGNALED(status)) {
        run.end = ReaderRun::End::Crashed;
        return run;
    }
    run.end = ReaderRun::End::Exited;
    run.exitCode = WEXITSTATUS(status);
    return run;
}

QString LibraryFolder()
{
    // Looks up the module by this function's own address; a relative name gives an empty result
    // because it would depend on the working directory.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    const QString path = QFile::decodeName(info.dli_fname);
    const QFileInfo file(path);
    if (!file.isAbsolute())
        return {};
    return file.canonicalPath() + QLatin1Char('/');
}
