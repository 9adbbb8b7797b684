#pragma once

// The settings of an employee import as the operator edits them: the sheet and its rows, the
// column of each field and how cards, genders, dates and access groups are written. Rows are
// shown and enabled as the settings stand (a format row only with its column, the group rows by
// the group kind); OK writes every row's value into the settings.

#include "access/personnel/employee/EmpImportForm.h"
#include "access/personnel/frame/PropertyDialogBase.h"

#include <map>

class CProperty;

class CAcDlgEmpImport : public PropertyDialogBase {
    Q_OBJECT
public:
    CAcDlgEmpImport(QWidget* parent, const CEmpImportParam& param);
    ~CAcDlgEmpImport() override;

    const CEmpImportParam& Param() const { return m_param; }
    // 0, or the error of reading the access groups (the dialog then tells it and cancels).
    int LoadResult() const { return m_loadResult; }
    CProperty* Property(int row) const;

    int exec() override;
    void accept() override;

protected:
    void OnRowChanged(CProperty* row) override;

private:
    CProperty* MakeRow(int row);
    void ReadRow(int row);
    void ShowRowStates();

    CEmpImportParam m_param;
    int m_loadResult = 0;
    std::map<int, CProperty*> m_rows;
};
