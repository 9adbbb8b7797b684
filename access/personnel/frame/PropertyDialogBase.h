#pragma once

// The property-list dialogs of the record sites (search, password, reader format, filters,
// pickers): a bordered property list over a separator line with OK and Cancel, the title from
// the language file, the language font on every child. Each row carries its id as its data;
// a changed row sets its bit of the modified mask and reaches OnRowChanged.

#include "access/personnel/frame/StatusLine.h"
#include "ui/dialogs/DlgBase.h"
#include "ui/propgrid/PropList.h"

#include <cstdint>

class PropertyDialogBase : public CDlgBase, public IPropListOwner {
    Q_OBJECT
public:
    // size: the template's size in dialog units; the list ends listSpace units above the bottom.
    PropertyDialogBase(QWidget* parent, const record_frame::TextRef& title, QSize size, int listSpace = 31);
    ~PropertyDialogBase() override;

    CPropList& PropList() { return *m_propList; }
    QPushButton* OkButton() const { return m_ok; }
    uint32_t ModifiedMask() const { return m_modified; }

    int OnPropertyModified(int controlId, CProperty* row) override;

protected:
    // Adds a row under the list's top level; the language font follows.
    void AddRow(CProperty* row);
    virtual void OnRowChanged(CProperty*) {}

private:
    CPropList* m_propList = nullptr;
    QPushButton* m_ok = nullptr;
    uint32_t m_modified = 0;
};
