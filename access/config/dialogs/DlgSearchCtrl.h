#pragma once

// The controller search dialog: the link (a serial port, or the host and TCP port of a converter
// or network controller) and the range of bus addresses to probe. The last choice is kept in the
// profile container "FindCtrl".

#include "access/config/dialogs/FindCtrl.h"
#include "access/personnel/frame/PropertyDialogBase.h"

class CAcDlgSearchCtrl : public PropertyDialogBase {
    Q_OBJECT
public:
    enum Row : uint32_t { kModeRow = 5, kComRow, kHostRow, kPortRow, kFirstRow, kLastRow };

    // target: filled on OK (the link fields and the range only).
    CAcDlgSearchCtrl(QWidget* parent, CtrlSearchTarget* target);

    CProperty* RowOf(Row row) const;
    void accept() override;

protected:
    void OnRowChanged(CProperty* row) override;

private:
    void ShowLinkRows(int mode);

    CtrlSearchTarget* m_target;
};
