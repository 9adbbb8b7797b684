#pragma once

// The ctrlsim command as a child process, for tests that drive it through its options as a person
// does: its standard output is read line by line ("tcp HOST:PORT", "pty PATH", ...); the process is
// stopped (SIGTERM) and reaped when the object goes. It is started with posix_spawn, so nothing of
// the test process (its threads, a sanitizer's fork hooks) runs in the child before the command.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ctrlsim::test {

class CtrlsimProcess {
public:
    CtrlsimProcess(const std::string& command, const std::vector<std::string>& options)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv{const_cast<char*>(command.c_str())};
        for (const auto& o : options)
            argv.push_back(const_cast<char*>(o.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, command.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~CtrlsimProcess()
    {
        End();
        if (output_)
            fclose(output_);
    }
    CtrlsimProcess(const CtrlsimProcess&) = delete;
    CtrlsimProcess& operator=(const CtrlsimProcess&) = delete;

    // Sends a signal (SIGSTOP freezes the controllers with their connections open, SIGCONT thaws them);
    // a SIGSTOP returns once the process has stopped.
    void Signal(int signal)
    {
        if (pid_ <= 0)
            return;
        kill(pid_, signal);
        int status = 0;
        if (signal == SIGSTOP)
            waitpid(pid_, &status, WUNTRACED);
    }
    // Stops the process (a frozen one too) and reaps it; its output ends.
    void End()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // The next line it printed, without the line break; empty once its output has ended.
    std::string ReadLine()
    {
        char line[512] = {};
        if (!output_ || !fgets(line, sizeof line, output_))
            return {};
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // The port of the next line when it is "tcp HOST:PORT", else 0.
    uint32_t TcpPort()
    {
        unsigned port = 0;
        std::sscanf(ReadLine().c_str(), "tcp %*[^:]:%u", &port);
        return port;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

}  // namespace ctrlsim::test
