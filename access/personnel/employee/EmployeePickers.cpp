/*
 * Runs the modal card and group dialogs and hands the choice back through reference parameters,
 * which stay untouched when nothing is taken. The two row functions share one helper and differ
 * only in whether "no group" counts as a choice.
 */
#include "access/personnel/employee/EmployeePickers.h"

#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/group/GroupDialogs.h"
#include "ui/propgrid/Property.h"

bool RunCardPicker(QWidget* parent, QString& digits)
{
    CAcDlgSelCard dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    digits = dialog.SelectedCardText();
    return true;
}

bool RunGroupPicker(QWidget* parent, int& id, QString& name, bool noneTaken)
{
    CAcDlgSelGroup dialog(parent);
    dialog.SetChosenId(id);
    if (dialog.exec() != QDialog::Accepted || (dialog.ChosenId() == -1 && !noneTaken))
        return false;
    id = dialog.ChosenId();
    name = dialog.ChosenName();
    return true;
}

namespace {

int PickGroupInto(QString& text, void* row, bool noneTaken)
{
    auto* property = static_cast<CProperty*>(row);
    // The row's group preselects the tree; an id of -1, stored below as 0xFFFFFFFF, becomes -1
    // again through this cast.
    int id = int(property->GetCurOptionItemData());
    QString name;
    if (!RunGroupPicker(nullptr, id, name, noneTaken))
        return 0;
    text = name;
    property->SetCurOptionItemData(uint32_t(id));
    return 1;
}

} // namespace

int PickGroupOfRow(QString& text, void* row)
{
    return PickGroupInto(text, row, false);
}

int PickGroupFilterOfRow(QString& text, void* row)
{
    return PickGroupInto(text, row, true);
}
