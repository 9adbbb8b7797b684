#pragma once

// The communication password dialog: the new password twice (four hexadecimal digits, or empty
// for the default password) and whether the controllers take it too.

#include "access/personnel/frame/PropertyDialogBase.h"

namespace comm_pass {

constexpr unsigned kSection = 0xD0000028;

// What OK does with the two texts: accept, refuse with a message, or ask first.
enum class Check { Accept, Mismatch, WrongLength, AskDefault };
Check CheckTexts(const QString& first, const QString& second, quint16 defaultPassword);
// The dialog's text of a password: "%04X", empty for the default one.
QString TextOf(quint16 password, quint16 defaultPassword);
// The password of an accepted text: the default one for an empty text.
quint16 PasswordOf(const QString& text, quint16 defaultPassword);

} // namespace comm_pass

class CAcDlgChangeCommPass : public PropertyDialogBase {
    Q_OBJECT
public:
    enum Row : uint32_t { kPasswordRow = 0, kConfirmRow = 1, kApplyRow = 2 };

    explicit CAcDlgChangeCommPass(QWidget* parent = nullptr, const QString& password = QString());

    // After OK: the accepted text and whether the controllers take it.
    const QString& PasswordText() const { return m_password; }
    bool Apply() const { return m_apply; }

    CProperty* RowOf(Row row) const;
    void accept() override;

protected:
    void OnRowChanged(CProperty* row) override;

private:
    QString m_password;
    bool m_apply = true;
};
