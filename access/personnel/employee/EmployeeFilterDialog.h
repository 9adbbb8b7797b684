#pragma once

// The dialog in which the operator edits the criteria of the employee lists: name, department,
// access group, card and (where offered) the employee state. Only the rows the operator changed
// are copied back; the caller takes the criteria when the dialog ends with OK and a modified
// mask that is not 0.

#include "access/personnel/employee/EmployeeFilterForm.h"
#include "access/personnel/frame/PropertyDialogBase.h"

class CProperty;

struct EmployeeFilterOffer {
    bool state = true;   // the state row (the lift pane's dialog has none)
    bool group = true;   // the access-group row (the attendance build has none)
};

class CAcDlgEmpFilter : public PropertyDialogBase {
    Q_OBJECT
public:
    CAcDlgEmpFilter(QWidget* parent, const CEmployeeFilter& filter, EmployeeFilterOffer offer = {});
    ~CAcDlgEmpFilter() override;

    // The criteria: the caller's, with the changed rows copied in after OK.
    const CEmployeeFilter& Filter() const { return m_filter; }

    // OK: copies the changed rows; a refused card keeps the dialog open with a message.
    void accept() override;

    CProperty* Property(employee_filter::Row row) const;

private:
    void AddChoiceRow(employee_filter::Row row, unsigned nameText, const QVector<employee_filter::Choice>& choices,
                      int selected);

    CEmployeeFilter m_filter;
    EmployeeFilterOffer m_offer;
    CProperty* m_rows[employee_filter::StateRow + 1] = {};
};
