#pragma once

// The small dialogs of the face sites. The terminal pane asks for a new device password
// (CDlgChangePassword) or new network settings (CDlgSetIPAddress) before its worker starts;
// the face pane's registration walks show CDlgAddFace, CDlgAddFacePhoto and CDlgReset for one
// employee at a time. None of them talks to a device or the database.

#include "access/personnel/face/FaceWalks.h"
#include "access/personnel/frame/PropertyDialogBase.h"
#include "ui/dialogs/DlgBase.h"

class CProperty;
class QLabel;
class QPushButton;

class CDlgChangePassword : public PropertyDialogBase {
public:
    static constexpr uint32_t kNewRow = 0;
    static constexpr uint32_t kConfirmRow = 1;
    // The hint a password row shows when it refuses a key (section kTerminalSection).
    static constexpr unsigned kHexOnlyText = 51;

    explicit CDlgChangePassword(QWidget* parent = nullptr);

    // The result after OK; never logged or shown.
    QString NewPassword() const { return m_password; }
    CProperty* Row(uint32_t data) const { return data == kNewRow ? m_new : m_confirm; }

    // Both entries must agree (ignoring case); a mismatch is told and the dialog stays.
    void accept() override;

protected:
    void OnRowChanged(CProperty*) override;

private:
    CProperty* m_new = nullptr;
    CProperty* m_confirm = nullptr;
    QString m_password;
};

class CDlgSetIPAddress : public PropertyDialogBase {
public:
    static constexpr uint32_t kAddressRow = 1;
    static constexpr uint32_t kMaskRow = 2;
    static constexpr uint32_t kGatewayRow = 3;
    static constexpr uint32_t kDnsRow = 14;

    explicit CDlgSetIPAddress(QWidget* parent = nullptr);

    QString Address() const { return m_address; }
    QString Mask() const { return m_mask; }
    QString Gateway() const { return m_gateway; }
    QString Dns() const { return m_dns; }
    CProperty* Row(uint32_t data) const;

    // Takes the four texts; ones that are no dotted IPv4 addresses (or no contiguous mask) are
    // refused with a message and the dialog stays.
    void accept() override;

protected:
    void OnRowChanged(CProperty*) override;

private:
    CProperty* m_rows[4] = {};
    QString m_address, m_mask, m_gateway, m_dns;
};

// What the three capture dialogs share: the employee's text, the first button (IDOK) and the
// second (result 5); Esc or the close box give IDCANCEL.
class CFaceCaptureDialog : public CDlgBase {
public:
    struct Texts {
        unsigned instruction;
        unsigned firstButton;
        unsigned secondButton;
        bool skipAlways;   // the second button is shown for a single employee too
    };
    CFaceCaptureDialog(const face::CFaceEnrollInfo& info, const Texts& texts, QWidget* parent = nullptr);

    const face::CFaceEnrollInfo& Info() const { return m_info; }
    QString Text() const;
    QPushButton* FirstButton() const { return m_first; }
    QPushButton* SecondButton() const { return m_second; }

private:
    // The employee's text and the buttons (the wait cursor meanwhile).
    void Fill();

    face::CFaceEnrollInfo m_info;
    Texts m_texts;
    QLabel* m_text = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
};

// While the enrolment terminal takes the picture: IDOK fetches the face, 5 skips.
class CDlgAddFace : public CFaceCaptureDialog {
public:
    explicit CDlgAddFace(const face::CFaceEnrollInfo& info, QWidget* parent = nullptr);
};

// Before a photo file is chosen: IDOK chooses it, 5 skips.
class CDlgAddFacePhoto : public CFaceCaptureDialog {
public:
    explicit CDlgAddFacePhoto(const face::CFaceEnrollInfo& info, QWidget* parent = nullptr);
};

// After the face could not be fetched: IDOK takes a new picture, 5 goes back to the same one.
class CDlgReset : public CFaceCaptureDialog {
public:
    explicit CDlgReset(const face::CFaceEnrollInfo& info, QWidget* parent = nullptr);
};
