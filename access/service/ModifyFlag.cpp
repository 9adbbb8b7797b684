#include "access/service/ModifyFlag.h"

#include "core/db/DataBase.h"

#include <QStringList>

namespace ModifyFlagRule {

Assignment RaiseTo(int n)
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag > ? THEN ModifyFlag ELSE ? END"), {n, n}};
}

Assignment SetUnless(std::initializer_list<int> keep, int value)
{
    QVariantList params;
    for (int mark : keep)
        params << mark;
    params << value;
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag IN (%1) THEN ModifyFlag ELSE ? END")
                .arg(QStringList(int(keep.size()), QStringLiteral("?")).join(QStringLiteral(", "))),
            params};
}

Assignment CredentialsUnlessDeparted()
{
    return SetUnless({EmployeeLeft, EmployeeRemoved}, EmployeeCredentials);
}

Assignment RightSchedulesChanged()
{
    return SetUnless({RightRemoval, RightAdded}, RightSchedules);
}

Assignment RaiseUnlessLeft(int n)
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag = ? OR ModifyFlag > ? THEN ModifyFlag ELSE ? END"),
            {EmployeeLeft, n, n}};
}

int MarkEmployee(CDataBase& db, int employeeId, const Assignment& mark)
{
    return db.Excute(QStringLiteral("UPDATE Employee SET %1 WHERE EmployeeID = ?").arg(mark.sql),
                     mark.params + QVariantList{employeeId});
}

int MarkControllerFull(CDataBase& db, int ctrlId)
{
    return db.Excute(QStringLiteral("UPDATE Controller SET ModifyFlag = ? WHERE CtrlID = ?"), {CtrlFull, ctrlId});
}

int MarkFaceChanged(CDataBase& db, int employeeId)
{
    return db.Excute(QStringLiteral("UPDATE BioFeature SET ModifyFlag = ? WHERE EmployeeID = ? AND ModifyFlag = ?"),
                     {FaceChanged, employeeId, FaceRegistered});
}

} // namespace ModifyFlagRule
