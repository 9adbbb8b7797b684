#include "access/service/ModifyFlag.h"

namespace ModifyFlagRule {

Assignment RaiseTo(int n)
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag > ? THEN ModifyFlag ELSE ? END"), {n, n}};
}

Assignment CredentialsUnlessDeparted()
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag IN (?, ?) THEN ModifyFlag ELSE ? END"),
            {EmployeeLeft, EmployeeRemoved, EmployeeCredentials}};
}

Assignment RaiseUnlessLeft(int n)
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag = ? OR ModifyFlag > ? THEN ModifyFlag ELSE ? END"),
            {EmployeeLeft, n, n}};
}

} // namespace ModifyFlagRule
