#pragma once

// The rows of the import dialog free of widgets: their ids, which are shown and enabled for
// the settings as they stand, the name of the group row, and the two line numbers that follow
// each other.

#include "access/personnel/employee/EmpImportParam.h"

#include <QString>
#include <QVector>

namespace import_form {

enum Row : int {
    SheetName = 1, StartLine, EndLine, EName, Code, Department, AddDepartment, Card, CardFormat, Sex, SexFormat,
    Birthday, DateFormat, GroupType, Group, GroupID, Job, Education, Telephone, Address, Remark,
    FirstRow = SheetName, LastRow = Remark
};

struct RowState {
    bool shown = true;
    bool enabled = true;
    unsigned nameText = 0;   // its name: (1, 0xD0000027, nameText)
};

RowState StateOf(int row, const CEmpImportParam& param);

// The numeric value of a row (the sheet name has none) and setting it; a column row's value is
// its column 0..20.
int Value(const CEmpImportParam& param, int row);
void SetValue(CEmpImportParam& param, int row, int value);
// After the start or end line changed: the other one follows so that start <= end.
void KeepLinesOrdered(CEmpImportParam& param, int changedRow);

// Rows that choose a column; EName and Group have no "none" option.
bool IsColumnRow(int row);
bool HasNoneOption(int row);

struct Option {
    QString text;
    int value = 0;
};
// The options of a choice row (columns A..T, or the row's formats); empty for other rows.
QVector<Option> Options(int row);

} // namespace import_form
