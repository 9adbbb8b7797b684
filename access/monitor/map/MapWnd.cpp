/*
 * Shows a floor map with its elements in a scroll area and lets the operator edit or monitor it.
 * The window owns the elements; the selection, the hover and the table of camera doors are plain
 * pointers into that list and must be dropped before an element is destroyed. Positions and
 * scrolling are worked out by m_view, and most view changes end in ViewChanged, which brings bars,
 * status text, cursor and picture into line. A mouse gesture runs from StartGesture through the
 * move handler to the release, or to EndGestureLost when the release is missed. Loading, saving
 * and deleting go through MapStore, with the operator asked through Questions.
 */
#include "access/monitor/map/MapWnd.h"

#include "access/monitor/map/MapCameraList.h"
#include "access/monitor/map/MapPresenters.h"
#include "access/monitor/map/SkinMapPainter.h"
#include "access/monitor/video/VideoManage.h"
#include "core/Language.h"
#include "core/TextConvert.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr unsigned kChoosePictureTitle = 5;
// Texts of the storage operations.
constexpr unsigned kTextSaveFailed = 44;
constexpr unsigned kTextPictureNotCopied = 45;
constexpr unsigned kTextDeleteQuestion = 46;
constexpr unsigned kTextDeleted = 47;
constexpr unsigned kTextDeleteFailed = 48;
constexpr unsigned kTextSaveQuestion = 49;
constexpr unsigned kTextNotSaved = 50;
constexpr unsigned kTextLoadFailed = 52;
// Elements start at rest while edited and offline while monitored.
constexpr int kEditingState = 1;
constexpr int kMonitoringState = 0;
constexpr int kCheckerSize = 80;
constexpr int kCheckerSquare = 8;
constexpr int kHoverMargin = 2;
constexpr int kToolTipChars = 79;
const QColor kCheckerGrey(180, 180, 180);
const QColor kMapFrame(80, 80, 80);
const QColor kMapHatch(240, 240, 240);

QImage MakeChecker()
{
    QImage checker(kCheckerSize, kCheckerSize, QImage::Format_RGB32);
    checker.fill(Qt::white);
    QPainter p(&checker);
    // The tile holds 10 squares a side, an even number, so the pattern goes on without a seam when
    // the brush repeats it.
    for (int row = 0; row < kCheckerSize / kCheckerSquare; ++row)
        for (int column = 0; column < kCheckerSize / kCheckerSquare; ++column)
            if (row % 2 == column % 2)
                p.fillRect(column * kCheckerSquare, row * kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerGrey);
    return checker;
}

Qt::CursorShape CursorShapeOf(int id)
{
    switch (id) {
    case kMapCursorLink:
        return Qt::DragLinkCursor;
    case kMapCursorGrab:
        return Qt::ClosedHandCursor;
    case kMapCursorOverElement:
        return Qt::SizeAllCursor;
    case kMapCursorZoomLimit:
        return Qt::ForbiddenCursor;
    case kMapCursorZoom:
        return Qt::CrossCursor;
    case kMapCursorPan:
        return Qt::OpenHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The rubber band from its anchor to the mouse, corners in any order.
QRect BandRect(QPoint a, QPoint b)
{
    // A press without a move gives an empty rectangle, which ZoomToBand turns down.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

// The element's own picture (a door's body, without its points) on the map.
QRect OwnPictureOnMap(const CMapElement2& element, const QRect& map)
{
    // Naming the base class bypasses virtual dispatch, so its rectangle is used even where a
    // derived element has a larger one. Dragging measures and clamps with it.
    return element.CMapElement2::GetIconRectOnMap(map);
}

// What a scroll bar's action does to the map: lines and pages move it; the thumb moves it only
// while held under the mouse (the wheel moves a slider too); top, bottom and "Scroll here" do
// nothing.
MapScroll BarScroll(int action, bool thumbHeld)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return MapScroll::LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return MapScroll::LineDown;
    case QAbstractSlider::SliderPageStepSub:
        return MapScroll::PageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return MapScroll::PageDown;
    case QAbstractSlider::SliderMove:
        // A wheel over the bar also arrives as SliderMove but without the slider being held, so it
        // counts as no action.
        return thumbHeld ? MapScroll::Track : MapScroll::Other;
    default:
        return MapScroll::Other;
    }
}

// Relays are not offered to the camera list while they are dragged.
bool IsRelay(const CMapElement2& element)
{
    return element.Type() == kElemRelay || element.Type() == kElemExtRelay;
}

} // namespace

CMapWnd::CMapWnd(Mode mode, QWidget* parent, std::unique_ptr<IMapBlinkTimer> blinkTimer)
    : QAbstractScrollArea(parent), m_editing(mode == Mode::Editing), m_checker(MakeChecker()),
      m_captureWatch(viewport(), [this] { EndGestureLost(); }), m_blinkTimer(MapBlinkTimerOr(std::move(blinkTimer)))
{
    setFrameShape(QFrame::NoFrame);
    for (const Qt::Orientation bar : {Qt::Horizontal, Qt::Vertical})
        connect(ScrollBar(bar), &QAbstractSlider::actionTriggered, this, [this, bar](int action) { OnBarAction(bar, action); });
    // Without tracking, Qt reports moves only while a button is down, and hover would not work.
    viewport()->setMouseTracking(true);
    // paintEvent fills every exposed pixel from its buffer, so Qt need not clear the area first,
    // which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateStatusText();
    UpdateScrollBars();
    // Blinking belongs to monitoring; an editing window leaves the timer idle.
    if (!m_editing)
        m_blinkTimer->Start(kMapBlinkMs, [this] { OnBlinkTimer(); });
}

CMapWnd::~CMapWnd()
{
    // The timer's callback uses this window, so it is stopped before the elements it walks are
    // destroyed.
    m_blinkTimer->Stop();
}

QSize CMapWnd::Client() const
{
    return viewport()->size();
}

QRect CMapWnd::GetMapRect() const
{
    return m_view.MapRect(Client());
}

// ---- the map ----

void CMapWnd::SetName(const QString& name)
{
    m_name = name;
    UpdateStatusText();
}

void CMapWnd::SetChanged(bool changed)
{
    m_changed = changed;
    UpdateStatusText();
}

bool CMapWnd::LoadBackground(const QString& path)
{
    // Set directly, without SetChanged, because ViewChanged refreshes the status text at the end
    // anyway.
    m_changed = true;
    // The path is kept even if the picture cannot be loaded. Saving asks HasPicture, so such a
    // path is not stored with the map; the picture dialog starts there.
    m_picturePath = path;
    m_picture.Unload();
    if (m_picture.Load(path)) {
        m_view.SetBaseSize(QSize(int(m_picture.GetWidth()), int(m_picture.GetHeight())));
        m_view.Reset();
    }
    ViewChanged();
    return HasPicture();
}

QStringList MapPictureFilters()
{
    // The file dialog separates the patterns of one filter with blanks.
    return {QStringLiteral("All Supported Formats(*.jpg *.bmp *.gif *.png *.tif *.emf *.wmf)"),
            QStringLiteral("JPEG Files(*.jpg)"),
            QStringLiteral("Bitmap Files(*.bmp)"),
            QStringLiteral("GIF Files(*.gif)"),
            QStringLiteral("Portable Network Graphic Files(*.png)"),
            QStringLiteral("Tagged Image File Format(TIFF)(*.tif)"),
            QStringLiteral("Meta Files(*.emf *.wmf)")};
}

void CMapWnd::ChooseBackground()
{
    const QString path =
        QFileDialog::getOpenFileName(this, LangText(1, kMapTexts, kChoosePictureTitle), m_picturePath,
                                     MapPictureFilters().join(QStringLiteral(";;")), nullptr,
                                     QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty path and leaves the map as it was.
    if (!path.isEmpty() && QFileInfo::exists(path))
        LoadBackground(path);
}

void CMapWnd::RemoveBackground()
{
    // m_picturePath stays behind as the starting place of the picture dialog; a save stores no
    // picture because HasPicture is now false.
    m_picture.Unload();
    m_view.SetBaseSize(QSize(kMapDefaultWidth, kMapDefaultHeight));
    m_changed = true;
    ViewChanged();
}

void CMapWnd::ResetMap()
{
    // These point at elements, so they are emptied before m_elements destroys them.
    m_selected = m_hover = nullptr;
    m_cameraDoors.clear();
    m_elements.clear();
    m_name.clear();
    m_mapId = -1;
    // The path goes with a loaded picture; one that could not be loaded is kept (where the
    // picture dialog starts).
    if (HasPicture()) {
        m_picture.Unload();
        m_picturePath.clear();
    }
    m_changed = false;
    m_view.NewMap();
    ViewChanged();
}

// ---- storage ----

IMapQuestions& MapMessageBoxQuestions()
{
    // Stands in while no other question handler is set. It can show messages, but each choice
    // counts as cancelled: an unnamed map cannot be saved, and LoadMap(-1) ends at once.
    struct MessageBoxes : IMapQuestions {
        int Message(unsigned, const QString& text, unsigned boxType) override { return ExMessageBox(text, boxType); }
        bool AskMapName(QString&, int) override { return false; }
        bool ChooseMap(int&) override { return false; }
        bool EditPoints(CMapWnd&) override { return false; }
    };
    static MessageBoxes questions;
    return questions;
}

IMapQuestions& CMapWnd::Questions() const
{
    return m_questions ? *m_questions : MapMessageBoxQuestions();
}

void CMapWnd::ShowError(unsigned textId, int error)
{
    Questions().Message(textId, MapMessageText(MapFailure(textId, error)), MB_ICONERROR);
}

void CMapWnd::ClearMap()
{
    // The entries in the camera list belong to elements that ResetMap is about to destroy, so they
    // go first.
    if (m_cameraList)
        m_cameraList->RemoveAllLinks();
    ResetMap();
}

void CMapWnd::NewMap(bool redraw)
{
    // Cancelling the question, or a save that fails, keeps the current map.
    if (!SaveModified())
        return;
    ClearMap();
    if (redraw)
        viewport()->update();
}

// Returns true when the caller may replace the map: it was unchanged, it was saved, or the
// operator gave the changes up.
bool CMapWnd::SaveModified()
{
    if (!m_changed)
        return true;
    switch (Questions().Message(kTextSaveQuestion, LangText(1, kMapTexts, kTextSaveQuestion),
                                MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return false;
    case IDNO:
        // The changes are given up; clearing the mark keeps a later check from asking again about
        // the same ones.
        SetChanged(false);
        return true;
    default:
        break;
    }
    if (SaveMap(m_mapId)) {
        SetChanged(false);
        return true;
    }
    Questions().Message(kTextNotSaved, LangText(1, kMapTexts, kTextNotSaved), MB_ICONERROR);
    return false;
}

bool CMapWnd::SaveMap(int mapId)
{
    // The name check leaves out the map on screen, also when it is saved as a new one.
    if (m_name.isEmpty()) {
        QString name;
        if (!Questions().AskMapName(name, m_mapId))
            return false;
        SetName(name);
    }
    MapSaveInput input;
    // The parameter and not m_mapId decides between new and existing: SaveMapAs passes -1 while
    // m_mapId still names the map on screen.
    input.mapId = mapId;
    input.name = m_name;
    input.picturePath = HasPicture() ? m_picturePath : QString();
    // A count of 0 tells the store to leave the camera rows of an existing map alone.
    input.channelCount = GetVideoManage()->GetChannelCount();
    input.points = StoredPoints();
    MapSaveOutcome outcome;
    const int result = MapStore().Save(input, outcome);
    if (result < 0) {
        ShowError(kTextSaveFailed, result);
        return false;
    }
    // This is only a warning: name and points are saved, so the method still succeeds and the map
    // counts as stored.
    if (outcome.pictureCopyFailed)
        Questions().Message(kTextPictureNotCopied, LangText(1, kMapTexts, kTextPictureNotCopied), MB_ICONWARNING);
    // The map refers to its stored picture from now on, so the next save copies nothing.
    if (HasPicture())
        m_picturePath = outcome.picturePath;
    // A new map takes its id here, so saving it again updates the same row.
    m_mapId = outcome.mapId;
    return true;
}

bool CMapWnd::SaveMapAs()
{
    const QString previous = m_name;
    // An empty name makes SaveMap ask for one. If the operator cancels or the save fails, the old
    // name comes back; id and change mark were not touched.
    m_name.clear();
    if (!SaveMap(-1)) {
        SetName(previous);
        return false;
    }
    SetChanged(false);
    return true;
}

bool CMapWnd::LoadMap(int mapId)
{
    // A choice closed without a map goes on with -1, which no map has.
    if (mapId == -1 && !Questions().ChooseMap(mapId))
        return false;
    // The map is chosen first and the changes are settled next, so cancelling either step leaves
    // the current map on screen. Only then is it cleared.
    if (!SaveModified())
        return false;
    ClearMap();

    CVideoManage* video = GetVideoManage();
    MapContent content;
    const int result = MapStore().Load(mapId, video->GetChannelCount(),
                                       [video](int channel) { return video->GetChannelName(channel); }, content);
    if (result < 0) {
        ShowError(kTextLoadFailed, result);
        ClearMap();
        return false;
    }
    // The map may be gone from the database by now. The window stays empty, and the last-map
    // record is not written.
    if (result == 0)
        return false;

    m_name = content.name;
    m_mapId = content.mapId;
    // The picture is loaded directly because LoadBackground would mark the freshly loaded map as
    // changed.
    if (!content.picturePath.isEmpty() && m_picture.Load(content.picturePath)) {
        m_picturePath = content.picturePath;
        m_view.SetBaseSize(QSize(int(m_picture.GetWidth()), int(m_picture.GetHeight())));
    }
    for (const MapStoredPoint& stored : content.points) {
        CMapElement2* element = AddPoint(stored.point, stored.position, stored.videoId);
        // Only a door, input or relay with a camera needs a link, so cameras themselves and
        // unlinked points are done at this step.
        if (!element || element->Type() == kElemCamera || element->VideoId() == -1)
            continue;
        if (m_editing) {
            // A channel missing from the list gets no entry, yet the element keeps its camera id,
            // so a save does not lose the link.
            if (m_cameraList && m_cameraList->HasChannel(element->VideoId()))
                element->SetLinkItem(m_cameraList->AddLink(element->VideoId(), element->Type(), element->Name()));
        } else if (element->Type() == kElemDoor) {
            // Looks up a door by its camera while monitoring. If two doors share a channel, the
            // one loaded later takes the place.
            m_cameraDoors[element->VideoId()] = element;
        }
    }
    ViewChanged();
    // Written only after the map has loaded, so a failed attempt does not replace the record.
    WriteLastMapId(mapId);
    return true;
}

void CMapWnd::DeleteMap()
{
    if (m_mapId == -1)
        return;
    if (Questions().Message(kTextDeleteQuestion, LangText(1, kMapTexts, kTextDeleteQuestion),
                            MB_OKCANCEL | MB_ICONWARNING)
        != IDOK)
        return;
    MapDeleteOutcome outcome;
    // The picture's path goes along so that the store can keep a copy if it is about to delete the
    // very file on screen.
    const int result = MapStore().Delete(m_mapId, HasPicture() ? m_picturePath : QString(), outcome);
    if (result < 0) {
        ShowError(kTextDeleteFailed, result);
        return;
    }
    // The picture on screen now comes from its copy.
    if (!outcome.temporaryPicture.isEmpty() && m_picture.Load(outcome.temporaryPicture))
        m_picturePath = outcome.temporaryPicture;
    m_name.clear();
    // The elements stay on screen as an unsaved map. With id -1 and the change mark set, the next
    // save inserts them as a new one.
    m_mapId = -1;
    SetChanged(true);
    viewport()->update();
    Questions().Message(kTextDeleted, LangText(1, kMapTexts, kTextDeleted), MB_OK | MB_PLAIN);
}

void CMapWnd::RenameMap()
{
    QString name = m_name;
    if (!Questions().AskMapName(name, m_mapId))
        return;
    // Names are compared without case, so "Hall" to "hall" changes nothing and leaves no change
    // mark.
    if (m_name.isEmpty() || m_name.compare(name, Qt::CaseInsensitive) != 0) {
        m_name = name;
        SetChanged(true);
    }
}

void CMapWnd::EditPoints()
{
    // The handler works on this window directly, and true tells that the points were changed.
    if (Questions().EditPoints(*this))
        SetChanged(true);
}

std::vector<MapStoredPoint> CMapWnd::StoredPoints() const
{
    std::vector<MapStoredPoint> points;
    points.reserve(m_elements.size());
    for (const auto& element : m_elements) {
        MapStoredPoint p;
        p.point.type = element->Type();
        p.point.ctrlId = element->CtrlId();
        p.point.ordinal = element->Ordinal();
        p.point.name = element->Name();
        // Map positions run over the whole map whatever the zoom, so the stored points do not
        // depend on the current view.
        p.position = element->MapPosition();
        p.videoId = element->VideoId();
        points.push_back(std::move(p));
    }
    return points;
}

CMapElement2* CMapWnd::AddPoint(const MapPointRecord& point, QPoint position, int videoId)
{
    std::unique_ptr<CMapElement2> element =
        MakeStoredElement({point, position, videoId}, this, m_editing ? kEditingState : kMonitoringState);
    // A type that a map does not hold gives no element, and callers must expect nullptr. The
    // change mark is left to the caller, since LoadMap comes through here too.
    return element ? AddElement(std::move(element)) : nullptr;
}

bool CMapWnd::HasElement(int type, int ctrlId, int ordinal) const
{
    return std::any_of(m_elements.begin(), m_elements.end(), [&](const auto& e) {
        return e->Type() == type && e->CtrlId() == ctrlId && e->Ordinal() == ordinal;
    });
}

// ---- elements ----

CMapElement2* CMapWnd::AddElement(std::unique_ptr<CMapElement2> element)
{
    // Each element has its own allocation, so pointers handed out stay valid when the vector
    // grows.
    m_elements.push_back(std::move(element));
    viewport()->update();
    return m_elements.back().get();
}

CMapElement2* CMapWnd::ElementFromPoint(QPoint point, const QRect& map) const
{
    // Where elements overlap, the one added first is hit.
    for (const auto& element : m_elements)
        if (element->HitTestOnMap(point, map))
            return element.get();
    return nullptr;
}

void CMapWnd::Select(CMapElement2* element)
{
    if (element == m_selected)
        return;
    const QRect map = GetMapRect();
    // The old selection is released before the new one is marked, so at most one element is
    // selected.
    if (m_selected)
        m_selected->Select(false, map, true);
    m_selected = element;
    if (m_selected)
        m_selected->Select(true, map, true);
}

void CMapWnd::ClearHover()
{
    // The area comes from the hovered element, so it is invalidated before the pointer is dropped.
    // The margin covers the dotted frame drawn around the icon.
    if (m_hover)
        Invalidate(m_hover->GetIconRectOnMap(GetMapRect()).adjusted(-kHoverMargin, -kHoverMargin, kHoverMargin, kHoverMargin));
    m_hover = nullptr;
}

void CMapWnd::Detach(CMapElement2* element)
{
    // The link entry is read from the element and must go while the element still exists.
    if (m_cameraList && element->LinkItem())
        m_cameraList->RemoveLink(element->LinkItem());
    if (m_selected == element)
        m_selected = nullptr;
    if (m_hover == element)
        m_hover = nullptr;
    std::erase_if(m_cameraDoors, [element](const auto& entry) { return entry.second == element; });
    // This destroys the element, so it comes after every other pointer to it is gone. A caller
    // must not use its pointer afterwards.
    std::erase_if(m_elements, [element](const auto& owned) { return owned.get() == element; });
    viewport()->update();
    SetChanged(true);
}

void CMapWnd::DeleteSelected()
{
    if (m_selected)
        Detach(m_selected);
}

void CMapWnd::RemoveElement(int type, int ctrlId, int ordinal)
{
    const auto it = std::find_if(m_elements.begin(), m_elements.end(), [&](const auto& e) {
        return e->Type() == type && e->CtrlId() == ctrlId && e->Ordinal() == ordinal;
    });
    // An unknown point is ignored, and the map is not marked as changed.
    if (it != m_elements.end())
        Detach(it->get());
}

// ---- the view ----

void CMapWnd::ViewChanged()
{
    UpdateScrollBars();
    UpdateStatusText();
    RefreshCursor();
    viewport()->update();
}

void CMapWnd::ZoomIn()
{
    if (m_view.ZoomIn(Client()))
        ViewChanged();
}

void CMapWnd::ZoomOut()
{
    if (m_view.ZoomOut(Client()))
        ViewChanged();
}

void CMapWnd::ToggleActualSize()
{
    m_view.ToggleActualSize(Client());
    ViewChanged();
}

void CMapWnd::ToggleZoomTool()
{
    // A switch during a gesture would end it under another tool than it began with, for instance a
    // drag finished as a rubber band.
    if (m_captured)
        return;
    m_zoomTool = !m_zoomTool;
    RefreshCursor();
}

void CMapWnd::SetLabelsShown(bool shown)
{
    m_labels = shown;
    viewport()->update();
}

void CMapWnd::UpdateStatusText()
{
    m_status = m_view.StatusText(m_name, m_editing, m_changed);
    emit statusTextChanged(m_status);
}

void CMapWnd::UpdateScrollBars()
{
    const QSize client = Client();
    // Setting a range or value makes Qt call scrollContentsBy, which would call this method again;
    // the flag stops that.
    m_syncingBars = true;
    auto apply = [](QScrollBar* bar, const MapScrollRange& range, int extent) {
        // Qt's maximum is the largest position itself, so the page is taken off: max 1799 with
        // page 1000 gives 0 to 800. Without a page the range is empty.
        bar->setRange(0, range.page ? range.max - range.page + 1 : 0);
        bar->setPageStep(std::max(1, extent));
        bar->setSingleStep(1);
        bar->setValue(range.pos);
    };
    apply(horizontalScrollBar(), m_view.HorizontalRange(client), client.width());
    apply(verticalScrollBar(), m_view.VerticalRange(client), client.height());
    m_syncingBars = false;
}

QScrollBar* CMapWnd::ScrollBar(Qt::Orientation bar) const
{
    return bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void CMapWnd::OnBarAction(Qt::Orientation bar, int action)
{
    if (m_syncingBars)
        return;
    QScrollBar* scrollBar = ScrollBar(bar);
    const QSize client = Client();
    // Qt emits actionTriggered after setting the slider position but before the value follows it,
    // so the wanted position can be read here and still be corrected below.
    if (m_view.Scroll(bar, BarScroll(action, scrollBar->isSliderDown()), scrollBar->sliderPosition(), client))
        viewport()->update();
    // The bar goes where the map is, whatever the action asked of it.
    const MapScrollRange range = bar == Qt::Horizontal ? m_view.HorizontalRange(client) : m_view.VerticalRange(client);
    // Guards the correction against scrollContentsBy and puts the former flag back on leaving the
    // scope.
    const QScopedValueRollback syncing(m_syncingBars, true);
    scrollBar->setSliderPosition(range.pos);
}

void CMapWnd::scrollContentsBy(int, int)
{
    // Only the bars' actions move the map; a value set otherwise (the bar menu's "Scroll here")
    // is put back.
    if (!m_syncingBars)
        UpdateScrollBars();
}

void CMapWnd::resizeEvent(QResizeEvent*)
{
    // The offset is adapted to the new size first, since the bars and the cursor are derived from
    // it.
    m_view.Resize(Client());
    UpdateScrollBars();
    RefreshCursor();
    viewport()->update();
}

void CMapWnd::SetCursorId(int id)
{
    if (id == m_cursor)
        return;
    m_cursor = id;
    viewport()->setCursor(CursorShapeOf(id));
}

void CMapWnd::RefreshCursor()
{
    // The zoom tool outranks everything, then an element under the mouse while editing. The open
    // hand appears only when there is something to pan.
    if (m_zoomTool)
        SetCursorId(m_view.Zoom() >= kMapZoomLimit ? kMapCursorZoomLimit : kMapCursorZoom);
    else if (m_editing && m_hover)
        SetCursorId(kMapCursorOverElement);
    else
        SetCursorId(m_view.Fits(Client()) ? kMapCursorArrow : kMapCursorPan);
}

void CMapWnd::Invalidate(const QRect& area)
{
    viewport()->update(area);
}

QSize CMapWnd::TextSize(const QString& text) const
{
    return MapLabelSize(UiFont(), text);
}

void CMapWnd::OnBlinkTimer()
{
    const QRect map = GetMapRect();
    // Each element decides what to redraw from the map rectangle, which is worked out once per
    // tick.
    for (auto& element : m_elements)
        element->BlinkOnMap(map, true);
}

// ---- painting ----

void CMapWnd::paintEvent(QPaintEvent* e)
{
    const QSize client = Client();
    if (client.isEmpty())
        return;
    // A map that fits the window on an axis is centred there and keeps no offset.
    QRect map = GetMapRect();
    QPoint offset = m_view.Offset();
    if (client.width() >= map.width())
        offset.setX(0);
    if (client.height() >= map.height())
        offset.setY(0);
    // Dropping the leftover offset here means that a map enlarged again later starts at its edge.
    // The rectangle is then fetched anew for the drawing.
    if (offset != m_view.Offset()) {
        m_view.SetView(m_view.Zoom(), offset);
        map = GetMapRect();
    }
    // The buffer is kept between paints and replaced only when the window size differs.
    if (m_buffer.size() != client)
        m_buffer = QImage(client, QImage::Format_RGB32);
    {
        // The inner block ends this painter before the buffer is copied to the screen.
        QPainter p(&m_buffer);
        // PaintMap copies the background by this clip region, so only the exposed parts are
        // redrawn.
        p.setClipRegion(e->region());
        PaintMap(p, map);
    }
    QPainter screen(viewport());
    for (const QRect& r : e->region())
        screen.drawImage(r, m_buffer, r);
}

void CMapWnd::PaintBackground(const QRect& map)
{
    // Whatever shapes the background goes into the key. The image's cache key changes with its
    // content, so a new picture of the same size is noticed; 0 stands for no picture.
    const BackgroundKey key{Client(), map, HasPicture() ? m_picture.Image().cacheKey() : 0,
                            m_editing || !m_name.isEmpty()};
    if (key == m_backgroundKey && !m_background.isNull())
        return;
    m_backgroundKey = key;
    m_background = QImage(key.client, QImage::Format_RGB32);
    QPainter p(&m_background);
    const QRect client(QPoint(), key.client);
    if (m_checker.isNull())
        p.fillRect(client, Qt::white);
    else
        p.fillRect(client, QBrush(m_checker));

    // The frame lies just outside the map. For a map from 10 to 109 it starts at 9 with width 101,
    // and since drawRect draws one pixel beyond the width its right line falls on 110.
    const QRect frame(map.left() - 1, map.top() - 1, map.width() + 1, map.height() + 1);
    p.setPen(QPen(kMapFrame, 1));
    if (key.hatched) {
        p.fillRect(frame, Qt::white);
        p.setBrush(QBrush(kMapHatch, Qt::DiagCrossPattern));
    } else {
        // An unnamed map in a monitoring window gets a plain surface instead of the hatching.
        p.setBrush(palette().color(QPalette::Button));
    }
    p.drawRect(frame);
    if (HasPicture())
        p.drawImage(map, m_picture.Image());
}

void CMapWnd::PaintMap(QPainter& p, const QRect& map)
{
    // Checker, frame and picture change only with the view; elements are drawn over a copy.
    PaintBackground(map);
    // Source mode replaces the pixels of the last paint instead of blending with them; normal
    // drawing resumes for the elements.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : p.clipRegion())
        p.drawImage(r, m_background, r);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    p.setFont(UiFont());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    CSkinMapPainter painter(p);
    for (auto& element : m_elements)
        element->DrawOnMap(painter, map, m_labels);

    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (m_hover) {
        const QRect r = m_hover->GetIconRectOnMap(map).adjusted(-kHoverMargin, -kHoverMargin, kHoverMargin, kHoverMargin);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // drawRect reaches one pixel past the given size, so the rectangle is cut by one to stay
        // inside the area that the hover code invalidates.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (m_zoomTool && m_captured) {
        // Inverting what lies below keeps the band visible on light and dark ground alike.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(BandRect(m_anchor, m_bandEnd));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- mouse ----

void CMapWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint point = e->position().toPoint();
    // The zoom tool takes the press before any element does, so a band can start on top of one.
    if (m_zoomTool) {
        StartGesture();
        m_anchor = m_bandEnd = point;
        return;
    }
    const QRect map = GetMapRect();
    CMapElement2* element = ElementFromPoint(point, map);
    // Asked for in both modes, before any drag begins: a click on an element with a camera shows
    // that camera.
    if (element && element->VideoId() != -1)
        emit cameraRequested(element->VideoId(), GetVideoManage()->GetChannelName(element->VideoId()));
    if (element && m_editing) {
        Select(element);
        const QRect picture = OwnPictureOnMap(*element, map);
        // Kept so that the element can go back there when it is dragged onto a camera.
        m_dragStartPosition = element->MapPosition();
        // Added to a mouse point, this gives the picture's corner relative to the map. With the
        // map at (100, 50), the picture at (140, 80) and the mouse at (150, 95) it is (-110, -65),
        // and the same mouse point gives (40, 30).
        m_grabOffset = picture.topLeft() - map.topLeft() - point;
        m_dragging = true;
        m_dragMoved = false;
        m_overCamera = false;
        StartGesture();
        SetCursorId(kMapCursorGrab);
        return;
    }
    // A map that fits has nothing to pan, so no gesture starts.
    if (!m_view.Fits(Client())) {
        StartGesture();
        m_anchor = point;
        SetCursorId(kMapCursorGrab);
    }
}

void CMapWnd::StartGesture()
{
    m_captured = true;
    m_captureWatch.Start();
}

void CMapWnd::EndGestureLost()
{
    // The watch may report a loss after the gesture has already ended; then nothing is left to
    // undo.
    if (!m_captured)
        return;
    m_captureWatch.Stop();
    m_captured = false;
    if (m_zoomTool)
        viewport()->update();  // the band goes
    // The link to a camera is dropped without being made; a position already reached by dragging
    // stays.
    m_dragging = false;
    m_overCamera = false;
    m_cameraChannel = -1;
    RefreshCursor();
}

void CMapWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    // The release went where the map could not see it.
    if (m_captured && !(e->buttons() & Qt::LeftButton))
        EndGestureLost();
    if (m_captured) {
        if (m_zoomTool) {
            m_bandEnd = point;
            viewport()->update();
        } else if (m_dragging) {
            DragTo(point);
        } else {
            m_view.Pan(point - m_anchor, Client());
            // The anchor follows the mouse, so each event pans by the step since the last one and
            // not by the whole way.
            m_anchor = point;
            UpdateScrollBars();
            viewport()->update();
        }
        return;
    }
    if (e->buttons() == Qt::NoButton)
        UpdateHover(point);
}

void CMapWnd::DragTo(QPoint point)
{
    CMapElement2* element = m_selected;
    if (!element)
        return;
    const QRect map = GetMapRect();
    const QSize picture = OwnPictureOnMap(*element, map).size();
    QPoint at = point + m_grabOffset;
    // With a map 800 wide and a picture 32 wide, x stays within 0 to 769. The inner max keeps the
    // upper bound from falling below 0 when the picture is larger than the map, which std::clamp
    // does not allow.
    at.setX(std::clamp(at.x(), 0, std::max(0, map.width() - picture.width() + 1)));
    at.setY(std::clamp(at.y(), 0, std::max(0, map.height() - picture.height() + 1)));

    // Cleared on each move, so a channel passed on the way is not linked when the mouse is
    // released elsewhere.
    m_cameraChannel = -1;
    if (m_cameraList && !IsRelay(*element))
        m_cameraChannel = m_cameraList->ChannelFromScreenPoint(viewport()->mapToGlobal(point));
    m_overCamera = m_cameraChannel != -1;
    const QPoint before = element->MapPosition();
    if (m_overCamera) {
        // Over a camera the element waits where the drag began.
        SetCursorId(kMapCursorLink);
        m_cameraList->SelectChannel(m_cameraChannel);
        if (before != m_dragStartPosition) {
            // The place being left is invalidated before the move and the new one after it,
            // because both come from the element's current position.
            Invalidate(element->GetBoundsOnMap(map).adjusted(-2, -2, 2, 2).united(element->LastDrawn()));
            element->SetMapPosition(m_dragStartPosition);
            Invalidate(element->GetBoundsOnMap(map).adjusted(-2, -2, 2, 2));
        }
        return;
    }
    SetCursorId(kMapCursorGrab);
    element->MoveTo(at.x(), at.y(), map);
    // The mark is set once per drag and only after a real move, so a plain click leaves the map
    // unchanged.
    if (m_editing && !m_dragMoved && element->MapPosition() != before) {
        m_dragMoved = true;
        SetChanged(true);
    }
}

void CMapWnd::DropOnCamera()
{
    CMapElement2* element = m_selected;
    const int channel = m_cameraChannel;
    // Dropping an element on the camera it already has changes nothing.
    if (!element || !m_cameraList || channel < 0 || element->VideoId() == channel)
        return;
    // An element has one link at most, so the old entry is removed before the new one replaces its
    // handle.
    if (element->LinkItem())
        m_cameraList->RemoveLink(element->LinkItem());
    element->SetVideoId(channel);
    element->SetLinkItem(m_cameraList->AddLink(channel, element->Type(), element->Name()));
    m_cameraList->ExpandChannel(channel);
    // The link is stored with the map.
    SetChanged(true);
}

void CMapWnd::mouseReleaseEvent(QMouseEvent* e)
{
    // A release without a gesture, such as after a press on a map that fits, goes to the base
    // class.
    if (e->button() != Qt::LeftButton || !m_captured) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_captureWatch.Stop();
    // Cleared before the view is updated, so the repaint no longer draws the band.
    m_captured = false;
    if (m_zoomTool) {
        viewport()->update();
        if (m_view.ZoomToBand(BandRect(m_anchor, m_bandEnd), Client()))
            ViewChanged();
        return;
    }
    if (m_dragging) {
        // The link is made on release, using the channel that the last move found.
        if (m_overCamera)
            DropOnCamera();
        m_dragging = false;
        m_overCamera = false;
    }
    RefreshCursor();
}

void CMapWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Editing windows take no double clicks: the second click is a press.
    if (m_editing) {
        // Qt sends a double-click event in place of the second press, so without this a quick
        // second grab of an element would be lost.
        mousePressEvent(e);
        return;
    }
    if (e->button() == Qt::LeftButton && m_hover)
        emit elementDoubleClicked();
}

void CMapWnd::wheelEvent(QWheelEvent* e)
{
    // Left to the parent widget; the base class would scroll the map with the wheel.
    e->ignore();
}

void CMapWnd::keyPressEvent(QKeyEvent* e)
{
    // The same holds for keys, which the base class would use for scrolling.
    e->ignore();
}

void CMapWnd::UpdateHover(QPoint point)
{
    CMapElement2* element = ElementFromPoint(point, GetMapRect());
    if (element != m_hover) {
        // Repaints the old element's frame area before the new one is taken, so no dotted frame is
        // left behind.
        ClearHover();
        m_hover = element;
        if (m_hover)
            Invalidate(m_hover->GetIconRectOnMap(GetMapRect())
                           .adjusted(-kHoverMargin, -kHoverMargin, kHoverMargin, kHoverMargin));
    }
    // Runs even if the hovered element is the same, since the zoom or the tool may have changed
    // the cursor in between.
    RefreshCursor();
}

bool CMapWnd::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (m_hover) {
            // The rectangle lets Qt close the tip as soon as the mouse leaves the element.
            const QRect tool = m_hover->GetIconRectOnMap(GetMapRect())
                                   .adjusted(-kHoverMargin, -kHoverMargin, kHoverMargin, kHoverMargin);
            QToolTip::showText(help->globalPos(), LeftWhole(m_hover->Name(), kToolTipChars), viewport(), tool);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

#include "moc_MapWnd.cpp"
