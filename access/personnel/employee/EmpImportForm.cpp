/*
 * Works out from the import settings alone how each row of the form looks, which value it holds
 * and which options it offers. One table ties row ids to the byte-sized fields, and StateOf, Value
 * and SetValue all look rows up in it; the sheet name, the two line numbers and the group id are
 * handled apart. Nothing is kept between calls, so after a change the states have to be asked for
 * again. SetValue limits a single value without looking at other rows, so a changed line number
 * needs KeepLinesOrdered afterwards.
 */
#include "access/personnel/employee/EmpImportForm.h"

#include "access/personnel/employee/EmployeeTexts.h"
#include "core/TextFormat.h"

#include <algorithm>

namespace import_form {

namespace {

using employee_text::kImportSection;

// The pointer to member lets one read and one write serve all of these rows. It fits quint8 fields
// only, which is why the line numbers and GroupID cannot be listed.
struct RowField {
    int row;
    quint8 CEmpImportParam::*field;
    unsigned nameText;
};
constexpr RowField kByteRows[] = {
    {EName, &CEmpImportParam::EName, 6},           {Code, &CEmpImportParam::Code, 7},
    {Department, &CEmpImportParam::Department, 8}, {AddDepartment, &CEmpImportParam::AddDepartment, 9},
    {Card, &CEmpImportParam::Card, 10},            {CardFormat, &CEmpImportParam::CardFormat, 11},
    {Sex, &CEmpImportParam::Sex, 12},              {SexFormat, &CEmpImportParam::SexFormat, 13},
    {Birthday, &CEmpImportParam::Birthday, 14},    {DateFormat, &CEmpImportParam::DateFormat, 15},
    {GroupType, &CEmpImportParam::GroupType, 16},  {Group, &CEmpImportParam::Group, 17},
    {Job, &CEmpImportParam::Job, 19},              {Education, &CEmpImportParam::Education, 20},
    {Telephone, &CEmpImportParam::Telephone, 21},  {Address, &CEmpImportParam::Address, 22},
    {Remark, &CEmpImportParam::Remark, 23},
};

// Null for a row without a byte field, such as SheetName or GroupID, so callers have to test the
// result.
const RowField* ByteRow(int row)
{
    for (const RowField& f : kByteRows)
        if (f.row == row)
            return &f;
    return nullptr;
}

// The texts of a format row's options 0, 1, 2.
struct FormatTexts {
    int row;
    unsigned texts[3];
};
// The place in the list is the stored value, while the text ids need not follow on: DateFormat 2
// shows text 45.
constexpr FormatTexts kFormats[] = {
    {CardFormat, {35, 36, 37}},
    {SexFormat, {38, 39, 40}},
    {DateFormat, {41, 42, 45}},
    {GroupType, {30, 31, 32}},
};

QString ImportFormText(unsigned id) { return employee_text::Text(1, kImportSection, id); }

} // namespace

// The last range relies on Job to Remark being consecutive ids, so a row inserted between them
// would count as a column row. The answer also decides the upper limit in SetValue.
bool IsColumnRow(int row)
{
    return row == EName || row == Code || row == Department || row == Card || row == Sex || row == Birthday
           || row == Group || (row >= Job && row <= Remark);
}

bool HasNoneOption(int row) { return IsColumnRow(row) && row != EName && row != Group; }

RowState StateOf(int row, const CEmpImportParam& p)
{
    RowState state;
    if (const RowField* f = ByteRow(row))
        state.nameText = f->nameText;
    else
        state.nameText = row == SheetName ? 2 : row == StartLine ? 3 : row == EndLine ? 4 : 18;
    // A format row can be used only while its column is chosen: with Card at 0, CardFormat is
    // disabled but stays shown.
    switch (row) {
    case AddDepartment:
        state.enabled = p.Department != 0;
        break;
    case CardFormat:
        state.enabled = p.Card != 0;
        break;
    case SexFormat:
        state.enabled = p.Sex != 0;
        break;
    case DateFormat:
        state.enabled = p.Birthday != 0;
        break;
    case Group:
        state.shown = p.GroupType == ImportGroupType::FromColumn;
        break;
    // GroupType decides both group rows. None hides them, FromColumn shows Group and also GroupID
    // under name 24, and Fixed shows GroupID alone under name 18.
    case GroupID:
        state.shown = p.GroupType != ImportGroupType::None;
        state.nameText = p.GroupType == ImportGroupType::FromColumn ? 24 : 18;
        break;
    default:
        break;
    }
    return state;
}

int Value(const CEmpImportParam& p, int row)
{
    if (row == StartLine)
        return int(p.StartLine);
    if (row == EndLine)
        return int(p.EndLine);
    if (row == GroupID)
        return p.GroupID;
    const RowField* f = ByteRow(row);
    return f ? int(p.*(f->field)) : 0;
}

void SetValue(CEmpImportParam& p, int row, int value)
{
    if (row == StartLine)
        p.StartLine = quint32(std::clamp(value, 1, kImportLastRow));
    else if (row == EndLine)
        p.EndLine = quint32(std::clamp(value, 1, kImportLastRow));
    else if (row == GroupID)
        p.GroupID = value;
    else if (const RowField* f = ByteRow(row))
        p.*(f->field) = quint8(std::clamp(value, 0, IsColumnRow(row) ? kImportColumns : 2));
}

void KeepLinesOrdered(CEmpImportParam& p, int changedRow)
{
    if (p.StartLine <= p.EndLine)
        return;
    // The line just edited wins and the other moves to it. With start 500 and end 100, an edited
    // start gives 500 to 500 and an edited end gives 100 to 100.
    if (changedRow == StartLine)
        p.EndLine = p.StartLine;
    else
        p.StartLine = p.EndLine;
}

QVector<Option> Options(int row)
{
    QVector<Option> options;
    if (IsColumnRow(row)) {
        if (HasNoneOption(row))
            options << Option{ImportFormText(30), 0};
        // Columns count from 1, so 1 gives the letter A and 20 gives T.
        for (int column = 1; column <= kImportColumns; ++column)
            options << Option{Fmt(ImportFormText(34), QChar(u'A' + column - 1)), column};
        return options;
    }
    if (row == AddDepartment)
        return {};
    for (const FormatTexts& f : kFormats)
        if (f.row == row)
            for (int i = 0; i < 3; ++i)
                options << Option{ImportFormText(f.texts[i]), i};
    return options;
}

} // namespace import_form
