/*
 * Runs a small mail server on one background thread: the constructor opens the listener and starts
 * Serve, which accepts a client, lets Talk finish with it and only then accepts the next. Talk
 * gets its input line by line from ReadLine and picks the answer by the first four characters. The
 * test's thread and the server thread share the refusal set and both logs under m_lock; the stop
 * flag and the connection count are atomics. Polls wait at most kSliceMs at a time, so a raised
 * stop flag is noticed soon.
 */
#pragma once

// A scripted SMTP server on a loopback port for the test mail: it greets, offers no STARTTLS,
// takes MAIL FROM, refuses the recipients it is told to refuse with 550, takes the message after
// DATA and writes down every command and message it saw.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A listening socket on a free loopback port: its descriptor (-1 when none could be made) and
// the port in `port`.
inline int ListenOnLoopback(quint16& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port is still zero here, so bind lets the system pick a free one, and getsockname must
    // come after it to learn which. The chain stops at the first call that fails.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

class SmtpFake {
public:
    SmtpFake()
    {
        // The thread starts only after m_listener is set, because Serve reads it without a lock.
        // Without a listener no thread runs and Port() stays 0.
        m_listener = ListenOnLoopback(m_port);
        if (m_listener >= 0)
            m_thread = std::thread([this] { Serve(); });
    }
    ~SmtpFake()
    {
        // The order matters: raise the flag, wait for the thread, then close. Closing first would
        // leave Serve polling a descriptor that is gone or already reused.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }

    quint16 Port() const { return m_port; }
    void Refuse(const std::string& recipient)
    {
        std::lock_guard lock(m_lock);
        m_refused.insert(recipient);
    }
    std::vector<std::string> Commands() const
    {
        std::lock_guard lock(m_lock);
        return m_commands;
    }
    std::vector<std::string> Messages() const
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }
    int Connections() const { return m_connections.load(); }

private:
    static constexpr int kSliceMs = 20;

    // A line from the client, without CR LF; false when the client went or the fake stops.
    bool ReadLine(int fd, std::string& buffer, std::string& line)
    {
        for (;;) {
            // Bytes after the line stay in the buffer for the next call. "RSET\r\nQUIT\r\n" gives
            // end = 4, returns "RSET" and erases six characters, leaving "QUIT\r\n" to be served
            // without another recv.
            const size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (m_stop)
                return false;
            if (poll(&p, 1, kSliceMs) <= 0)
                continue;
            char chunk[1024];
            const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, size_t(n));
        }
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program.
    static void Say(int fd, const std::string& text) { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    void Talk(int fd)
    {
        std::string buffer;
        std::string line;
        Say(fd, "220 fake ESMTP\r\n");
        while (ReadLine(fd, buffer, line)) {
            {
                std::lock_guard lock(m_lock);
                m_commands.push_back(line);
            }
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO") {
                Say(fd, "250-fake\r\n250 8BITMIME\r\n");
            } else if (verb == "HELO" || verb == "MAIL" || verb == "RSET" || verb == "NOOP") {
                Say(fd, "250 OK\r\n");
            } else if (verb == "RCPT") {
                const size_t open = line.find('<');
                const size_t shut = line.find('>');
                // "RCPT TO:<bob>" has open = 8 and shut = 12, so three characters from index 9 are
                // taken: "bob". Without '<' the recipient is empty.
                const std::string to = open != std::string::npos && shut > open ? line.substr(open + 1, shut - open - 1) : "";
                bool refused = false;
                {
                    std::lock_guard lock(m_lock);
                    refused = m_refused.count(to) != 0;
                }
                Say(fd, refused ? "550 5.1.1 <" + to + ">: mailbox unavailable\r\n" : "250 OK\r\n");
            } else if (verb == "DATA") {
                Say(fd, "354 go ahead\r\n");
                std::string message;
                // Lines are kept as sent, with LF in place of CR LF; the lone dot that ends the
                // message is not stored.
                while (ReadLine(fd, buffer, line) && line != ".")
                    message += line + "\n";
                {
                    std::lock_guard lock(m_lock);
                    m_messages.push_back(message);
                }
                Say(fd, "250 queued\r\n");
            } else if (verb == "QUIT") {
                Say(fd, "221 bye\r\n");
                return;
            } else {
                Say(fd, "502 not here\r\n");
            }
        }
    }

    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (poll(&p, 1, kSliceMs) <= 0)
                continue;
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_connections;
            Talk(fd);
            close(fd);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    std::set<std::string> m_refused;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_messages;
    std::thread m_thread;
};
