#include "access/personnel/card/CardDialogs.h"

#include "access/personnel/card/CardNumber.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/propgrid/PropList.h"

using namespace card_rules;

namespace {

constexpr QSize kAddCardSize(200, 90);

quint64 RowNumber(const CProperty* row)
{
    return ReadLeadingUnsigned(row->GetValue().ToString(), 64);
}

} // namespace

CAcDlgAddCard::CAcDlgAddCard(QWidget* parent) : PropertyDialogBase(parent, {1, kAddCardSection, 0}, kAddCardSize)
{
    for (int id : {1, 2}) {
        auto* row = new CProperty(LangText(1, kAddCardSection, unsigned(id)), PropVariant::UI8(1), QString(), uint32_t(id));
        row->SetLimitText(card_number::kTypedDigits);
        (id == 1 ? m_start : m_end) = row;
        AddRow(row);
    }
    PropList().AdjustLayout();
}

CAcDlgAddCard::~CAcDlgAddCard() = default;

void CAcDlgAddCard::OnRowChanged(CProperty* row)
{
    const int id = int(row->GetData());
    if (id != 1 && id != 2)
        return;
    m_range = ClampRange({RowNumber(m_start), RowNumber(m_end)}, id);
    ShowRange();
}

void CAcDlgAddCard::ShowRange()
{
    const auto show = [](CProperty* row, quint64 value) {
        if (RowNumber(row) != value || row->GetValue().ToString() != QString::number(value))
            row->SetValue(PropVariant::UI8(value));
    };
    show(m_start, m_range.start);
    show(m_end, m_range.end);
}

int CAcDlgAddCard::Confirm(const QString& question)
{
    return ExMessageBox(question, MB_OKCANCEL | MB_ICONINFORMATION);
}

void CAcDlgAddCard::accept()
{
    PropList().EndEditItem(true);
    m_range = ClampRange(ClampRange({RowNumber(m_start), RowNumber(m_end)}, 1), 2);
    ShowRange();
    const QString question = Fmt(LangText(1, kAddCardSection, 3), m_range.start, m_range.end, m_range.end - m_range.start + 1);
    if (Confirm(question) == IDCANCEL)
        return;
    PropertyDialogBase::accept();
}
