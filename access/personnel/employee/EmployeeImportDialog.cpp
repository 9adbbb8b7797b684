/*
 * Lets the operator edit a private copy of the import settings in a property list. The constructor
 * builds one row for each setting from the copy, and a change of a row is read back into it, after
 * which visibility, enabling and names of all rows are worked out afresh from the copy. Accepting
 * reads all rows once more, so Param() then matches what the list shows. An error of loading the
 * access groups is kept from construction until exec(), which tells it instead of opening the
 * dialog.
 */
#include "access/personnel/employee/EmployeeImportDialog.h"

#include "access/personnel/employee/EmployeeFilterForm.h"
#include "access/personnel/employee/EmployeeTexts.h"
#include "core/ErrorMessage.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"

#include <QTimer>

using namespace import_form;

namespace {

constexpr QSize kImportDialogSize(250, 300);
constexpr int kSheetGroupText = 1;
constexpr int kColumnGroupText = 5;
constexpr int kLoadFailedText = 44;

QString ImportDialogText(unsigned id)
{
    return employee_text::Text(1, employee_text::kImportSection, id);
}

// A choice row showing the option whose value is `value` (else the last one).
CProperty* ChoiceRow(const QString& name, int id, const QVector<Option>& options, int value)
{
    // The last option is the starting point, so a stored value that is no longer offered falls
    // back to it. Without options the row stays empty and no selection is made.
    const Option* shown = options.isEmpty() ? nullptr : &options.back();
    for (const Option& option : options)
        if (option.value == value)
            shown = &option;
    auto* row = new CProperty(name, PropVariant::Bstr(shown ? shown->text : QString()), QString(), uint32_t(id));
    for (const Option& option : options)
        row->AddOption(option.text, uint32_t(option.value));
    if (shown)
        row->SetCurOptionItemData(uint32_t(shown->value));
    // Keeps the options in the order given, which is also what makes "the last one" mean the same
    // on screen as here.
    row->SetSortList(false);
    return row;
}

} // namespace

// Relies on the order of the row ids: those up to EndLine go under the sheet heading, the later
// ones under the columns. The row states are applied at the end, when all rows exist.
CAcDlgEmpImport::CAcDlgEmpImport(QWidget* parent, const CEmpImportParam& param)
    : PropertyDialogBase(parent, {1, employee_text::kImportSection, 0}, kImportDialogSize), m_param(param)
{
    auto* sheet = new CProperty(ImportDialogText(kSheetGroupText), 0, false);
    auto* columns = new CProperty(ImportDialogText(kColumnGroupText), 0, false);
    for (int row = FirstRow; row <= LastRow; ++row)
        (row <= EndLine ? sheet : columns)->AddSubItem(MakeRow(row));
    AddRow(sheet);
    AddRow(columns);
    ShowRowStates();
}

CAcDlgEmpImport::~CAcDlgEmpImport() = default;

CProperty* CAcDlgEmpImport::Property(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : it->second;
}

// Creates one row from the copy of the settings and records it under its id, where Property() and
// ShowRowStates() find it.
CProperty* CAcDlgEmpImport::MakeRow(int row)
{
    const QString name = ImportDialogText(StateOf(row, m_param).nameText);
    CProperty* property = nullptr;
    if (row == SheetName) {
        property = new CProperty(name, PropVariant::Bstr(m_param.SheetName), QString(), uint32_t(row));
    } else if (row == StartLine || row == EndLine) {
        property = new CProperty(name, PropVariant::UI4(quint32(Value(m_param, row))), QString(), uint32_t(row));
        property->EnableSpinControl(true, 1, kImportLastRow);
    } else if (row == AddDepartment) {
        property = new CProperty(name, PropVariant::Bool(m_param.AddDepartment != 0), QString(), uint32_t(row));
    } else if (row == GroupID) {
        // Every access group; the stored one preselected, else the last listed.
        employee_filter::Choices choices;
        // The constructor cannot return an error, so it is kept for exec(). The row is still
        // created, as the other methods expect it.
        m_loadResult = employee_filter::LoadGroupChoices(choices);
        QVector<Option> groups;
        for (const employee_filter::Choice& choice : choices.groups)
            groups << Option{choice.text, choice.value};
        property = ChoiceRow(name, row, groups, m_param.GroupID);
        // The preselected group may differ from the stored one, for example when that group was
        // deleted; the settings have to follow what is shown.
        m_param.GroupID = int(property->GetCurOptionItemData());
    } else {
        property = ChoiceRow(name, row, Options(row), Value(m_param, row));
    }
    m_rows[row] = property;
    return property;
}

// Works from the settings, not from the rows, so a changed row must be read with ReadRow() before
// this is called.
void CAcDlgEmpImport::ShowRowStates()
{
    for (const auto& [row, property] : m_rows) {
        const RowState state = StateOf(row, m_param);
        property->Show(state.shown, false);
        property->Enable(state.enabled);
        property->SetName(ImportDialogText(state.nameText), false);
    }
    PropList().AdjustLayout();
    // Rows a choice shows or renames fit as the first ones did: once the choice's edit has
    // ended, since a wider box ends an open edit.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { FitPropListFrame(this, PropList()); });
    PropList().viewport()->update();
}

// Choice rows give the data of their selected option, not their text. An id without a row is
// ignored and leaves its setting alone.
void CAcDlgEmpImport::ReadRow(int row)
{
    CProperty* property = Property(row);
    if (!property)
        return;
    if (row == SheetName)
        m_param.SheetName = property->GetValue().ToString();
    else if (row == StartLine || row == EndLine)
        SetValue(m_param, row, int(property->GetValue().ToInt64()));
    else if (row == AddDepartment)
        SetValue(m_param, row, property->GetValue().ToBool() ? 1 : 0);
    else
        SetValue(m_param, row, int(property->GetCurOptionItemData()));
}

void CAcDlgEmpImport::OnRowChanged(CProperty* property)
{
    const int row = int(property->GetData());
    ReadRow(row);
    // Keeping start and end in order may move the other line, whose row then has to show the new
    // value. It is set on a real difference alone, which spares a needless change of the row.
    if (row == StartLine || row == EndLine) {
        KeepLinesOrdered(m_param, row);
        const int other = row == StartLine ? EndLine : StartLine;
        const auto value = PropVariant::UI4(quint32(Value(m_param, other)));
        if (!(Property(other)->GetValue() == value))
            Property(other)->SetValue(value);
    }
    ShowRowStates();
}

int CAcDlgEmpImport::exec()
{
    // The group choice would be incomplete, so the dialog is not opened and the caller sees it as
    // cancelled.
    if (m_loadResult < 0) {
        ExMessageBox(ImportDialogText(kLoadFailedText) + HarbixGetErrorMessage(m_loadResult), MB_ICONERROR);
        return QDialog::Rejected;
    }
    return PropertyDialogBase::exec();
}

void CAcDlgEmpImport::accept()
{
    // Reads hidden and disabled rows too, and catches a value that did not pass through
    // OnRowChanged(). The order of the lines is restored afterwards because both were just
    // overwritten from their rows.
    for (int row = FirstRow; row <= LastRow; ++row)
        ReadRow(row);
    KeepLinesOrdered(m_param, EndLine);
    PropertyDialogBase::accept();
}

#include "moc_EmployeeImportDialog.cpp"
