/*
 * Builds the floor-map dialogs and puts them behind IMapQuestions, so that map code can ask for a
 * name, a map or a point edit without handling windows. The dialogs with lists read their rows
 * through a presenter in OnInitDialog, and a refusal or failure the presenter returns is shown as
 * a message. The name and the map choice give their result back through IDOK, while the point
 * editor passes each ticked box on at once and tells afterwards whether anything changed. List
 * items carry a map id or a row index in Qt::UserRole, which ties a click to its data.
 */
#include "access/monitor/map/MapDialogs.h"

#include "access/config/dialogs/EditEx.h"
#include "access/monitor/map/MapQuestions.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/LineEditLimit.h"
#include "ui/TextFit.h"
#include "ui/panes/ItemViewMouse.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr unsigned kTextNameTitle = 6;
constexpr unsigned kTextPointTitle = 20;
constexpr unsigned kTextChooseTitle = 51;
constexpr unsigned kTextChooseHint = 53;
constexpr unsigned kTextNameColumn = 27;

struct ColumnText {
    unsigned text;
    int width;
};
constexpr ColumnText kControllerColumns[] = {{21, 96}, {22, 138}, {23, 40}};
constexpr ColumnText kPointColumns[] = {{26, 40}, {27, 110}, {28, 90}, {29, 40}};

template <size_t N>
QTreeWidget* MakeList(QWidget* parent, const ColumnText (&columns)[N])
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setColumnCount(int(N));
    QStringList titles;
    for (const ColumnText& c : columns)
        titles << LangText(1, kMapTexts, c.text);
    list->setHeaderLabels(titles);
    for (size_t i = 0; i < N; ++i)
        SetFittedColumnWidth(list, int(i), columns[i].width);
    return list;
}

// Each column as wide as its title and its rows need in the list's font now, never narrower.
void WidenColumnsToRows(QTreeWidget* list)
{
    // Measures the texts now in the list, so it has to run after the rows are added.
    for (int c = 0; c < list->columnCount(); ++c) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(c);
        list->setColumnWidth(c, FitColumnWidth(list, list->headerItem()->text(c), list->columnWidth(c), texts));
    }
}

// OK and Cancel at the bottom right, under a 2-pixel line.
void AddButtons(CDlgBase* dialog, bool cancel)
{
    // The size is read once here, so the dialog needs its final fixed size before this call.
    const int width = dialog->width();
    const int height = dialog->height();
    auto* line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(CDlgBase::DluX(7), height - CDlgBase::DluY(26), width - CDlgBase::DluX(14), 2);
    const int buttonWidth = CDlgBase::DluX(50);
    const int top = height - CDlgBase::DluY(21);
    int right = width - CDlgBase::DluX(7);
    if (cancel) {
        auto* no = new QPushButton(LangText(1, 2, 2), dialog);
        no->setGeometry(right - buttonWidth, top, buttonWidth, CDlgBase::DluY(14));
        QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
        // Without Cancel, OK takes the corner; with it, OK stands one button and 6 dialog units
        // further left.
        right -= buttonWidth + CDlgBase::DluX(6);
    }
    auto* ok = new QPushButton(LangText(1, 2, 1), dialog);
    ok->setGeometry(right - buttonWidth, top, buttonWidth, CDlgBase::DluY(14));
    ok->setDefault(true);
    // accept is virtual, so this connection also reaches the name check in CDlgMapName.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
}

class DialogQuestions : public IMapQuestions {
public:
    int Message(unsigned textId, const QString& text, unsigned boxType) override
    {
        return MapMessageBoxQuestions().Message(textId, text, boxType);
    }
    // The name is both the first text shown and the result; any exit other than IDOK leaves it
    // untouched.
    bool AskMapName(QString& name, int excludedMapId) override
    {
        CDlgMapName dialog(name, excludedMapId);
        if (dialog.exec() != IDOK)
            return false;
        name = dialog.m_name;
        return true;
    }
    // The id goes in first because Enter returns it unchanged; only a double click replaces it.
    // Enter therefore still yields true, with the caller's own id.
    bool ChooseMap(int& mapId) override
    {
        CDlgMapSelect dialog;
        dialog.m_mapId = mapId;
        if (dialog.exec() != IDOK)
            return false;
        mapId = dialog.m_mapId;
        return true;
    }
    // The exit code is ignored: toggles are passed on while the dialog is open, so closing it with
    // Esc takes nothing back, and Changed alone gives the answer.
    bool EditPoints(CMapWnd& window) override
    {
        CVideoManage* video = GetVideoManage();
        EditPointPresenter::Video source;
        source.channelCount = video->GetChannelCount();
        // The lambda keeps the manager's bare pointer, which has to stay valid as long as the
        // dialog runs.
        source.channelName = [video](int channel) { return video->GetChannelName(channel); };
        source.address = GlobalDvrLink().DVRAddress;
        source.port = GlobalDvrLink().Port;
        CDlgEditPoint dialog(window, source, &window);
        dialog.exec();
        return dialog.Changed();
    }
};

} // namespace

IMapQuestions& MapDialogQuestions()
{
    static DialogQuestions questions;
    return questions;
}

int CMapDialogBase::ShowMessage(const DlgMessage& message)
{
    return ExMessageBox(MapMessageText(message), message.boxType);
}

// ---- the map name ----

CDlgMapName::CDlgMapName(const QString& name, int excludedMapId, QWidget* parent,
                         MapNamePresenter::NameCheck nameCheck)
    : CMapDialogBase(parent), m_presenter(excludedMapId, std::move(nameCheck)), m_edit(new CEditEx(this))
{
    setWindowTitle(LangText(1, kMapTexts, kTextNameTitle));
    setFixedSize(DluX(186), DluY(62));
    SetMaxLengthWhole(m_edit, MapNamePresenter::kMaxLength);
    m_edit->setText(MapNamePresenter::Start(name));
    m_edit->setGeometry(DluX(7), DluY(9), DluX(172), DluY(13));
    AddButtons(this, true);
    ApplyLanguageFont();
}

// A refused name keeps the dialog open with its text selected for retyping. An accepted one goes
// into m_name before done, since the caller reads it once exec returns. Calling accept in place of
// done would recurse.
void CDlgMapName::accept()
{
    const QString typed = m_edit->text();
    const DlgMessage refusal = m_presenter.Accept(typed);
    if (!refusal.IsNone()) {
        ShowMessage(refusal);
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_name = typed;
    done(IDOK);
}

// ---- the map choice ----

CDlgMapSelect::CDlgMapSelect(QWidget* parent) : CMapDialogBase(parent), m_list(new QTreeWidget(this))
{
    setWindowTitle(LangText(1, kMapTexts, kTextChooseTitle));
    setFixedSize(DluX(150), DluY(150));
    auto* hint = new QLabel(LangText(1, kMapTexts, kTextChooseHint), this);
    hint->setGeometry(DluX(7), DluY(5), DluX(136), DluY(12));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({LangText(1, kMapTexts, kTextNameColumn)});
    m_list->header()->resizeSection(0, 180);
    m_list->setGeometry(DluX(7), DluY(19), DluX(136), DluY(124));
    // Only the left button's double click chooses a map.
    new ItemViewMouseRules(m_list);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClick(item); });
    // Enter anywhere in the dialog is its OK (it has no buttons), with the caller's id.
    SetDefID(IDOK);
    ApplyLanguageFont();
}

// A failed read shows its message, rejects and leaves m_loaded false; a successful read without
// maps just leaves the list empty.
void CDlgMapSelect::OnInitDialog()
{
    std::vector<MapListEntry> maps;
    DlgMessage failure;
    if (!m_presenter.Load(maps, failure)) {
        ShowMessage(failure);
        reject();
        return;
    }
    for (const MapListEntry& map : maps) {
        auto* item = new QTreeWidgetItem(m_list, {map.name});
        // The id travels with the item, so the row's position or name is not needed to find the
        // map.
        item->setData(0, Qt::UserRole, map.mapId);
    }
    WidenColumnsToRows(m_list);
    m_loaded = true;
}

void CDlgMapSelect::OnDoubleClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_mapId = item->data(0, Qt::UserRole).toInt();
    done(IDOK);
}

// ---- the point editor ----

CDlgEditPoint::CDlgEditPoint(CMapWnd& window, EditPointPresenter::Video video, QWidget* parent)
    : CMapDialogBase(parent), m_presenter(window, std::move(video)), m_controllers(MakeList(this, kControllerColumns)),
      m_points(MakeList(this, kPointColumns))
{
    setWindowTitle(LangText(1, kMapTexts, kTextPointTitle));
    setFixedSize(640, 360);
    m_controllers->setGeometry(10, 10, 290, 300);
    m_points->setGeometry(310, 10, 320, 300);
    AddButtons(this, false);
    // Both lists are still empty here, so filling them fires these signals too: making the first
    // controller current loads its points, and m_filling keeps the setup of point rows out of
    // OnPointChanged.
    connect(m_controllers, &QTreeWidget::currentItemChanged, this, [this] { OnControllerChanged(); });
    connect(m_points, &QTreeWidget::itemChanged, this, &CDlgEditPoint::OnPointChanged);
    ApplyLanguageFont();
}

CDlgEditPoint::~CDlgEditPoint() = default;

// Fill is public and may have run already; m_filled keeps the rows from being read twice.
void CDlgEditPoint::OnInitDialog()
{
    if (!m_filled && !Fill())
        reject();
}

// OnControllerChanged can run from a signal and returns nothing, so m_failed carries the failure
// back to SelectController.
void CDlgEditPoint::Fail(const DlgMessage& failure)
{
    m_failed = true;
    ShowMessage(failure);
    reject();
}

// m_filled is set before the read, so OnInitDialog does not repeat a failed attempt. Having no
// controllers counts as success; otherwise the first controller's points must be read as well.
bool CDlgEditPoint::Fill()
{
    m_filled = true;
    DlgMessage failure;
    if (!m_presenter.LoadControllers(m_controllerRows, failure)) {
        Fail(failure);
        return false;
    }
    m_controllers->clear();
    for (size_t i = 0; i < m_controllerRows.size(); ++i) {
        const PointControllerRow& row = m_controllerRows[i];
        auto* item = new QTreeWidgetItem(m_controllers, {row.name, row.link, row.address});
        // The item stores an index into m_controllerRows, so those rows must keep their order
        // while the items stand.
        item->setData(0, Qt::UserRole, int(i));
    }
    WidenColumnsToRows(m_controllers);
    WidenToColumns(*m_controllers);
    return m_controllerRows.empty() || SelectController(0);
}

void CDlgEditPoint::WidenToColumns(QTreeWidget& list)
{
    // The need is the frame on both sides, room for a vertical scroll bar and all columns. With
    // columns of 300, a frame of 1 and a scroll bar of 17 it is 319, so a list 290 wide grows by
    // 29 and a box of 640 becomes 669.
    int columns = 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    for (int c = 0; c < list.columnCount(); ++c)
        columns += list.header()->sectionSize(c);
    const int grow = columns - list.width();
    // Lists only grow, so a later controller with shorter texts leaves the layout alone.
    if (grow <= 0)
        return;
    // Taken before the resize, because the old edge decides which neighbours move. The controller
    // list first ends at 10 + 290 - 1 = 299, so the point list at 310 moves.
    const int right = list.geometry().right();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == &list)
            continue;
        // Buttons stand below the lists but keep to the box's right edge, so they move whichever
        // list grows; the line starts at the left and is stretched instead.
        if (child->x() > right || qobject_cast<QPushButton*>(child))
            child->move(child->x() + grow, child->y());
        else if (auto* line = qobject_cast<QFrame*>(child); line && line->frameShape() == QFrame::HLine)
            line->resize(line->width() + grow, line->height());
    }
    list.resize(list.width() + grow, list.height());
    setFixedSize(width() + grow, height());
}

// setCurrentItem emits nothing for an item that is already current, so that case calls the handler
// directly. Either way the points have been read, or the read has failed, by the time m_failed is
// tested.
bool CDlgEditPoint::SelectController(int row)
{
    QTreeWidgetItem* item = m_controllers->topLevelItem(row);
    if (!item)
        return false;
    if (m_controllers->currentItem() == item)
        OnControllerChanged();
    else
        m_controllers->setCurrentItem(item);
    return !m_failed;
}

void CDlgEditPoint::OnControllerChanged()
{
    QTreeWidgetItem* current = m_controllers->currentItem();
    if (!current)
        return;
    const PointControllerRow& controller = m_controllerRows[size_t(current->data(0, Qt::UserRole).toInt())];
    // Setting up an item emits itemChanged before its row index is stored, and a missing index
    // reads as 0. Without this flag, a ticked row 3 would pass for a toggle of row 0 whenever row
    // 0 is unticked.
    m_filling = true;
    m_points->clear();
    DlgMessage failure;
    if (!m_presenter.LoadPoints(controller.ctrlId, m_pointRows, failure)) {
        m_filling = false;
        Fail(failure);
        return;
    }
    for (size_t i = 0; i < m_pointRows.size(); ++i) {
        const PointListRow& row = m_pointRows[i];
        auto* item = new QTreeWidgetItem(m_points, {QString(), row.name, row.kind, QString::number(row.number)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        item->setData(0, Qt::UserRole, int(i));
    }
    WidenColumnsToRows(m_points);
    WidenToColumns(*m_points);
    m_filling = false;
}

void CDlgEditPoint::OnPointChanged(QTreeWidgetItem* item, int column)
{
    if (m_filling || column != 0 || !item)
        return;
    const size_t index = size_t(item->data(0, Qt::UserRole).toInt());
    if (index >= m_pointRows.size())
        return;
    PointListRow& row = m_pointRows[index];
    const bool checked = item->checkState(0) == Qt::Checked;
    // Only a real toggle of the box counts.
    if (checked == row.checked)
        return;
    // The row takes the new state first, so a further signal with the same box state is dropped by
    // the test above.
    row.checked = checked;
    m_presenter.SetChecked(row, checked);
}

#include "moc_MapDialogs.cpp"
