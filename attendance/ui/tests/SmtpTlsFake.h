/*
 * The constructor makes a key, a self-signed certificate and a TLS context, opens the listener and
 * starts one thread, which serves a client's whole dialogue before it accepts the next. Reading
 * and writing go through the link, which uses the plain socket until it holds an SSL object and
 * TLS from then on, so one command loop serves both phases. The test's thread shares the two
 * record lists with the server thread under a mutex and gets copies, so it can look while a
 * dialogue is running. An atomic flag ends the loops before the destructor releases what they use.
 */
#pragma once

// An SMTP server on a loopback port that offers STARTTLS with a certificate made for the test
// (written to CaFile() for the client to trust) and, once encrypted, AUTH PLAIN. It writes down
// every command (credentials left out) with "<TLS>" where the link became encrypted, and every
// message.

#include "access/config/email/tests/SmtpFake.h"

#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SmtpTlsFake {
public:
    SmtpTlsFake()
    {
        // Without a certificate no thread starts and the port stays 0.
        if (!MakeCertificate())
            return;
        m_listener = ListenOnLoopback(m_port);
        if (m_listener >= 0)
            m_thread = std::thread([this] { Serve(); });
    }
    ~SmtpTlsFake()
    {
        // The flag must be set before the join, or the thread would go on polling. The listener
        // and the context are released only after the join because the thread uses both.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
        // OpenSSL's free functions accept null, so this also suits a setup that ended early.
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }

    quint16 Port() const { return m_port; }
    QString CaFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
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

private:
    // Bounds each wait in poll, and so how long an idle thread takes to notice the stop flag.
    static constexpr int kSliceMs = 20;

    bool MakeCertificate()
    {
        m_key = EVP_EC_gen("prime256v1");
        m_certificate = X509_new();
        if (!m_key || !m_certificate || !m_dir.isValid())
            return false;
        // The version field counts from zero: 2 means X.509 v3, which extensions require.
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 24 * 3600);
        X509_set_pubkey(m_certificate, m_key);
        X509_NAME* name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        // Issuer and subject are the same and the certificate's own key signs it, so the one file
        // serves as server certificate and as trust anchor.
        X509_set_issuer_name(m_certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            if (!extension)
                return false;
            // X509_add_ext stores a copy, so the local extension is still ours to free.
            X509_add_ext(m_certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing follows every field and extension, since the signature covers them all.
        if (X509_sign(m_certificate, m_key, EVP_sha256()) <= 0)
            return false;
        FILE* file = fopen(CaFile().toLocal8Bit().constData(), "w");
        if (!file)
            return false;
        PEM_write_X509(file, m_certificate);
        fclose(file);
        m_context = SSL_CTX_new(TLS_server_method());
        return m_context && SSL_CTX_use_certificate(m_context, m_certificate) == 1
               && SSL_CTX_use_PrivateKey(m_context, m_key) == 1;
    }

    // Owns the SSL object but not the descriptor, which Serve closes.
    struct Link {
        int fd = -1;
        SSL* ssl = nullptr;
        std::string buffer;
        ~Link()
        {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
        }
        void Say(const std::string& text)
        {
            if (ssl)
                SSL_write(ssl, text.data(), int(text.size()));
            else
                (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        }
    };

    // Takes one line off the buffer without its CRLF and keeps the rest for the next call. With
    // "NOOP\r\nQU" buffered, end is 4, six characters are erased and "QU" waits for more bytes.
    // Returns false on a stop, a closed link or a read error.
    bool ReadLine(Link& link, std::string& line)
    {
        for (;;) {
            const size_t end = link.buffer.find("\r\n");
            if (end != std::string::npos) {
                line = link.buffer.substr(0, end);
                link.buffer.erase(0, end + 2);
                return true;
            }
            if (m_stop)
                return false;
            // Bytes OpenSSL has already decrypted no longer show on the socket. When a record is
            // longer than the chunk, polling for its remainder could wait for data that is already
            // here.
            if (!(link.ssl && SSL_pending(link.ssl) > 0)) {
                pollfd p{link.fd, POLLIN, 0};
                if (poll(&p, 1, kSliceMs) <= 0)
                    continue;
            }
            char chunk[1024];
            const int n = link.ssl ? SSL_read(link.ssl, chunk, sizeof(chunk)) : int(recv(link.fd, chunk, sizeof(chunk), 0));
            if (n <= 0)
                return false;
            link.buffer.append(chunk, size_t(n));
        }
    }

    void Note(std::vector<std::string>& list, const std::string& text)
    {
        std::lock_guard lock(m_lock);
        list.push_back(text);
    }

    void Talk(Link& link)
    {
        std::string line;
        link.Say("220 fake ESMTP\r\n");
        while (ReadLine(link, line)) {
            const std::string verb = line.substr(0, 4);
            // "AUTH PLAIN" is 10 characters long, so the cut drops the credentials that follow it.
            Note(m_commands, verb == "AUTH" ? line.substr(0, 10) : line);
            if (verb == "EHLO") {
                // STARTTLS is offered only on the plain link and AUTH only on the encrypted one. A
                // space after 250 instead of a hyphen marks the reply's last line.
                link.Say(link.ssl ? "250-fake\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n"
                                  : "250-fake\r\n250-STARTTLS\r\n250 8BITMIME\r\n");
            } else if (line == "STARTTLS" && !link.ssl) {
                // This reply must leave before ssl is set, because Say would otherwise try to send
                // it through TLS.
                link.Say("220 go ahead\r\n");
                link.ssl = SSL_new(m_context);
                SSL_set_fd(link.ssl, link.fd);
                if (SSL_accept(link.ssl) != 1)
                    return;
                // Plain bytes sent behind STARTTLS must not be read as commands of the encrypted
                // link.
                link.buffer.clear();
                Note(m_commands, "<TLS>");
            } else if (verb == "AUTH") {
                // The client sent no initial response, so an empty challenge asks for it. That
                // line is read but not noted, and its content is not checked.
                if (line.size() <= 10) {
                    link.Say("334 \r\n");
                    if (!ReadLine(link, line))
                        return;
                }
                link.Say("235 2.7.0 accepted\r\n");
            } else if (verb == "HELO" || verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
                link.Say("250 OK\r\n");
            } else if (verb == "DATA") {
                link.Say("354 go ahead\r\n");
                // Lines are kept as received, a doubled leading dot included, with "\n" in place
                // of CRLF; a lone dot ends the message.
                std::string message;
                while (ReadLine(link, line) && line != ".")
                    message += line + "\n";
                Note(m_messages, message);
                link.Say("250 queued\r\n");
            } else if (verb == "QUIT") {
                link.Say("221 bye\r\n");
                return;
            } else {
                link.Say("502 not here\r\n");
            }
        }
    }

    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (poll(&p, 1, kSliceMs) <= 0)
                continue;
            Link link;
            link.fd = accept(m_listener, nullptr, nullptr);
            if (link.fd < 0)
                continue;
            Talk(link);
            // The TLS shutdown still writes to the descriptor, so it comes before close. Clearing
            // the pointer keeps the link's destructor from freeing it again.
            if (link.ssl) {
                SSL_shutdown(link.ssl);
                SSL_free(link.ssl);
                link.ssl = nullptr;
            }
            close(link.fd);
        }
    }

    // Removed with this object, so the CA file exists only during the fake's lifetime.
    QTemporaryDir m_dir;
    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    // Guards the two lists below; mutable because the const getters lock it.
    mutable std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_messages;
    std::thread m_thread;
};
