#pragma once

// The serial port site: the baud rate of each of the 20 COM ports. The operator selects ports
// in the tree, picks 9600 or 19200 on the page and saves; the worker stores each changed rate
// (table SerialPort, the rate table, the protocol library).

#include "communication/CommSite.h"

class COMMUNICATION_API CDockSerialPane : public CCommListPane {
    Q_OBJECT
public:
    // Fills the tree: the root and one item per port with its current rate as item data.
    void FillPorts();
    // The port number (1-based) of an item text, read from its last two characters; 0 for none.
    static int PortOfText(const QString& itemText);

protected:
    int ToolTipSection() const override { return 6; }
    unsigned MenuSection() const override { return 6001; }
    unsigned HelpTopic() const override { return 11; }
};

class COMMUNICATION_API CDockSerialProp : public CCommPage {
    Q_OBJECT
public:
    static constexpr uint32_t kRateRowId = 1;

    int OnPropertyModified(int controlId, CProperty* row) override;
    int IsModified() const override { return m_modified; }
    void ClearModify() override;
    void OnSave() override;
    int ChangeItem(CMultiTree* tree) override;
    using CCommPage::ChangeItem;

    CProperty* RateRow() const { return m_rateRow; }
    unsigned HelpTopic() const override { return 12; }
    unsigned RowHelpTopic(uint32_t propId) const override { return propId == kRateRowId ? 13 : 12; }

private:
    struct PortJob {
        QTreeWidgetItem* item;
        QString text;
        int rate;
    };
    void ThreadSaveSerial(int rate, const QList<PortJob>& ports);

    CProperty* m_groupRow = nullptr;
    CProperty* m_rateRow = nullptr;
};

class COMMUNICATION_API CSiteSerial : public CCommSite {
    Q_OBJECT
public:
    CSiteSerial();
    ~CSiteSerial() override;

    CCommListPane& ListPane() override { return m_list; }
    CCommPage& Page() override { return m_page; }
    CDockSerialPane& SerialPane() { return m_list; }
    CDockSerialProp& SerialPage() { return m_page; }

protected:
    QString ListTitle() const override;
    QString PageTitle() const override;
    QString HelpPage() const override;
    void OnPanesPlaced() override { m_list.FillPorts(); }

private:
    CDockSerialProp m_page;
    CDockSerialPane m_list;
};
