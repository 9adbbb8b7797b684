#pragma once

// The record dialogs of the leave, overtime and manual-sign pages. Each shows its form's record as
// a property list and hands every edit to the form; OK stores the approver for the next dialog of
// any kind, then closes as cancelled when nothing changed, or asks the confirmation.

#include "access/personnel/frame/PropertyDialogBase.h"
#include "attendance/ui/records/RecordForms.h"

#include <QHash>

class CProperty;


// What the three dialogs share: the section, the rows by data id, the approver and the OK steps.
class CAtRecordDialog : public PropertyDialogBase {
public:
    // IDOK after a confirmed change; the caller then reads the record.
    void accept() override;
    CProperty* Row(uint32_t data) const { return m_rows.value(data); }
    bool Edit() const { return m_edit; }

protected:
    CAtRecordDialog(QWidget* parent, unsigned section, bool edit);
    QString Text(unsigned id) const;
    // A row added under its data id; in add mode it starts marked as changed.
    CProperty* Add(CProperty* row);
    CProperty* AddText(unsigned label, uint32_t data, const QString& value, int limit, bool enabled);
    // The form's answers after an edit: marks and OK availability.
    void Refresh();
    virtual uint32_t Mask() const = 0;
    virtual at_records::OkOutcome OnOk() const = 0;
    virtual QString Approver() const = 0;

    unsigned m_section;
    bool m_edit;

private:
    QHash<uint32_t, CProperty*> m_rows;
};

// A dialog over one form: the form answers the shared questions.
template <class Form>
class CAtFormDialog : public CAtRecordDialog {
public:
    const auto& Record() const { return m_form.Record(); }
    // Nonzero when something changed (one bit per changed property).
    uint32_t Modified() const { return m_form.Mask(); }

protected:
    CAtFormDialog(QWidget* parent, unsigned section, const Form& form)
        : CAtRecordDialog(parent, section, form.Edit()), m_form(form)
    {
    }
    uint32_t Mask() const override { return m_form.Mask(); }
    at_records::OkOutcome OnOk() const override { return m_form.OnOk(); }
    QString Approver() const override { return m_form.Record().Subscriber; }

    Form m_form;
};

class CAtDlgLeave : public CAtFormDialog<at_records::LeaveForm> {
public:
    // edit: change of a stored leave; count: employees the record is for; ruleMode: the global rule's Mode.
    CAtDlgLeave(const CLeave1& record, bool edit, int count, int ruleMode, QWidget* parent = nullptr);

protected:
    void OnRowChanged(CProperty* row) override;

private:
    void ShowForType();
};

class CAtDlgOvertime : public CAtFormDialog<at_records::OvertimeForm> {
public:
    CAtDlgOvertime(const COvertime& record, bool edit, int count, QWidget* parent = nullptr);

protected:
    void OnRowChanged(CProperty* row) override;
};

class CAtDlgSourceSign : public CAtFormDialog<at_records::SourceSignForm> {
public:
    CAtDlgSourceSign(const CSourceSign& record, bool edit, int count, int ruleMode, QWidget* parent = nullptr);

protected:
    void OnRowChanged(CProperty* row) override;
};
