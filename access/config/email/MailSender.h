#pragma once

// Sending one mail through an SMTP account. The settings pages send their test mail through it;
// tests stand a fake in its place.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <memory>

// The account a mail goes out through. The password is sent only over an encrypted link.
struct MailAccount {
    QString host;
    quint16 port = 25;
    QString login;          // empty: the server takes the mail without a login
    QString password;
    QString sender;         // the From and Reply-To address

    bool operator==(const MailAccount&) const = default;
};

struct MailMessage {
    QStringList recipients;
    QString subject;
    QStringList bodyLines;
    QString mailer;         // the X-Mailer header; empty: none
};

// Results of IMailSender::Send.
enum MailResult : int {
    kMailSent = 0,
    kMailNoTls = -1,        // a login was set but the server offers no STARTTLS: nothing was sent
    kMailRefused = -2,      // the link or the server refused the mail; the error says why
    kMailBadInput = -3,     // no host, no sender or no recipient, or a host that is no host name
    kMailStopped = -53,     // the caller's stop flag was set
};

class IMailSender {
public:
    virtual ~IMailSender() = default;
    // Sends the message; 0, or a MailResult with the server's or the link's words in *error.
    // Blocks until the server answered or a time-out passed: call it on a worker.
    virtual int Send(const MailAccount& account, const MailMessage& message, const std::atomic<int>* stop,
                     QString* error) = 0;
};

// The sender over libcurl's SMTP: smtp://host:port, STARTTLS whenever the server offers it and
// required when a login is set (port 465: SMTPS, encrypted from the start), the server's
// certificate checked against the system's authorities, or against trustedCaFile when one is
// given (a PEM file: an installation's own authority, tests), UTF-8 addresses.
struct SmtpTimeouts {
    int connectMs = 10000;
    int totalMs = 60000;
};
inline constexpr quint16 kSmtpsPort = 465;
std::unique_ptr<IMailSender> MakeSmtpMailSender(SmtpTimeouts timeouts = {}, const QString& trustedCaFile = {});
