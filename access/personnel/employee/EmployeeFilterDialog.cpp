/*
 * Shows a copy of the caller's filter as five property rows and, on OK, takes the changed rows
 * into that copy. The constructor loads the choices, builds the rows and then reports what could
 * not be read; accept gathers the values, lets ApplyEdits check and copy them, and closes the
 * dialog only when that succeeds. A row's id is at once its index in m_rows, the id of its
 * property and its bit in the modified mask, so the three must stay in step.
 */
#include "access/personnel/employee/EmployeeFilterDialog.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/employee/EmployeeTexts.h"
#include "access/personnel/frame/NameProperty.h"
#include "core/ErrorMessage.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"

using namespace employee_filter;

namespace {

constexpr QSize kFilterDialogSize(230, 150);
const QString kFilterCardMask = QStringLiteral("DDDDDDDDDDDDD");
const QString kFilterCardTemplate = QStringLiteral("_____________");

QString FilterText(unsigned id)
{
    return employee_text::Text(1, employee_text::kFilterSection, id);
}

} // namespace

CAcDlgEmpFilter::CAcDlgEmpFilter(QWidget* parent, const CEmployeeFilter& filter, EmployeeFilterOffer offer)
    : PropertyDialogBase(parent, {1, 10, 2023}, kFilterDialogSize), m_filter(filter), m_offer(offer)
{
    // The fixed options go in first, so no list is empty even when the database cannot be opened.
    // AddChoiceRow depends on that.
    Choices choices = BaseChoices();
    const QVector<int> failures = LoadChoices(choices);

    auto* name = new CNameProperty(FilterText(2), NameRow, kNameLength);
    name->SetValue(PropVariant::Bstr(m_filter.Name));
    // The original value is set to the same text, so the row starts out unchanged.
    name->SetOriginalValue(PropVariant::Bstr(m_filter.Name));
    m_rows[NameRow] = name;
    AddRow(name);
    // A department that no longer exists shows as the first option, any. Its id stays in the
    // filter unless the operator changes the row, because only changed rows are copied.
    AddChoiceRow(DepartmentRow, 4, choices.departments, ChoiceIndex(choices.departments, m_filter.DepartmentID));
    AddChoiceRow(GroupRow, 15, choices.groups, ChoiceIndex(choices.groups, m_filter.EmployeesID));
    auto* card = new CProperty(FilterText(13), PropVariant::Bstr(m_filter.Card), QString(), CardRow, kFilterCardMask,
                               kFilterCardTemplate);
    card->SetLimitText(card_number::kTypedDigits);
    m_rows[CardRow] = card;
    AddRow(card);
    AddChoiceRow(StateRow, 24, choices.states, ChoiceIndex(choices.states, StateValue(m_filter.State)));
    // Rows that are not offered are built all the same and merely hidden, so accept can read every
    // entry of m_rows without testing for null.
    m_rows[GroupRow]->Show(m_offer.group, false);
    m_rows[StateRow]->Show(m_offer.state, false);
    PropList().AdjustLayout();

    // The messages wait until the rows are complete, and each failed read gets its own box. The
    // dialog stays usable with whatever options were loaded.
    for (const int failure : failures)
        ExMessageBox(HarbixGetErrorMessage(failure), MB_ICONERROR);
}

CAcDlgEmpFilter::~CAcDlgEmpFilter() = default;

CProperty* CAcDlgEmpFilter::Property(employee_filter::Row row) const
{
    return m_rows[row];
}

// The list must not be empty and the selected index must lie within it, since neither is checked
// here.
void CAcDlgEmpFilter::AddChoiceRow(employee_filter::Row row, unsigned nameText, const QVector<Choice>& choices,
                                   int selected)
{
    const Choice& shown = choices[selected];
    auto* property = new CProperty(FilterText(nameText), PropVariant::Bstr(shown.text), QString(), uint32_t(row));
    // Values travel as unsigned item data. The any group, -1, is held as 4294967295 and becomes -1
    // again when accept converts it to int.
    for (const Choice& choice : choices)
        property->AddOption(choice.text, uint32_t(choice.value));
    property->SetCurOptionItemData(uint32_t(shown.value));
    // Keeps the options in the order they were added, with the any or all option at the top.
    property->SetSortList(false);
    m_rows[row] = property;
    AddRow(property);
}

void CAcDlgEmpFilter::accept()
{
    Edits edits;
    edits.name = m_rows[NameRow]->GetValue().ToString();
    edits.departmentId = int(m_rows[DepartmentRow]->GetCurOptionItemData());
    edits.groupId = int(m_rows[GroupRow]->GetCurOptionItemData());
    edits.card = m_rows[CardRow]->GetValue().ToString();
    edits.state = int(m_rows[StateRow]->GetCurOptionItemData());
    // A row the build does not offer is never copied.
    quint32 modified = ModifiedMask();
    if (!m_offer.group)
        modified &= ~(1u << GroupRow);
    // The state row is held back by its own argument, while the group row was taken out of the
    // mask above.
    const int result = ApplyEdits(edits, modified, m_offer.state, card_number::CurrentCardFormat(), m_filter);
    if (result < 0) {
        ExMessageBox(HarbixGetErrorMessage(result), MB_ICONERROR);
        // The card is the only value ApplyEdits can refuse, so the selection goes back to that
        // row. Returning before the base accept keeps the dialog open.
        PropList().SetCurSel(m_rows[CardRow]);
        return;
    }
    PropertyDialogBase::accept();
}

#include "moc_EmployeeFilterDialog.cpp"
