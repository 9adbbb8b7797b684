/*
 * Lets the operator choose where to search for controllers, starting from the choice stored last
 * time. Link mode 0 uses the serial port row, mode 1 the host and TCP port rows, and ShowLinkRows
 * shows only those that fit the mode. On OK the rows are read into a CtrlSearchTarget of the
 * dialog's own, which is stored first, then checked, and copied to the caller's target only if it
 * passes.
 */
#include "access/config/dialogs/DlgSearchCtrl.h"

#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

namespace {

constexpr unsigned kSection = 0xD0000003;
constexpr unsigned kRangeSection = 0xD0000004;
constexpr int kHostLimit = 255;
constexpr int kSearchMaxPort = 65535;

} // namespace

CAcDlgSearchCtrl::CAcDlgSearchCtrl(QWidget* parent, CtrlSearchTarget* target)
    : PropertyDialogBase(parent, {1, kRangeSection, 0}, QSize(200, 140)), m_target(target)
{
    const CtrlSearchTarget start = find_ctrl::Read(find_ctrl::Load(), LangText(0, 0, 3));

    auto* mode = new CProperty(LangText(1, kSection, 6), PropVariant::Bstr(QString()), QString(), kModeRow);
    mode->AddOption(LangText(1, kSection, 7), 0);
    mode->AddOption(LangText(1, kSection, 8), 1);
    mode->SetCurOptionItemData(uint32_t(start.link.CommMode));
    mode->SetValue(PropVariant::Bstr(mode->GetOptionByData(uint32_t(start.link.CommMode))));
    mode->AllowEdit(false);
    mode->SetSortList(false);

    auto* com = new CProperty(LangText(1, kSection, 9), PropVariant::Bstr(QString()), QString(), kComRow);
    // The option data, like CommData1, counts ports from 0, while the text counts from 1: a
    // CommData1 of 2 is shown as "3".
    for (int port = 0; port < find_ctrl::kComPorts; ++port)
        com->AddOption(QString::number(port + 1), uint32_t(port));
    com->SetCurOptionItemData(uint32_t(start.link.CommData1));
    com->SetValue(PropVariant::Bstr(QString::number(start.link.CommData1 + 1)));
    com->AllowEdit(false);
    com->SetSortList(false);

    auto* host = new CProperty(LangText(1, kSection, 10), PropVariant::Bstr(start.link.CommString), QString(), kHostRow);
    host->SetLimitText(kHostLimit);

    auto* port = new CProperty(LangText(1, kSection, 11), PropVariant::I4(start.link.CommData2), QString(), kPortRow);
    port->EnableSpinControl(true, 1, kSearchMaxPort);
    auto* first = new CProperty(LangText(1, kRangeSection, 1), PropVariant::I4(start.firstAddress), QString(), kFirstRow);
    first->EnableSpinControl(true, 0, find_ctrl::kMaxAddress);
    auto* last = new CProperty(LangText(1, kRangeSection, 2), PropVariant::I4(start.lastAddress), QString(), kLastRow);
    last->EnableSpinControl(true, 0, find_ctrl::kMaxAddress);

    for (CProperty* row : {mode, com, host, port, first, last})
        AddRow(row);
    // Must follow AddRow, because ShowLinkRows finds the rows through the property list.
    ShowLinkRows(start.link.CommMode);
}

CProperty* CAcDlgSearchCtrl::RowOf(Row row) const
{
    // PropList() is called on a non-const object, hence the cast; the lookup itself changes
    // nothing here.
    return const_cast<CAcDlgSearchCtrl*>(this)->PropList().FindItemByData(row);
}

// Rows of the other mode are disabled and hidden but keep their values, so switching the mode back
// and forth loses nothing.
void CAcDlgSearchCtrl::ShowLinkRows(int mode)
{
    RowOf(kComRow)->Enable(mode == 0);
    RowOf(kComRow)->Show(mode == 0);
    for (Row row : {kHostRow, kPortRow}) {
        RowOf(row)->Enable(mode == 1);
        RowOf(row)->Show(mode == 1);
    }
}

void CAcDlgSearchCtrl::OnRowChanged(CProperty* row)
{
    if (row->GetData() == kModeRow)
        ShowLinkRows(int(row->GetCurOptionItemData()));
}

void CAcDlgSearchCtrl::accept()
{
    // All rows are read whatever the mode, so the stored choice also keeps the settings of the
    // link not in use.
    CtrlSearchTarget chosen;
    chosen.link.CommMode = int(RowOf(kModeRow)->GetCurOptionItemData());
    chosen.link.CommString = RowOf(kHostRow)->GetValue().ToString();
    chosen.link.CommData1 = int(RowOf(kComRow)->GetCurOptionItemData());
    chosen.link.CommData2 = int(RowOf(kPortRow)->GetValue().ToInt64());
    chosen.firstAddress = int(RowOf(kFirstRow)->GetValue().ToInt64());
    chosen.lastAddress = int(RowOf(kLastRow)->GetValue().ToInt64());
    // The choice is kept even when it is refused below.
    find_ctrl::Save(chosen);
    if (chosen.link.CommMode == 1) {
        // Trimmed only after saving: the stored host keeps its spaces, the caller gets it without.
        // A host of spaces alone becomes empty and is refused, with the dialog left open.
        chosen.link.CommString = chosen.link.CommString.trimmed();
        if (chosen.link.CommString.isEmpty()) {
            ExMessageBox(LangText(1, kRangeSection, 3), MB_ICONERROR);
            return;
        }
    }
    // Without a target the choice is only stored. The fields are copied one by one, so whatever
    // else the caller's link holds stays as it was.
    if (m_target) {
        m_target->link.CommMode = chosen.link.CommMode;
        m_target->link.CommString = chosen.link.CommString;
        m_target->link.CommData1 = chosen.link.CommData1;
        m_target->link.CommData2 = chosen.link.CommData2;
        m_target->firstAddress = chosen.firstAddress;
        m_target->lastAddress = chosen.lastAddress;
    }
    done(IDOK);
}

#include "moc_DlgSearchCtrl.cpp"
