/*
 * Shows live records in a table with the newest on top and passes the data of a clicked row on to
 * other panes. AddRow puts a record in while keeping the operator's scroll place and chosen row.
 * Left and right clicks both end in OnRowClicked, which reads the camera and snapshot from the
 * row's cells and hands them to the panes given to SetTargets. The event list also sends the
 * employee to a photo pane and has a picture strip, which takes room only while there is a
 * snapshot pane.
 */
#include "access/monitor/live/DockLiveLists.h"

#include "access/monitor/live/DockPhoto.h"
#include "core/Language.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"
#include "ui/panes/ContextHelp.h"
#include "ui/panes/ListPaneShell.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {

// The pair 0, 0 stands for a column without a title. Any other pair with a main number of 0 is
// looked up with a first argument of 0, the rest with 1.
QStringList Titles(std::initializer_list<std::pair<unsigned, unsigned>> ids)
{
    QStringList titles;
    for (const auto& [main, id] : ids)
        titles << (main == 0 && id == 0 ? QString() : LangText(main == 0 ? 0 : 1, main, id));
    return titles;
}

} // namespace

EventListLayout LayOutEventList(const QRect& client)
{
    // The strip is measured from the right edge. In a client 500 wide starting at 0, with a strip
    // of width w, the strip starts at 500 - w, the line is the one pixel at 499 - w, and the list
    // is 499 - w wide. If the client is narrower than that, the list's width stops at 0 and the
    // strip begins left of the client.
    const int stripLeft = client.left() + client.width() - kEventStripWidth;
    EventListLayout parts;
    parts.list = QRect(client.left(), client.top(), std::max(0, client.width() - kEventStripWidth - 1), client.height());
    parts.line = QRect(stripLeft - 1, client.top(), 1, client.height());
    parts.strip = QRect(stripLeft, client.top(), kEventStripWidth, client.height());
    parts.picture = QRect(stripLeft, client.top(), kEventStripWidth, kEventPictureHeight);
    return parts;
}

QColor RefusedRowColour()
{
    return QColor(0xFF, 0x64, 0x64);
}

QColor GrantedRowColour()
{
    return QColor(0x64, 0xFF, 0x64);
}

void SetLiveListWidths(QTableView* view, const std::vector<int>& widths, int timeColumn)
{
    for (size_t c = 0; c < widths.size(); ++c) {
        SetFittedColumnWidth(view, int(c), widths[c], int(c) == timeColumn ? QStringList{DateTimeSample()} : QStringList());
        // A width of 0 hides the column, but the model keeps its text, so a click can still read
        // values the operator does not see.
        view->setColumnHidden(int(c), widths[c] == 0);
    }
}

CAcDockLiveList::CAcDockLiveList(const QStringList& headers, const std::vector<int>& widths, int timeColumn,
                                 int cameraColumn, int snapshotColumn, unsigned helpTopic)
    : m_model(new LiveRecordModel(headers, this)), m_view(new QTableView(this)), m_cameraColumn(cameraColumn),
      m_snapshotColumn(snapshotColumn), m_helpTopic(helpTopic)
{
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(UiFont()).height() + 4);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setFont(UiFont());
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    SetLiveListWidths(m_view, widths, timeColumn);
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) { OnRowClicked(index.row()); });
    // A right click on a row selects it and acts like a left click; on the empty space below the
    // rows it does nothing.
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const QModelIndex index = m_view->indexAt(at);
        if (index.isValid()) {
            m_view->selectRow(index.row());
            OnRowClicked(index.row());
        }
    });
}

void CAcDockLiveList::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    m_view->setGeometry(ListRect());
}

void CAcDockLiveList::SetTargets(IAcSitePane* liveVideo, IAcSitePane* snapshot)
{
    m_liveVideo = liveVideo;
    m_snapshot = snapshot;
    // Where the list goes can depend on whether there is a snapshot pane, so the list is placed
    // again once both targets are set.
    m_view->setGeometry(ListRect());
    update();
}

QRect CAcDockEventList::ListRect() const
{
    // The strip on the right is there only while it has a snapshot to show; else the list fills the pane.
    return m_snapshot ? LayOutEventList(ClientRect()).list : ClientRect();
}

int CAcDockLiveList::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e, FramePress::LeftAndRight) ? int(m_helpTopic) : kNoHelpTopic;
}

int CAcDockLiveList::AddRow(const QStringList& texts, const QColor& background)
{
    // The operator's place stays: across the columns always; down the list while he is away from
    // its top (the rows in view stay where they are), while at the top the newest rows come in.
    QScrollBar* across = m_view->horizontalScrollBar();
    QScrollBar* down = m_view->verticalScrollBar();
    // Both places are read before the row goes in, because the insertion, the selection and the
    // wider columns can each move the view.
    const int placeAcross = across->value();
    const int placeDown = down->value();
    const bool atTop = placeDown == down->minimum();
    // A row the operator chose to read (a click, the keys) stays selected; else the newest is.
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    // The top row being selected counts as following the newest, so the selection moves to each
    // new record. With row 3 selected, it is left alone and the record chosen is then at row 4.
    const bool reading = !selected.isEmpty() && selected.first().row() > 0;
    const int number = m_model->AddRow(texts, background);
    // A column grows to show what its records hold (names, door names), within bounds.
    for (int c = 0; c < m_model->columnCount(); ++c)
        WidenColumnToText(m_view, c, m_model->Text(0, c));
    if (!reading)
        m_view->selectRow(0);
    // The scroll range takes the new row now, not at the next layout.
    m_view->doItemsLayout();
    // The bar counts rows or pixels depending on the scroll mode. Scrolling by rows from place 5,
    // the new place is 6, which keeps the same records in view now that each has moved down one.
    const int rowStep = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : m_view->rowHeight(0);
    down->setValue(atTop ? down->minimum() : placeDown + rowStep);
    // Restored last, after the steps that could scroll sideways.
    across->setValue(placeAcross);
    // Forward in its tab group; the keys stay where the operator has them.
    BringForward();
    return number;
}

void CAcDockLiveList::OnRowClicked(int row)
{
    if (row < 0 || row >= m_model->Count())
        return;
    const int camera = m_model->Text(row, m_cameraColumn).toInt(); // an empty cell reads as 0
    // A camera of -1 means the row has none, and the live video then stays as it is. The snapshot
    // pane is asked in either case.
    if (camera != -1 && m_liveVideo)
        m_liveVideo->ShowChannel(camera);
    if (m_snapshot)
        m_snapshot->ShowSnapshot(m_model->Text(row, m_snapshotColumn), true);
}

QStringList EventListTitles()
{
    // The order has to match EventListWidths: 13 titles and 13 widths, where the last three are 0
    // and so hidden.
    return Titles({{0, 16},
                   {0xD0000018, 2},
                   {0xD0000018, 3},
                   {0xD0000018, 4},
                   {0xD0000015, 3},
                   {0, 17},
                   {0xD0000018, 5},
                   {0xD0000018, 6},
                   {0xD0000018, 7},
                   {0xD000001A, 4},
                   {0xD000001A, 6},
                   {0xD000001A, 5},
                   {0, 0}});
}

std::vector<int> EventListWidths()
{
    return {40, 110, 70, 70, 70, 130, 70, 70, 70, 100, 0, 0, 0};
}

CAcDockEventList::CAcDockEventList()
    : CAcDockLiveList(EventListTitles(), EventListWidths(), EventColumn::kTime, EventColumn::kCamera,
                      EventColumn::kSnapshot, kHelpTopic)
{
}

void CAcDockEventList::OnRowClicked(int row)
{
    // The row is checked here too, because the employee is read before the base class makes its
    // own check.
    if (row < 0 || row >= Model().Count())
        return;
    if (m_photo)
        m_photo->ShowEmployee(Model().Text(row, EventColumn::kEmployee));
    CAcDockLiveList::OnRowClicked(row);
}

void CAcDockEventList::paintEvent(QPaintEvent* e)
{
    CAcDockLiveList::paintEvent(e);
    // The same condition as in ListRect: without a snapshot pane the list covers the whole client
    // and there is no strip to paint.
    if (!m_snapshot)
        return;
    const QRect client = ClientRect();
    const EventListLayout parts = LayOutEventList(client);
    QPainter painter(this);
    // Keeps the strip inside the client when the pane is narrower than the strip.
    painter.setClipRect(client);
    const QPalette& colours = palette();
    painter.fillRect(parts.strip, colours.color(QPalette::Base));
    painter.fillRect(parts.line, colours.color(QPalette::Button));
    // The text depends on whether a picture text is set, not on the image, and is passed along
    // with the image.
    const QString text = m_pictureText.isEmpty() ? LangText(1, 0xD0000015, 50) : LangText(1, 0xD0000015, 51);
    DrawPictureOrText(painter, parts.picture, m_picture.Image(), text, colours);
}

CAcDockAlarmList::CAcDockAlarmList()
    : CAcDockLiveList(Titles({{0, 16}, {0xD0000019, 2}, {0, 17}, {0xD0000019, 3}, {0xD0000019, 4}, {0xD000001A, 4},
                              {0xD000001A, 5}}),
                      {40, 100, 140, 80, 80, 145, 0}, AlarmColumn::kTime, AlarmColumn::kCamera, AlarmColumn::kSnapshot,
                      kHelpTopic)
{
}

#include "moc_DockLiveLists.cpp"
