/*
 * Sends one mail through libcurl's SMTP client and blocks the calling thread until the transfer
 * ends. Send checks the account and the recipients first, so bad input returns before a connection
 * is opened. It then lays out the whole message in memory and gives curl two callbacks, one that
 * drains that text and one that polls the caller's stop flag. Curl's result is folded into a
 * MailResult, with a text when the mail was refused. Each call makes its own curl handle; only the
 * time-outs and the CA file last between calls.
 */
#include "access/config/email/MailSender.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

void InitialiseCurlOnce()
{
    // Senders may run on several workers at once: the flag lets one of them initialise curl while
    // the others wait for it to finish.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A header value on one line: a line break in a setting must not start a header of its own.
QString OneLine(QString value)
{
    // Each break becomes one blank, so "a\r\nb" turns into "a", two blanks and "b" on the same
    // line.
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// An address as the envelope takes it; empty when it holds what no address may.
QByteArray EnvelopeAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QRegularExpression(QStringLiteral("[\\s<>\\r\\n]"))))
        return {};
    return "<" + trimmed.toUtf8() + ">";
}

QByteArray MessageText(const MailAccount& account, const MailMessage& message)
{
    QByteArray text;
    const auto header = [&text](const char* name, const QString& value) {
        text += name;
        text += ": ";
        text += OneLine(value).toUtf8();
        text += "\r\n";
    };
    header("Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date));
    header("From", account.sender.trimmed());
    header("Reply-To", account.sender.trimmed());
    // This header is only what the reader sees; delivery follows the envelope list that Send
    // builds from the same recipients.
    header("To", message.recipients.join(QStringLiteral(", ")));
    header("Subject", message.subject);
    header("X-Priority", QStringLiteral("3"));
    if (!message.mailer.isEmpty())
        header("X-Mailer", message.mailer);
    header("MIME-Version", QStringLiteral("1.0"));
    header("Content-Type", QStringLiteral("text/plain; charset=UTF-8"));
    // The body goes out as raw UTF-8 bytes, with no base64 or quoted-printable step.
    header("Content-Transfer-Encoding", QStringLiteral("8bit"));
    // The empty line ends the headers; what follows is the body.
    text += "\r\n";
    for (const QString& line : message.bodyLines) {
        // A line that starts with a dot is escaped by curl on the link.
        text += OneLine(line).toUtf8() + "\r\n";
    }
    return text;
}

struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

// Curl calls this until it returns 0, which ends the mail. Each call copies the smaller of the
// buffer's room and the bytes left: 100000 bytes into a buffer of 65536 go as 65536, then 34464,
// then 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = qMin(room, upload->data.size() - upload->sent);
    memcpy(buffer, upload->data.constData() + upload->sent, size_t(n));
    upload->sent += n;
    return size_t(n);
}

// A result other than 0 makes curl abort with CURLE_ABORTED_BY_CALLBACK, which Send reports as
// kMailStopped. A null flag means the mail cannot be stopped.
int StopCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::atomic<int>*>(user);
    return stop && stop->load() != 0 ? 1 : 0;
}

class SmtpMailSender : public IMailSender {
public:
    SmtpMailSender(SmtpTimeouts timeouts, QString caFile) : m_timeouts(timeouts), m_caFile(std::move(caFile)) {}

    int Send(const MailAccount& account, const MailMessage& message, const std::atomic<int>* stop,
             QString* error) override
    {
        QString ignored;
        QString& why = error ? *error : ignored;
        why.clear();
        QUrl url;
        url.setScheme(account.port == kSmtpsPort ? QStringLiteral("smtps") : QStringLiteral("smtp"));
        // Strict parsing leaves the host empty when it holds characters no host name may have; the
        // check below then refuses it.
        url.setHost(account.host.trimmed(), QUrl::StrictMode);
        url.setPort(account.port);
        const QByteArray from = EnvelopeAddress(account.sender);
        if (account.host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || from.isEmpty()
            || message.recipients.isEmpty()) {
            why = QStringLiteral("no valid server host name or sender address");
            return kMailBadInput;
        }
        InitialiseCurlOnce();
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) {
            why = QString::fromLatin1(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
            return kMailRefused;
        }
        curl_slist* rawList = nullptr;
        for (const QString& to : message.recipients) {
            const QByteArray rcpt = EnvelopeAddress(to);
            if (rcpt.isEmpty()) {
                // The list has no owner until the loop is done, so this early return frees it by
                // hand.
                curl_slist_free_all(rawList);
                why = QStringLiteral("no valid recipient address");
                return kMailBadInput;
            }
            // Curl copies the string, so rcpt may go at the end of each round.
            rawList = curl_slist_append(rawList, rcpt.constData());
        }
        std::unique_ptr<curl_slist, ListDeleter> recipients(rawList);
        Upload upload{MessageText(account, message)};
        char errorBuffer[CURL_ERROR_SIZE] = {};
        const QByteArray urlText = url.toString(QUrl::FullyEncoded).toUtf8();
        const QByteArray login = account.login.toUtf8();
        const QByteArray password = account.password.toUtf8();
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, urlText.constData());
        // Keeps curl from using signals for its time-outs, which would not do on a worker thread.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connectMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_timeouts.totalMs));
        // The password never crosses an open link: with a login the link must be encrypted.
        const bool withLogin = !account.login.isEmpty();
        // CURLUSESSL_ALL fails the transfer before the login when the server offers no STARTTLS;
        // CURLUSESSL_TRY carries on in clear.
        curl_easy_setopt(c, CURLOPT_USE_SSL, withLogin ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
        const QByteArray caFile = QFile::encodeName(m_caFile);
        if (!caFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        if (withLogin) {
            curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        }
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
        // With the upload flag curl sends a mail from the read callback.
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadUpload);
        curl_easy_setopt(c, CURLOPT_READDATA, &upload);
        // Curl calls the progress callback only with this set to 0; without it the stop flag would
        // go unread.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StopCheck);
        // The option takes a plain void pointer; StopCheck casts it back to const and only reads
        // it.
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<int>*>(stop));
        const CURLcode code = curl_easy_perform(c);
        if (code == CURLE_OK)
            return kMailSent;
        if (code == CURLE_ABORTED_BY_CALLBACK)
            return kMailStopped;
        // The buffer holds the details of this transfer, such as the server's reply; when curl
        // left it empty, the general text for the code stands in.
        why = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)).trimmed();
        return code == CURLE_USE_SSL_FAILED ? kMailNoTls : kMailRefused;
    }

private:
    SmtpTimeouts m_timeouts;
    QString m_caFile;
};

} // namespace

std::unique_ptr<IMailSender> MakeSmtpMailSender(SmtpTimeouts timeouts, const QString& trustedCaFile)
{
    return std::make_unique<SmtpMailSender>(timeouts, trustedCaFile);
}
