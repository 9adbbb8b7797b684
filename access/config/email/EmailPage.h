#pragma once

// The e-mail site's page: the mail notification settings (row 1 of the settings table) in a
// property grid, saved on the page's own worker, and a test mail to the first recipient through
// the installation's sender account, also on that worker.

#include "access/config/email/MailSender.h"
#include "access/config/email/TestMail.h"
#include "access/personnel/frame/SettingsPageBase.h"
#include "access/service/MailSettings.h"

#include <functional>
#include <map>
#include <memory>

class CAcDockEmailProp : public SettingsPageBase {
public:
    static constexpr unsigned kSection = test_mail::kSection;
    static constexpr unsigned kServerSection = 0xD0010018;
    static constexpr unsigned kMenuSection = 0xD0011780;
    static constexpr unsigned kHelpTopic = 1288;
    static constexpr unsigned kCmdSendTest = 32892;
    // Property ids: the bits of the modified mask.
    enum PropId : uint32_t {
        kEnableEvent = 0, kEnableAlarm = 1, kServer = 2, kPort = 3, kAccount = 4, kPassword = 5,
        kNotify1 = 6, kNotify2 = 7, kNotify3 = 8,
        kNotificationGroup = 29, kServerGroup = 30, kRecipientGroup = 31,
    };
    // The settings' lines (section kSection).
    static constexpr unsigned kTextSaved = 51;
    static constexpr unsigned kTextSaveFailed = 52;
    static constexpr unsigned kTextReadFailed = 59;
    static constexpr unsigned kTextSaving = kSavingText;   // in section kSavingSection

    // Makes the sender of the test mail (the SMTP sender by default; tests stand a fake in).
    using SenderMaker = std::function<std::unique_ptr<IMailSender>()>;

    CAcDockEmailProp();
    // The worker calls this page: it ends before the page's members go.
    ~CAcDockEmailProp() override { Slot().endNow(); }

    void SetSenderMaker(SenderMaker maker) { m_senderMaker = std::move(maker); }

    void StartFirstLoad() override;
    int InitPropList() override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnSave() override;

    // Reads the settings into the grid; false (and the error reported) when they cannot be read:
    // Save then stays off until a read succeeds.
    bool ReadSettings();
    bool SettingsRead() const { return m_readOk; }
    // Send Test: refused with a message without a sender account or a first recipient.
    void OnSendTest();
    bool SendTestEnabled() const;
    bool SaveEnabled() const override;

    const CMailSettings& Settings() const { return m_settings; }
    CProperty* Row(uint32_t id) const;

protected:
    void AddPageCommands() override;

private:
    void CreateRows();
    void ShowSettings();
    CMailSettings PageValues() const;
    // The fields of the rows marked in `changed` from the page's values over the stored ones.
    static void TakeChanged(CMailSettings& stored, const CMailSettings& page, uint32_t changed);

    CMailSettings m_settings;
    bool m_readOk = false;
    std::map<uint32_t, CProperty*> m_rows;
    SenderMaker m_senderMaker;
};
