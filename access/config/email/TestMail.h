#pragma once

// The test mail of the e-mail settings: the installation's sender account it goes out through
// (a container of the profile, the password kept protected) and the mail itself, as values for
// the page's worker.

#include "access/config/email/MailSender.h"
#include "access/personnel/frame/StatusLine.h"

#include <atomic>

class CPropertiesManager;

namespace test_mail {

constexpr unsigned kSection = 0xD0000038;
// Lines and messages of the e-mail page (section kSection).
constexpr unsigned kTextSending = 53;
constexpr unsigned kTextSent = 54;
constexpr unsigned kTextFailed = 55;
constexpr unsigned kTextNoTls = 56;
constexpr unsigned kTextNoAccount = 57;
constexpr unsigned kTextNoRecipient = 58;

// The profile container of the sender account and its keys (Host, Login, Password, Sender).
inline const char* const kContainer = "TestMailSender";
constexpr quint16 kPort = 25;

// The sender account of the profile, port 25. A password found in clear (typed in by the
// installer) is read and stored back protected.
MailAccount ReadSenderAccount(CPropertiesManager& profile);
// Writes the account with its password protected; false when the password cannot be protected
// (nothing is written then).
bool WriteSenderAccount(CPropertiesManager& profile, const MailAccount& account);

// Why a test mail is not attempted: nothing to refuse, no sender account (host or sender address
// missing), or no first recipient.
enum class Refusal { None, NoAccount, NoRecipient };
Refusal CheckTestMail(const MailAccount& account, const QString& recipient);

// The mail to the first recipient.
MailMessage TestMessage(const QString& recipient);

// Sends the test mail on the worker: the start line, then the green line, or the red line with
// the server's words (the refusal of an open link when the server offers no TLS). Returns the
// sender's result.
int SendTestMail(IMailSender& sender, const MailAccount& account, const QString& recipient,
                 const std::atomic<int>* stop, record_frame::StatusSink& sink);

// The lines of a test mail in a page's section: sending, sent, failed (with the server's words)
// and refused for want of encryption; each takes the recipient first.
struct MailLines {
    unsigned section = kSection;
    unsigned sending = kTextSending;
    unsigned sent = kTextSent;
    unsigned failed = kTextFailed;
    unsigned noTls = kTextNoTls;
};
// Sends a message on the worker with those lines around it. Returns the sender's result.
int SendMailWithLines(IMailSender& sender, const MailAccount& account, const MailMessage& message,
                      const MailLines& lines, const std::atomic<int>* stop, record_frame::StatusSink& sink);

} // namespace test_mail
