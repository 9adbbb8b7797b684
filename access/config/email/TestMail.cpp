/*
 * Keeps the sender account of the test mail in a profile container and sends mails with status
 * lines around them. The account is read and written with its password in protected form, and
 * CheckTestMail decides whether there is enough to send at all. SendTestMail builds the fixed
 * message and passes it to SendMailWithLines, which reports the start, calls the sender and turns
 * its result into one closing line.
 */
#include "access/config/email/TestMail.h"

#include "core/PropertiesManager.h"
#include "core/crypto/DataProtection.h"

namespace test_mail {

namespace {

// Marks a stored password as already protected; a text without it is taken as typed in clear.
constexpr const char* kProtectedPrefix = "$enc1$";

record_frame::StatusLine Line(unsigned section, unsigned id, QVariantList args, uint32_t colour)
{
    record_frame::StatusLine line;
    line.text = {1, section, id};
    line.args = std::move(args);
    line.colour = colour;
    return line;
}

} // namespace

// Without the container the result is a default account, whose empty host makes CheckTestMail
// answer NoAccount. The port is not read from the profile.
MailAccount ReadSenderAccount(CPropertiesManager& profile)
{
    MailAccount account;
    if (!profile.FindContainer(QString::fromLatin1(kContainer), 0))
        return account;
    account.host = profile.GetString(QStringLiteral("Host")).trimmed();
    account.login = profile.GetString(QStringLiteral("Login"));
    account.sender = profile.GetString(QStringLiteral("Sender")).trimmed();
    account.port = kPort;
    const QString stored = profile.GetString(QStringLiteral("Password"));
    if (!UnprotectSecret(stored, &account.password))
        account.password.clear();
    // Only a non-empty value without the prefix is rewritten, so the next read finds the sealed
    // form and writes nothing.
    if (!stored.isEmpty() && !stored.startsWith(QLatin1String(kProtectedPrefix))) {
        const QString sealed = ProtectSecret(account.password);
        // When sealing fails the stored value stays as it was, and the account is still returned.
        if (!sealed.isEmpty()) {
            profile.SetProperty(QStringLiteral("Password"), sealed);
            profile.Flush();
        }
    }
    return account;
}

bool WriteSenderAccount(CPropertiesManager& profile, const MailAccount& account)
{
    // Sealing comes before the container is touched, so a failure leaves the profile unchanged. An
    // empty password is stored as an empty text and does not count as a failure.
    const QString sealed = account.password.isEmpty() ? QString() : ProtectSecret(account.password);
    if (!account.password.isEmpty() && sealed.isEmpty())
        return false;
    if (!profile.FindContainer(QString::fromLatin1(kContainer), 1))
        return false;
    profile.SetProperty(QStringLiteral("Host"), account.host);
    profile.SetProperty(QStringLiteral("Login"), account.login);
    profile.SetProperty(QStringLiteral("Password"), sealed);
    profile.SetProperty(QStringLiteral("Sender"), account.sender);
    profile.Flush();
    return true;
}

// The account is checked first: with both the host and the recipient missing the answer is
// NoAccount. A text of blanks counts as missing.
Refusal CheckTestMail(const MailAccount& account, const QString& recipient)
{
    if (account.host.trimmed().isEmpty() || account.sender.trimmed().isEmpty())
        return Refusal::NoAccount;
    if (recipient.trimmed().isEmpty())
        return Refusal::NoRecipient;
    return Refusal::None;
}

MailMessage TestMessage(const QString& recipient)
{
    MailMessage message;
    message.recipients = {recipient.trimmed()};
    message.subject = QStringLiteral("Brivane: Test");
    message.bodyLines = {QStringLiteral("This is a test mail for EMail notification.")};
    message.mailer = QStringLiteral("Korvel test mail");
    return message;
}

int SendTestMail(IMailSender& sender, const MailAccount& account, const QString& recipient,
                 const std::atomic<int>* stop, record_frame::StatusSink& sink)
{
    return SendMailWithLines(sender, account, TestMessage(recipient), MailLines{}, stop, sink);
}

int SendMailWithLines(IMailSender& sender, const MailAccount& account, const MailMessage& message,
                      const MailLines& lines, const std::atomic<int>* stop, record_frame::StatusSink& sink)
{
    using namespace record_frame;
    const QString to = message.recipients.join(QStringLiteral(", "));
    sink.toTop();
    sink.line(Line(lines.section, lines.sending, {to}, kBlack));
    QString error;
    // The sender fills error only for the branches that need it; the last branch, which covers
    // both kMailRefused and kMailBadInput, shows it after the recipient.
    const int r = sender.Send(account, message, stop, &error);
    if (r == kMailSent)
        sink.line(Line(lines.section, lines.sent, {to}, kGreen));
    else if (r == kMailStopped)
        sink.line({kStoppedText, {}, 0, kRed});
    else if (r == kMailNoTls)
        sink.line(Line(lines.section, lines.noTls, {to}, kRed));
    else
        sink.line(Line(lines.section, lines.failed, {to, error}, kRed));
    return r;
}

} // namespace test_mail
