/*
 * Scans the local network, lists what answered and stores the checked controllers through the data
 * service. Fill() gets a scan result from a worker thread and hands it to the other Fill, which
 * builds m_rows and one list item per row; each item carries its row's index, by which accept
 * finds the controller again. m_checks holds the counts that drive the OK button and the
 * select-all box, and is recounted whenever a check mark changes.
 */
#include "access/config/dialogs/DlgAddCtrl.h"

#include "access/config/dialogs/DialogButtons.h"

#include "access/service/DataService.h"
#include "controller/ControllerFactory.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/WaitStopThread.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/TextFit.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <atomic>
#include <iterator>
#include <thread>

namespace {

// Item data on column 0: the item's index in m_rows.
constexpr int kRowIndexRole = Qt::UserRole + 1;

// One heading: its text is LangText(type, mainId, stringId), and width goes to
// SetFittedColumnWidth.
struct Column {
    int width;
    int type;
    unsigned mainId;
    unsigned stringId;
};

// The order must match the column numbers 0 to 7 that Fill writes its texts to.
const Column kColumns[] = {
    {70, 0, 0, 16},           {120, 1, 9, 4}, {110, 1, 9, 7}, {70, 1, CDlgAddCtrl::kSection, 12},
    {140, 1, 0xD0000003, 2}, {110, 1, 9, 8}, {110, 1, 9, 9}, {125, 1, 9, 5},
};

// Runs the scan on a thread of its own. The program's windows keep painting meanwhile, but the
// operator's input is dropped until the scan has ended: nothing starts a second scan, switches
// the site or closes the program under it.
lan_add::ScanResult ScanAway()
{
    // Written by the scan thread before it sets done and read here only after the join, so the two
    // threads never use it at once.
    lan_add::ScanResult result;
    std::atomic<bool> done{false};
    std::thread scan([&] {
        result = lan_add::Scan();
        done = true;
    });
    WaitWhileNoDeadLock([&] { return !done.load(); });
    // done is set just before the thread ends, so the join is short; without it the destructor of
    // a still joinable std::thread would terminate the program.
    scan.join();
    return result;
}

// The list's grid lines: each cell's right and bottom edge.
class GridLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first, so that its background does not cover the lines.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(CDlgAddCtrl::GridLineColour(option.palette));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

QColor CDlgAddCtrl::GridLineColour(const QPalette& palette)
{
    return palette.color(QPalette::Mid);
}

CDlgAddCtrl::CDlgAddCtrl(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, kSection, 0));
    resize(DluX(440), DluY(220));
    int buttonsTop = 0;
    m_ok = AddDialogButtons(*this, buttonsTop);
    // Stays off until Fill has counted a checked row.
    m_ok->setEnabled(false);
    const int margin = DluX(7);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setItemDelegate(new GridLinesDelegate(m_list));
    m_list->setGeometry(margin, margin, width() - 2 * margin, buttonsTop - DluY(10) - margin);
    QStringList titles;
    for (const Column& c : kColumns)
        titles << LangText(c.type, c.mainId, c.stringId);
    m_list->setHeaderLabels(titles);
    // setHeaderLabels has just created the columns, so their widths can be set only now.
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        SetFittedColumnWidth(m_list, i, kColumns[i].width);
    m_selectAll = new QCheckBox(LangText(1, kSection, 1), this);
    m_selectAll->setGeometry(margin, buttonsTop, DluX(150), DluY(14));
    // clicked, unlike toggled, is not emitted by setChecked, so UpdateButtons can set the box
    // without running OnSelectAll.
    connect(m_selectAll, &QCheckBox::clicked, this, &CDlgAddCtrl::OnSelectAll);
    connect(m_list, &QTreeWidget::itemChanged, this, &CDlgAddCtrl::OnItemChanged);
    ApplyLanguageFont();
}

int CDlgAddCtrl::Fill()
{
    CWaitCursor wait;
    return Fill(ScanAway());
}

int CDlgAddCtrl::Fill(const lan_add::ScanResult& scan)
{
    // A negative code means the database failed: the list is left untouched, the error is shown
    // and the dialog is cancelled.
    if (scan.databaseError < 0) {
        ExMessageBox(LangText(1, kSection, 20) + HarbixGetErrorMessage(scan.databaseError), MB_ICONERROR);
        reject();
        return 0;
    }
    // Setting texts and check states emits itemChanged; the flag makes OnItemChanged ignore that
    // until the counts are set at the end.
    m_filling = true;
    m_list->clear();
    m_rows = lan_add::MakeRows(scan.found, scan.stored);
    m_checks = {};
    const QString notStored = LangText(1, kSection, 10);
    const QString stored = LangText(1, kSection, 11);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const lan_add::Row& row = m_rows[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::number(i + 1));
        item->setText(1, GetCtrlTypeName(row.found.type));
        item->setText(2, lan_add::IpText(row.found.ip));
        item->setText(3, row.checkable ? notStored : stored);
        item->setText(4, row.storedName);
        item->setText(5, lan_add::IpText(row.found.mask));
        item->setText(6, lan_add::IpText(row.found.gateway));
        item->setText(7, row.found.mac);
        item->setData(0, kRowIndexRole, int(i));
        if (row.checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
            ++m_checks.checkable;
        } else {
            // A stored controller can be neither checked nor selected.
            item->setFlags(Qt::ItemIsEnabled);
        }
    }
    // Every checkable row starts checked: five rows of which two are stored give 3 checkable and 3
    // checked.
    m_checks.checked = m_checks.checkable;
    m_filling = false;
    UpdateButtons();
    return 1;
}

void CDlgAddCtrl::UpdateButtons()
{
    m_ok->setEnabled(m_checks.okEnabled());
    m_selectAll->setChecked(m_checks.allChecked());
}

void CDlgAddCtrl::OnItemChanged(QTreeWidgetItem*, int column)
{
    // The check box is in column 0, so changes to other columns cannot alter the count.
    if (m_filling || column != 0)
        return;
    int checked = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->flags().testFlag(Qt::ItemIsUserCheckable)
            && m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++checked;
    // Recounted in full, because the signal tells neither the old state nor whether the check mark
    // was what changed.
    m_checks.checked = checked;
    UpdateButtons();
}

void CDlgAddCtrl::OnSelectAll(bool checked)
{
    // Each check state that changes runs OnItemChanged, which recounts and may set the select-all
    // box midway; the loop goes by its own copy of checked and is not disturbed. Painting is held
    // back until all rows are done.
    m_list->setUpdatesEnabled(false);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->flags().testFlag(Qt::ItemIsUserCheckable))
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setUpdatesEnabled(true);
    // Needed when no row changed and so no signal came: the box is put back to what the counts
    // say.
    UpdateButtons();
}

void CDlgAddCtrl::accept()
{
    if (m_checks.checked == 0)
        return;
    m_refused.clear();
    CDataService service;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (!item->flags().testFlag(Qt::ItemIsUserCheckable) || item->checkState(0) != Qt::Checked)
            continue;
        CControllerData record = lan_add::RecordOf(m_rows[size_t(item->data(0, kRowIndexRole).toInt())].found);
        const int r = service.CtrlAdd(record);
        // A refusal does not stop the loop; the remaining checked controllers are still tried, and
        // the reasons are shown together afterwards.
        if (r < 0)
            m_refused << record.CtrlName + QStringLiteral(": ") + HarbixGetErrorMessage(r, record.ErrorFlags).trimmed();
    }
    if (!m_refused.isEmpty())
        ExMessageBox(LangText(1, kSection, 21) + QLatin1Char('\n') + m_refused.join(QLatin1Char('\n')), MB_ICONWARNING);
    // Closes with IDOK even if some controllers were refused; a caller that needs to know reads
    // Refused().
    done(IDOK);
}

#include "moc_DlgAddCtrl.cpp"
