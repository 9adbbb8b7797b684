#pragma once

// The controller picker: one stored controller chosen by name from a sorted list.

#include "ui/dialogs/DlgBase.h"

class QComboBox;

class CAcDlgSelCtrl : public CDlgBase {
    Q_OBJECT
public:
    static constexpr unsigned kSection = 0xD0000013;

    explicit CAcDlgSelCtrl(QWidget* parent = nullptr);

    // After OK: the chosen controller's CtrlID, -1 when none is chosen.
    int SelectedCtrl() const { return m_selected; }
    QComboBox* Combo() const { return m_combo; }
    void accept() override;

    // Lists the controllers: 1 with the first of the sorted list chosen; 0 after a failed listing
    // or an empty table (the operator was told and the dialog cancelled itself).
    int Fill();

protected:
    void OnInitDialog() override { Fill(); }

private:
    QComboBox* m_combo = nullptr;
    int m_selected = -1;
};
