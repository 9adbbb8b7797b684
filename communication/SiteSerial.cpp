/*
 * Lists the COM ports with their rates and stores a new rate for the selected ones. Each tree item
 * carries its port's rate as item data; ChangeItem gathers the selected ports from it and loads
 * the rate row. OnSave copies what the worker needs on the user-interface thread, and
 * ThreadSaveSerial then stores port by port, sending changes to items back to that thread.
 */
#include "communication/SiteSerial.h"

#include "communication/PortRates.h"
#include "communication/SerialChannel.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>

namespace {

constexpr int kRateItemRole = Qt::UserRole;
constexpr int kRates[] = {9600, 19200};

QString RateText(int rate)
{
    return QStringLiteral("%1bps").arg(rate);
}

// The rate the row shows; 0 while it stands for several rates.
int RateOfRow(const CProperty& row)
{
    if (row.IsMultiValue())
        return 0;
    for (int rate : kRates)
        if (row.GetValue().ToString() == RateText(rate))
            return rate;
    return 0;
}

int RateOfItem(const QTreeWidgetItem* item)
{
    return item->data(0, kRateItemRole).toInt();
}

}  // namespace

// ---- list pane ----

void CDockSerialPane::FillPorts()
{
    CMultiTree& tree = Tree();
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, {LangText(1, 6, 1)});
    root->setIcon(0, CommTreeImage(kCommImageRoot));
    // Rate 0 marks the root as no port, so ChangeItem passes over it.
    root->setData(0, kRateItemRole, 0);
    const QString com = LangText(0, 0, 10);
    for (int n = 1; n <= kCommPortCount; ++n) {
        int rate = 0;
        GetPortRate(&rate, n - 1);
        auto* item = new QTreeWidgetItem(root, {com + QStringLiteral(" %1").arg(n)});
        item->setIcon(0, CommTreeImage(kCommImagePort));
        item->setData(0, kRateItemRole, rate);
    }
    root->setExpanded(true);
}

int CDockSerialPane::PortOfText(const QString& itemText)
{
    // The port number is read back from the item's text, whatever word the language puts before
    // it: "COM 7" gives " 7" and so 7, "COM 12" gives 12. This holds for numbers of up to two
    // digits; the list ends at 20.
    return itemText.right(2).trimmed().toInt();
}

// ---- page ----

int CDockSerialProp::OnPropertyModified(int, CProperty* row)
{
    m_modified = row == m_rateRow && row->IsModified() ? 1 : 0;
    UpdateCommandUI();
    return 0;
}

void CDockSerialProp::ClearModify()
{
    m_modified = 0;
    UpdateCommandUI();
}

int CDockSerialProp::ChangeItem(CMultiTree* tree)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_listPane->m_selectedItems.clear();
    int count = 0;
    int rate = 0;
    bool mixed = false;
    for (QTreeWidgetItem* item = tree->GetFirstSelectedItem(); item; item = tree->GetNextSelectedItem(item)) {
        if (RateOfItem(item) == 0)
            continue;
        m_listPane->m_selectedItems.append(item);
        // The first port sets the rate to compare with. Ports at 9600, 9600 and 19200 make the
        // selection mixed, and the row is then loaded without a value.
        if (count++ == 0)
            rate = RateOfItem(item);
        else if (RateOfItem(item) != rate)
            mixed = true;
    }
    m_listPane->m_selectedCount = count;
    m_selectedCount = count;

    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    // The rows are made at the first selection and reused afterwards, so OnSave has to allow for a
    // missing rate row.
    if (m_groupRow == nullptr) {
        m_groupRow = new CProperty(LangText(1, 7, 1), 0, false);
        m_rateRow = new CProperty(LangText(1, 7, 2), PropVariant::Bstr(RateText(19200)), QString(), kRateRowId);
        for (int r : kRates)
            m_rateRow->AddOption(RateText(r), uint32_t(r));
        m_rateRow->AllowEdit(false);
        m_rateRow->SetSortList(false);
        m_groupRow->AddSubItem(m_rateRow);
        m_groupRow->Show(false, false);
        grid.AddProperty(m_groupRow, false, false);
    }
    const bool shown = count > 0;
    m_groupRow->Show(shown, false);
    // The row offers just two rates; a stored rate other than 19200 is shown as 9600.
    const int common = rate == 19200 ? 19200 : 9600;
    const PropVariant value = PropVariant::Bstr(RateText(common));
    LoadRow(m_rateRow, shown && !mixed ? &value : nullptr, mixed, shown, shown);
    if (shown && !mixed)
        m_rateRow->SetCurOptionItemData(uint32_t(common));
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
    QApplication::restoreOverrideCursor();
    return 0;
}

void CDockSerialProp::OnSave()
{
    if (m_rateRow == nullptr)
        return;
    // A mixed row the operator did not touch holds no rate to store.
    const int rate = RateOfRow(*m_rateRow);
    QList<PortJob> ports;
    // Text and rate are copied because the worker must not read widgets. It only passes the item
    // pointer back to the user-interface thread.
    for (QTreeWidgetItem* item : m_listPane->m_selectedItems)
        ports.append({item, item->text(0), RateOfItem(item)});
    m_listPane->StartWorker([this, rate, ports] { ThreadSaveSerial(rate, ports); });
}

void CDockSerialProp::ThreadSaveSerial(int rate, const QList<PortJob>& ports)
{
    SendReportLine(m_listPane->Report(), nullptr, kReportNormal);
    ReportLine(LangText(1, 6, 10), kReportNormal);
    CPaneWorker& worker = m_listPane->Worker();
    for (const PortJob& port : ports) {
        // The gate comes before the look at the stop flag, so a stop given while the worker is
        // held takes effect before another port is stored.
        worker.WaitAtGate();
        if (worker.Stopped()) {
            ReportLine(LangText(1, 2, 50), kReportFailure);
            return;
        }
        // Rate 0 comes from a mixed row left as it was. Such ports, and those already at the
        // chosen rate, are reported without touching the database.
        if (rate == 0 || rate == port.rate) {
            ReportLine(Fmt(LangText(1, 6, 13), port.text), kReportItemFailed);
            continue;
        }
        // Item texts count from 1, SavePortRate from 0: "COM 7" is stored as port 6. A failure is
        // reported and the loop goes on to the next port.
        const int r = SavePortRate(CDockSerialPane::PortOfText(port.text) - 1, worker.StopFlag(), rate);
        if (r < 0) {
            ReportLine(FailureLine(Fmt(LangText(1, 6, 14), port.text), r), kReportFailure);
            continue;
        }
        QTreeWidgetItem* item = port.item;
        // Done only after the rate is stored, since ChangeItem and the next OnSave take the item's
        // rate as the port's current one.
        RunOnUiThread(this, [item, rate] { item->setData(0, kRateItemRole, rate); });
        ReportLine(Fmt(LangText(1, 6, 12), port.text), kReportSuccess);
        InsertLog(Fmt(LangText(0, 3, 6), port.text));
    }
    RunOnUiThread(this, [this] { CommitSaved(); });
    ReportLine(LangText(1, 6, 11), kReportNormal);
}

// ---- site ----

CSiteSerial::CSiteSerial() = default;

CSiteSerial::~CSiteSerial() = default;

QString CSiteSerial::ListTitle() const
{
    return LangText(1, 6, 0);
}

QString CSiteSerial::PageTitle() const
{
    return LangText(1, 7, 0);
}

QString CSiteSerial::HelpPage() const
{
    return LangText(0, 0xD0000005, 10);
}

#include "moc_SiteSerial.cpp"
