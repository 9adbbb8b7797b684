/*
 * Runs a small forwarding server on one background thread, so that a test can see how its client
 * talks through a proxy. The constructor opens the listening socket and starts the thread; the
 * thread accepts a client, reads its whole request, notes the first line and copies the server's
 * answer back before it accepts again. The noted lines are shared with callers under a mutex. The
 * destructor shuts the socket down to end the thread, joins it, and then closes the socket.
 */
#pragma once

// An HTTP proxy on loopback that forwards to loopback only: it keeps each request line it was
// asked (absolute form, "POST http://127.0.0.1:PORT/path HTTP/1.1"), sends the request on in
// origin form to that port and relays the answer until the server closes. One connection at a
// time; any other host gets 502.

#include "FaceTerminalSim.h"

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

class LoopbackProxy {
public:
    LoopbackProxy()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the kernel pick a free port; getsockname then writes the chosen one back
        // into the same address.
        sockaddr_in address = Loopback(0);
        socklen_t size = sizeof address;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listen_, 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        // Set once every socket step has succeeded, so a zero port_ means that nothing is
        // listening, which is what Url tests.
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackProxy()
    {
        ::shutdown(listen_, SHUT_RDWR);   // ends the accept
        // There is no thread to join when the start failed. The join comes before the close so
        // that Serve cannot call accept4 on a descriptor number that has been reused.
        if (thread_.joinable())
            thread_.join();
        ::close(listen_);
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    // "http://127.0.0.1:PORT", as a proxy setting names it; empty when the proxy did not start.
    std::string Url() const { return port_ ? "http://127.0.0.1:" + std::to_string(port_) : std::string(); }
    std::vector<std::string> RequestLines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static constexpr int kWaitSeconds = 5;
    static constexpr const char* kLoopbackPrefix = "http://127.0.0.1:";

    static sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // Reads the head and the body the head announces; false when the client stops short.
    static bool ReadRequest(int fd, facesim::HttpRequest& request, std::string& head)
    {
        std::string received;
        size_t headEnd = std::string::npos;
        size_t length = 0;
        char chunk[16384];
        for (;;) {
            // The 4 is the blank line that ends the head: a 100-byte head announcing 20 body bytes
            // is complete at 124.
            if (headEnd != std::string::npos && received.size() >= headEnd + 4 + length)
                break;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            received.append(chunk, size_t(n));
            // Searching the whole buffer finds a separator split between two reads. The head is
            // parsed once, when its end first appears.
            if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos &&
                !facesim::ParseRequestHead(std::string_view(received).substr(0, headEnd), request, length))
                return false;
        }
        head = received.substr(0, headEnd);
        request.body = received.substr(headEnd + 4, length);
        return true;
    }

    void Serve()
    {
        for (;;) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            // Limits each recv, so a silent client holds up the thread, and the destructor's join,
            // for about five seconds.
            const timeval wait{kWaitSeconds, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            Forward(client);
            ::close(client);
        }
    }

    void Forward(int client)
    {
        facesim::HttpRequest request;
        std::string head;
        if (!ReadRequest(client, request, head))
            return;
        {
            std::lock_guard lock(mutex_);
            // Noted before the host is checked, so requests answered with 502 are listed too.
            lines_.push_back(head.substr(0, head.find("\r\n")));
        }
        const size_t slash = request.path.find('/', std::string(kLoopbackPrefix).size());
        if (request.path.rfind(kLoopbackPrefix, 0) != 0 || slash == std::string::npos) {
            facesim::SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // stoi stops at the first non-digit, so "8080/a" gives 8080.
        const auto port = uint16_t(std::stoi(request.path.substr(std::string(kLoopbackPrefix).size())));
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(port);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            facesim::SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            if (server >= 0)
                ::close(server);
            return;
        }
        const timeval wait{kWaitSeconds, 0};
        ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        facesim::SendAll(server, request.method + " " + request.path.substr(slash) + head.substr(head.find(" HTTP/")) +
                            "\r\n\r\n" + request.body);
        char chunk[16384];
        for (ssize_t n; (n = ::recv(server, chunk, sizeof chunk, 0)) > 0;)
            facesim::SendAll(client, std::string(chunk, size_t(n)));
        ::close(server);
    }

    int listen_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
