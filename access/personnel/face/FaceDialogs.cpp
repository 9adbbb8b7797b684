/*
 * Collects one answer per dialog and keeps it in members the caller reads after OK. The two
 * property dialogs start with OK disabled, enable it from OnRowChanged through the mask of
 * modified rows, and check the texts in accept, which goes on to the base class when they pass.
 * The capture dialogs share one base that lays out a label and two buttons and reports the choice
 * as the result code; the derived ones just pick text numbers and whether the second button must
 * show.
 */
#include "access/personnel/face/FaceDialogs.h"

#include "access/personnel/face/FaceRules.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QLabel>
#include <QPushButton>

using namespace face;

namespace {

const QSize kTemplateSize(186, 104);
const QString kHexDigits = QStringLiteral("0123456789abcdefABCDEF");
constexpr unsigned kDialogRefusalBox = MB_ICONERROR;

// data is the row's identity and also its bit number in ModifiedMask(), so it must stay below 32.
// A limit of 0 leaves the row's own limit alone.
CProperty* TextRow(unsigned mainId, unsigned stringId, uint32_t data, int limit, const QString& validChars = QString())
{
    auto* row = new CProperty(LangText(1, mainId, stringId), PropVariant::Bstr(QString()), QString(), data, QString(),
                              QString(), validChars);
    if (limit > 0)
        row->SetLimitText(limit);
    return row;
}

} // namespace

// ---- password ----

CDlgChangePassword::CDlgChangePassword(QWidget* parent)
    : PropertyDialogBase(parent, {1, kTerminalSection, 29}, kTemplateSize)
{
    m_new = TextRow(kTerminalSection, 30, kNewRow, 0, kHexDigits);
    m_confirm = TextRow(kPasswordCheckSection, 2, kConfirmRow, 0, kHexDigits);
    for (CProperty* row : {m_new, m_confirm}) {
        row->EnablePassword();
        row->ForceNoCase();
        // A key it does not take is refused where the operator sees it, never dropped behind the stars.
        row->SetRefusedHint(LangText(1, kTerminalSection, kHexOnlyText));
        AddRow(row);
    }
    OkButton()->setEnabled(false);
}

void CDlgChangePassword::OnRowChanged(CProperty*)
{
    // The new row is bit 0 and the confirm row bit 1, so the mask tested is 3 and an edit in
    // either enables OK; whether the two agree is left to accept.
    OkButton()->setEnabled((ModifiedMask() & ((1u << kNewRow) | (1u << kConfirmRow))) != 0);
}

void CDlgChangePassword::accept()
{
    const QString first = m_new->GetValue().ToString();
    const QString second = m_confirm->GetValue().ToString();
    if (first.compare(second, Qt::CaseInsensitive) != 0) {
        ExMessageBox(LangText(1, kPasswordCheckSection, 31), kDialogRefusalBox);
        return;
    }
    m_password = first;
    PropertyDialogBase::accept();
}

// ---- address ----

CDlgSetIPAddress::CDlgSetIPAddress(QWidget* parent) : PropertyDialogBase(parent, {1, kTerminalSection, 44}, kTemplateSize)
{
    m_rows[0] = TextRow(kTerminalPageSection, 3, kAddressRow, 0);
    m_rows[1] = TextRow(9, 8, kMaskRow, kNetworkTextMax);
    m_rows[2] = TextRow(9, 9, kGatewayRow, kNetworkTextMax);
    m_rows[3] = TextRow(kTerminalPageSection, 18, kDnsRow, kNetworkTextMax);
    for (CProperty* row : m_rows)
        AddRow(row);
    OkButton()->setEnabled(false);
}

CProperty* CDlgSetIPAddress::Row(uint32_t data) const
{
    // The ids 1, 2, 3 and 14 are not array positions, so the row is found by its data; an unknown
    // id gives nullptr.
    for (CProperty* row : m_rows)
        if (row->GetData() == data)
            return row;
    return nullptr;
}

void CDlgSetIPAddress::OnRowChanged(CProperty*)
{
    // An edit of the mask, gateway or DNS row alone leaves OK disabled, although accept checks all
    // four.
    OkButton()->setEnabled((ModifiedMask() & (1u << kAddressRow)) != 0);
}

void CDlgSetIPAddress::accept()
{
    const auto text = [this](uint32_t data) { return Row(data)->GetValue().ToString().trimmed(); };
    if (!IsValidNetworkSettings(text(kAddressRow), text(kMaskRow), text(kGatewayRow), text(kDnsRow))) {
        ExMessageBox(LangText(1, kTerminalSection, 50), kDialogRefusalBox);
        return;
    }
    // Written after the check has passed, so a refused entry leaves the earlier results untouched.
    m_address = text(kAddressRow);
    m_mask = text(kMaskRow);
    m_gateway = text(kGatewayRow);
    m_dns = text(kDnsRow);
    PropertyDialogBase::accept();
}

// ---- capture dialogs ----

CFaceCaptureDialog::CFaceCaptureDialog(const CFaceEnrollInfo& info, const Texts& texts, QWidget* parent)
    : CDlgBase(parent), m_info(info), m_texts(texts)
{
    // Before DluX and DluY convert them, the second button starts at 260 - 7 - 60 = 193 and the
    // first at 129, a gap of 4 between them; the label ends at 82, 7 above the buttons at 89.
    constexpr int kWidth = 260, kHeight = 110, kMargin = 7, kButtonW = 60, kButtonH = 14;
    setFixedSize(DluX(kWidth), DluY(kHeight));
    setWindowTitle(LangText(1, kFaceSection, 10));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setGeometry(DluX(kMargin), DluY(kMargin), DluX(kWidth - 2 * kMargin), DluY(kHeight - 3 * kMargin - kButtonH));
    const int top = DluY(kHeight - kMargin - kButtonH);
    m_second = new QPushButton(this);
    m_second->setGeometry(DluX(kWidth - kMargin - kButtonW), top, DluX(kButtonW), DluY(kButtonH));
    m_first = new QPushButton(this);
    m_first->setGeometry(DluX(kWidth - kMargin - 2 * kButtonW - 4), top, DluX(kButtonW), DluY(kButtonH));
    m_first->setDefault(true);
    connect(m_first, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_second, &QPushButton::clicked, this, [this] { done(kSkipAnswer); });
    Fill();
}

QString CFaceCaptureDialog::Text() const
{
    return m_text->text();
}

void CFaceCaptureDialog::Fill()
{
    CWaitCursor wait;
    // The instruction is appended after formatting, so its text does not pass through Fmt.
    m_text->setText(Fmt(LangText(1, kFaceSection, 11), m_info.EmployeeName, m_info.CardText, m_info.Code,
                        m_info.DepartmentName)
                    + LangText(1, kFaceSection, m_texts.instruction));
    m_first->setText(LangText(1, kFaceSection, m_texts.firstButton));
    m_second->setText(LangText(1, kFaceSection, m_texts.secondButton));
    // With three selected, positions 0 and 1 offer the second button and position 2 does not.
    m_second->setVisible(m_texts.skipAlways || SkipOffered(m_info.SelectedCount, m_info.Position));
    ApplyLanguageFont();
}

CDlgAddFace::CDlgAddFace(const CFaceEnrollInfo& info, QWidget* parent)
    : CFaceCaptureDialog(info, {9, 8, 7, false}, parent) {}

CDlgAddFacePhoto::CDlgAddFacePhoto(const CFaceEnrollInfo& info, QWidget* parent)
    : CFaceCaptureDialog(info, {9, 15, 7, false}, parent) {}

// The last value keeps the second button for a single employee too: here it leads back to the same
// picture, not on to the next employee.
CDlgReset::CDlgReset(const CFaceEnrollInfo& info, QWidget* parent) : CFaceCaptureDialog(info, {34, 36, 35, true}, parent) {}
