#pragma once

// The LAN search-and-add dialog: the network controllers that answer on the local network, with
// their model and addresses and whether the database holds them already; OK adds the checked
// ones as new network controllers. The scan and the host lookups run on a thread of their own
// while the dialog opens; the program takes no input until they have ended.

#include "access/config/dialogs/LanAddRows.h"
#include "ui/dialogs/DlgBase.h"

class QCheckBox;
class QColor;
class QPalette;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgAddCtrl : public CDlgBase {
    Q_OBJECT
public:
    static constexpr unsigned kSection = 0xD0000032;

    explicit CDlgAddCtrl(QWidget* parent = nullptr);

    // Scans and fills the list: 1, or 0 after a database failure (told; the dialog cancelled).
    int Fill();
    // Fills the list from a scan's result.
    int Fill(const lan_add::ScanResult& scan);

    QTreeWidget* List() const { return m_list; }
    // The colour of the list's grid lines.
    static QColor GridLineColour(const QPalette& palette);
    QCheckBox* SelectAll() const { return m_selectAll; }
    QPushButton* OkButton() const { return m_ok; }
    const lan_add::Checks& Checks() const { return m_checks; }
    // The rows the last OK could not add: "name: why", one a line.
    const QStringList& Refused() const { return m_refused; }

    void accept() override;

protected:
    void OnInitDialog() override { Fill(); }

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnSelectAll(bool checked);
    void UpdateButtons();

    QTreeWidget* m_list = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QPushButton* m_ok = nullptr;
    std::vector<lan_add::Row> m_rows;
    lan_add::Checks m_checks;
    QStringList m_refused;
    bool m_filling = false;
};
