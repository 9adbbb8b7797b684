#include "access/personnel/employee/EmployeePickers.h"

#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/group/GroupDialogs.h"

bool RunCardPicker(QWidget* parent, QString& digits)
{
    CAcDlgSelCard dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    digits = dialog.SelectedCardText();
    return true;
}

bool RunGroupPicker(QWidget* parent, int& id, QString& name)
{
    CAcDlgSelGroup dialog(parent);
    dialog.SetChosenId(id);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenId() == -1)
        return false;
    id = dialog.ChosenId();
    name = dialog.ChosenName();
    return true;
}
