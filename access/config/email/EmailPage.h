#pragma once

// The e-mail site's page: the mail notification settings (row 1 of the settings table) in a
// property grid, saved on the page's own worker, and a test mail to the first recipient through
// the installation's sender account, also on that worker.

#include "access/config/email/MailSender.h"
#include "access/config/email/TestMail.h"
#include "access/service/MailSettings.h"
#include "access/shell/AcSitePane.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/propgrid/DockPropPane.h"

#include <functional>
#include <map>
#include <memory>

class QMenu;

class CAcDockEmailProp : public CDockPropPane, public IAcSitePane {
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
    static constexpr unsigned kTextSaving = 110;   // in section 0xD0010001

    // Makes the sender of the test mail (the SMTP sender by default; tests stand a fake in).
    using SenderMaker = std::function<std::unique_ptr<IMailSender>()>;

    CAcDockEmailProp();
    ~CAcDockEmailProp() override;

    void SetSenderMaker(SenderMaker maker) { m_senderMaker = std::move(maker); }

    // The site's view.
    void OnPaneCreated() override;
    void StartFirstLoad() override;
    int WorkerRunning() const override { return m_slot.busy() ? 1 : 0; }
    int StopValue() const override { return m_slot.worker().StopValue(); }
    void SetStop(int value) override { m_slot.worker().SetStop(value); }
    void WaitWorker() override { m_slot.waitForEnd(); }
    int FirstLoadPending() const override { return 0; }
    int IsModified() const override { return m_modifiedMask != 0 ? 1 : 0; }
    void Save() override { OnSave(); }
    void ClearModify() override;

    int InitPropList() override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnSave() override;
    void OnContextHelp(uint32_t propId) override;

    // Reads the settings into the grid; false (and the error reported) when they cannot be read:
    // Save then stays off until a read succeeds.
    bool ReadSettings();
    bool SettingsRead() const { return m_readOk; }
    // Send Test: refused with a message without a sender account or a first recipient.
    void OnSendTest();
    bool SendTestEnabled() const;
    bool SaveEnabled() const;
    // The context menu of the page (caller owns it).
    QMenu* CreatePopupMenu();

    const CMailSettings& Settings() const { return m_settings; }
    CProperty* Row(uint32_t id) const;
    WorkerSlot& Slot() { return m_slot; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateRows();
    void ShowSettings();
    CMailSettings PageValues() const;
    void Report(const QString& text, uint32_t colour) const;
    int StartWorker(std::function<void(record_frame::StatusSink&)> body);

    CMailSettings m_settings;
    uint32_t m_modifiedMask = 0;
    bool m_readOk = false;
    std::map<uint32_t, CProperty*> m_rows;
    SenderMaker m_senderMaker;
    WorkerSlot m_slot;
};
