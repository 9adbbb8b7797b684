/*
 * Lets the operator pick a date and a time of day in two property rows and joins them into one
 * QDateTime on OK. Each row carries a full date and time; the part flags limit what it is for, and
 * Combine takes only the date of the first and the time of the second. Cancel never reaches
 * accept, so the result then stays invalid.
 */
#include "access/config/dialogs/DlgSelTime.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/CommandTarget.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"

#include <QFrame>
#include <QPushButton>

namespace {

constexpr uint32_t kRowData = 1;
constexpr unsigned kDateParts = 1 | 2 | 4;      // year, month, day
constexpr unsigned kTimeParts = 16 | 32 | 64;   // hour, minute, second
constexpr int kPropListId = 6000;

} // namespace

CDlgSelTime::CDlgSelTime(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, 0xD0000033, 0));
    setFixedSize(DluX(202), DluY(98));
    m_propList = new CPropList(this, kPropListId);
    m_propList->setGeometry(DluX(7), DluY(7), DluX(188), DluY(61));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(DluX(7), DluY(72), DluX(188), 2);
    auto* ok = new QPushButton(LangText(1, 2, 1), this);
    auto* cancel = new QPushButton(LangText(1, 2, 2), this);
    ok->setGeometry(DluX(65), DluY(77), DluX(62), DluY(14));
    cancel->setGeometry(DluX(133), DluY(77), DluX(62), DluY(14));
    ok->setDefault(true);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    connect(ok, &QPushButton::clicked, this, &CDlgBase::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // One clock reading serves both rows. Two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    m_date = new CPropDateTime(LangText(1, 0xD0000033, 1), now, QString(), kRowData, kDateParts);
    m_time = new CPropDateTime(LangText(1, 0xD0000033, 2), now, QString(), kRowData, kTimeParts);
    m_propList->AddProperty(m_date);
    m_propList->AddProperty(m_time);
    ApplyLanguageFont();
}

QDateTime CDlgSelTime::Combine(const QDateTime& date, const QDateTime& time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QTime t = time.time();
    // Building the time anew from its parts drops the milliseconds: 07:05:03.999 becomes 07:05:03.
    return QDateTime(date.date(), QTime(t.hour(), t.minute(), t.second()));
}

void CDlgSelTime::accept()
{
    // Set before done(), so the result is in place when the dialog reports that it has finished.
    m_result = Combine(m_date->GetDate(), m_time->GetDate());
    done(IDOK);
}

#include "moc_DlgSelTime.cpp"
