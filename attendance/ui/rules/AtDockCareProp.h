#pragma once

// The employee-care page: the care switch, the arrival time, the mail server with its account
// and three care addresses, kept in the settings row the access side's mail settings share. The
// row is saved only once it was read, so defaults never overwrite it. "Send Test" mails the
// first care address with the stored settings, on the page's worker.

#include "access/config/email/MailSender.h"
#include "attendance/engine/CareSettings.h"
#include "access/personnel/frame/SettingsPageBase.h"

#include <map>
#include <memory>

class CAtDockCareProp : public SettingsPageBase {
public:
    static constexpr unsigned kSection = 0xD0010018;
    static constexpr unsigned kMenuSection = 0xD0011780;
    static constexpr unsigned kHelpTopic = 1288;
    static constexpr unsigned kCmdSendTest = 32892;
    enum PropId : uint32_t {
        kEnableCare = 0, kArriveTime = 1, kServer = 2, kPort = 3, kAccount = 4, kPassword = 5,
        kMail1 = 6, kMail2 = 7, kMail3 = 8,
    };
    static constexpr unsigned kTextReadFailed = 59;

    using SenderMaker = std::function<std::unique_ptr<IMailSender>()>;

    CAtDockCareProp();
    // The worker calls this page: it ends before the page's members go.
    ~CAtDockCareProp() override { Slot().endNow(); }

    void SetSenderMaker(SenderMaker maker) { m_senderMaker = std::move(maker); }

    void StartFirstLoad() override;
    int InitPropList() override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnSave() override;
    bool SaveEnabled() const override;

    // Reads the settings into the rows; false (reported) when they cannot be read.
    bool ReadSettings();
    bool SettingsRead() const { return m_readOk; }
    void OnSendTest();
    bool SendTestEnabled() const;

    const CCareSettings& Settings() const { return m_settings; }
    CProperty* Row(uint32_t id) const;

    // The test mail of the stored settings: their account, to the first care address.
    static MailAccount AccountOf(const CCareSettings& settings);
    static MailMessage TestMessage(const CCareSettings& settings);

protected:
    void AddPageCommands() override;

private:
    void CreateRows();
    void ShowSettings();
    CCareSettings PageValues() const;
    // The fields of the rows marked in `changed` from the page's values over the stored ones.
    static void TakeChanged(CCareSettings& stored, const CCareSettings& page, uint32_t changed);

    CCareSettings m_settings;
    bool m_readOk = false;
    std::map<uint32_t, CProperty*> m_rows;
    SenderMaker m_senderMaker;
};
