/*
 * Takes a new communication password typed twice and, on OK, lets CheckTexts decide whether to
 * accept, refuse or ask. The comm_pass functions work on plain texts and numbers without the
 * dialog, with an empty text standing for the default password. m_password and m_apply change only
 * once accept has passed the check.
 */
#include "access/config/dialogs/DlgChangeCommPass.h"

#include "controller/CommSettings.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include <QPushButton>

namespace {

constexpr int kPasswordLength = 4;
const QString kHexDigits = QStringLiteral("0123456789abcdefABCDEF");

QString HexText(quint16 password)
{
    // Pads with zeros to four digits: 0x1F gives "001F".
    return QStringLiteral("%1").arg(password, kPasswordLength, 16, QLatin1Char('0')).toUpper();
}

} // namespace

namespace comm_pass {

Check CheckTexts(const QString& first, const QString& second, quint16 defaultPassword)
{
    // Compared first, so that the later tests need to look at one text only. Case does not count:
    // "ab12" matches "AB12".
    if (first.compare(second, Qt::CaseInsensitive) != 0)
        return Check::Mismatch;
    if (!first.isEmpty() && first.size() != kPasswordLength)
        return Check::WrongLength;
    // Typing the default password out is treated like leaving the text empty: with a default of
    // 0x001F, "001f" asks too.
    if (first.isEmpty() || first.compare(HexText(defaultPassword), Qt::CaseInsensitive) == 0)
        return Check::AskDefault;
    return Check::Accept;
}

QString TextOf(quint16 password, quint16 defaultPassword)
{
    return password == defaultPassword ? QString() : HexText(password);
}

quint16 PasswordOf(const QString& text, quint16 defaultPassword)
{
    // Expects an accepted text of four hexadecimal digits, which always fits 16 bits: "1F2E" gives
    // 7982.
    return text.isEmpty() ? defaultPassword : quint16(text.toUInt(nullptr, 16));
}

} // namespace comm_pass

CAcDlgChangeCommPass::CAcDlgChangeCommPass(QWidget* parent, const QString& password)
    : PropertyDialogBase(parent, {1, comm_pass::kSection, 0}, QSize(200, 90)), m_password(password)
{
    OkButton()->setEnabled(false);
    for (Row row : {kPasswordRow, kConfirmRow}) {
        // The row number also picks the label, texts 1 and 2, and the row's bit in ModifiedMask.
        auto* text = new CProperty(LangText(1, comm_pass::kSection, 1 + row), PropVariant::Bstr(password), QString(),
                                   row, QString(), QString(), kHexDigits);
        text->SetLimitText(kPasswordLength);
        text->EnablePassword(true);
        AddRow(text);
    }
    auto* apply = new CProperty(LangText(1, comm_pass::kSection, 3), PropVariant::Bstr(LangText(0, 0, 5)), QString(),
                                kApplyRow);
    apply->AddOption(LangText(0, 0, 5), 1);
    apply->AddOption(LangText(0, 0, 4), 0);
    apply->SetCurOptionItemData(1);
    apply->AllowEdit(false);
    apply->SetSortList(false);
    AddRow(apply);
}

CProperty* CAcDlgChangeCommPass::RowOf(Row row) const
{
    return const_cast<CAcDlgChangeCommPass*>(this)->PropList().FindItemByData(row);
}

void CAcDlgChangeCommPass::OnRowChanged(CProperty* row)
{
    if (row->GetData() == kApplyRow && row->IsModified())
        ExMessageBox(LangText(1, comm_pass::kSection, 9), MB_ICONWARNING);
    // The mask is binary 011, so changing the apply row alone (bit 2) does not enable OK.
    OkButton()->setEnabled((ModifiedMask() & ((1u << kPasswordRow) | (1u << kConfirmRow))) != 0);
}

void CAcDlgChangeCommPass::accept()
{
    const QString first = RowOf(kPasswordRow)->GetValue().ToString();
    const QString second = RowOf(kConfirmRow)->GetValue().ToString();
    switch (comm_pass::CheckTexts(first, second, GetDefaultCommPassword())) {
    case comm_pass::Check::Mismatch:
        ExMessageBox(LangText(1, comm_pass::kSection, 11), MB_ICONERROR);
        return;
    case comm_pass::Check::WrongLength:
        ExMessageBox(LangText(1, comm_pass::kSection, 10), MB_ICONERROR);
        return;
    case comm_pass::Check::AskDefault:
        // Anything but OK in the question leaves the dialog open with the texts as typed.
        if (ExMessageBox(LangText(1, comm_pass::kSection, 21), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return;
        break;
    case comm_pass::Check::Accept:
        break;
    }
    m_password = first;
    // The row starts on option 1, to apply, so an unmodified row means yes.
    m_apply = !RowOf(kApplyRow)->IsModified();
    done(IDOK);
}

#include "moc_DlgChangeCommPass.cpp"
