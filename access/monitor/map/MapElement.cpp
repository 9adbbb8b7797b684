/*
 * Holds the state tables of the map elements and works out where each element is drawn, hit and
 * repainted. An element stands either in a slot, whose origin its owner supplies, or on a map,
 * where its position is kept relative to the map's size; many methods therefore come in pairs. A
 * group holds children at fixed offsets and acts with them as one element. SetState picks a
 * picture and loads the blink counter, which the blink calls then run down. Drawing records the
 * covered area in m_lastDrawn, so that a later repaint also clears what stood there before.
 */
#include "access/monitor/map/MapElement.h"

#include <algorithm>

namespace {

// The first two numbers of an entry are indices into the same table, or -1 for none; the other
// four are the picture's left, top, right and bottom edges. StepBlink follows an index unchecked,
// so it has to stay below the entry count, and reordering entries means renumbering these links as
// well as the states callers pass.
constexpr MapStateEntry kDoor[] = {
    {-1, -1, 0, 0, 32, 43},    {-1, -1, 33, 0, 65, 43},  {-1, -1, 66, 0, 98, 46},
    {-1, -1, 99, 0, 131, 43},  {-1, -1, 132, 0, 164, 46}, {1, 1, 165, 0, 197, 43},
};
constexpr MapStateEntry kReader[] = {
    {-1, -1, 0, 47, 11, 61}, {-1, -1, 12, 47, 23, 61}, {1, 1, 24, 47, 35, 61}, {1, 1, 36, 47, 47, 61},
};
constexpr MapStateEntry kButton[] = {
    {-1, -1, 0, 62, 11, 73}, {-1, -1, 12, 62, 23, 73}, {-1, -1, 24, 62, 35, 73}, {1, 1, 36, 62, 47, 73},
};
constexpr MapStateEntry kLock[] = {
    {-1, -1, 0, 74, 11, 88}, {-1, -1, 12, 74, 23, 88}, {-1, -1, 24, 74, 39, 88},
};
constexpr MapStateEntry kDoorAlarm[] = {
    {-1, -1, 0, 89, 11, 101},  {-1, -1, 36, 89, 47, 101}, {1, -1, 48, 89, 59, 101},
    {-1, -1, 12, 89, 23, 101}, {3, -1, 24, 89, 35, 101},  {1, 1, 60, 89, 71, 101},
};
constexpr MapStateEntry kAlarmInput[] = {
    {-1, -1, 0, 102, 15, 120},  {-1, -1, 48, 102, 63, 120}, {1, -1, 64, 102, 79, 120},
    {-1, -1, 16, 102, 31, 120}, {3, -1, 32, 102, 47, 120},  {1, 1, 64, 102, 79, 120},
};
constexpr MapStateEntry kRelay[] = {
    {-1, -1, 0, 121, 13, 134}, {-1, -1, 14, 121, 27, 134}, {-1, -1, 28, 121, 41, 134},
};
constexpr MapStateEntry kCamera[] = {
    {-1, -1, 0, 136, 18, 153}, {-1, -1, 19, 136, 37, 153},
};

// The table only points at the array, so the array must outlive it; the count comes from the
// array's type and follows any added entry.
template <size_t N>
constexpr MapStateTable TableOf(const MapStateEntry (&entries)[N])
{
    return {entries, int(N)};
}

constexpr int kLabelLeft = 0;
constexpr int kLabelAbove = 1;
constexpr int kLabelRight = 2;
constexpr int kLabelBelow = 3;
constexpr int kLabelGap = 2;
constexpr int kRedrawMargin = 2;

// A Win32-style rectangle edge: one past the last pixel.
int Right(const QRect& r)
{
    // QRect::right() gives one less: x 10 with width 5 ends at 14 there and at 15 here.
    return r.x() + r.width();
}
int Bottom(const QRect& r)
{
    return r.y() + r.height();
}

QRect Inflated(const QRect& r, int by)
{
    return r.adjusted(-by, -by, by, by);
}

} // namespace

const MapStateTable kDoorStates = TableOf(kDoor);
const MapStateTable kReaderStates = TableOf(kReader);
const MapStateTable kButtonStates = TableOf(kButton);
const MapStateTable kLockStates = TableOf(kLock);
const MapStateTable kDoorAlarmStates = TableOf(kDoorAlarm);
const MapStateTable kAlarmInputStates = TableOf(kAlarmInput);
const MapStateTable kRelayStates = TableOf(kRelay);
const MapStateTable kCameraStates = TableOf(kCamera);

// ---- one element ----

CMapElement2::CMapElement2(int ctrlId, int ordinal, const MapStateTable& table, IMapOwner* owner, int initialState,
                           int type, int slot, QString name, int labelPosition)
    : m_type(type), m_ctrlId(ctrlId), m_ordinal(ordinal), m_owner(owner), m_slot(slot), m_name(std::move(name)),
      m_labelPosition(labelPosition), m_table(&table),
      m_picture(std::clamp(initialState, 0, table.count - 1)), m_baseState(m_picture)
{
}

CMapElement2::~CMapElement2() = default;

QSize CMapElement2::PictureSize(int state) const
{
    // There is no range check: callers pass 0 or m_picture, which the constructor clamps and
    // SetState checks. Edges of 0 and 32 make a width of 32, with no pixel added.
    const MapStateEntry& e = m_table->entries[state];
    return QSize(std::abs(e.right - e.left), std::abs(e.bottom - e.top));
}

// Table edges count from kMapPicturesY downwards. A selected element takes the picture
// kSelectedPictureShift further right at the same size, so selecting never changes its rectangle.
QRect CMapElement2::PictureSource() const
{
    const MapStateEntry& e = m_table->entries[m_picture];
    return QRect(QPoint(e.left + (m_selected ? kSelectedPictureShift : 0), e.top + kMapPicturesY), PictureSize(m_picture));
}

const CMapElement2* CMapElement2::Top() const
{
    const CMapElement2* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top;
}

// Slot layout: the group offsets are summed up to the outermost element, whose own one is left
// out. A door's body is offset by (12, 0) and its first reader has the group offset 12 - 12 = 0,
// 28. With the origin at (100, 50), the body stands at (112, 50) and the reader's offset leads to
// (100, 78).
QRect CMapElement2::OwnIconAt(QPoint origin) const
{
    QPoint at = origin + m_ownOffset;
    for (const CMapElement2* e = this; e->m_parent; e = e->m_parent)
        at += e->m_groupOffset;
    return QRect(at, PictureSize(m_picture));
}

// Map layout: only the outermost element's m_mapPos counts, scaled to the map's present size in 64
// bits so that the product cannot overflow. Children add m_childOffset in unscaled pixels, and
// m_ownOffset plays no part. A door body at (200, 100) thus has its first reader at (188, 128).
QRect CMapElement2::GetIconRectOnMap(const QRect& map) const
{
    const CMapElement2* top = Top();
    QPoint at(map.left() + int(int64_t(top->m_mapPos.x()) * map.width() / kMapPositionScale),
              map.top() + int(int64_t(top->m_mapPos.y()) * map.height() / kMapPositionScale));
    for (const CMapElement2* e = this; e->m_parent; e = e->m_parent)
        at += e->m_childOffset;
    return QRect(at, PictureSize(m_picture));
}

QRect CMapElement2::GetBounds(QPoint origin) const
{
    return OwnIconAt(origin);
}

// Labels at the sides line up with the picture's bottom, those above and below with its left edge.
// For a 32 by 43 picture at (100, 50) and a 40 by 12 text, the label below starts at (100, 95) and
// the one to the left at (58, 81). An unknown position counts as below.
QRect CMapElement2::LabelRect(const QRect& p, const QSize& text) const
{
    const int cx = text.width();
    const int cy = text.height();
    switch (m_labelPosition) {
    case kLabelLeft:
        return QRect(p.left() - cx - kLabelGap, Bottom(p) - cy, cx, cy);
    case kLabelAbove:
        return QRect(p.left(), p.top() - cy - kLabelGap, cx, cy);
    case kLabelRight:
        return QRect(Right(p) + kLabelGap, Bottom(p) - cy, cx, cy);
    case kLabelBelow:
    default:
        return QRect(p.left(), Bottom(p) + kLabelGap, cx, cy);
    }
}

// The label is included whether or not it is being shown. Measuring it takes a window, so without
// one the result is the picture alone.
QRect CMapElement2::GetBoundsOnMap(const QRect& map) const
{
    const QRect picture = CMapElement2::GetIconRectOnMap(map);
    IMapSurface* wnd = m_owner ? m_owner->GetWnd() : nullptr;
    if (m_name.isEmpty() || !wnd)
        return picture;
    return picture.united(LabelRect(picture, wnd->TextSize(m_name)));
}

// Measured with state 0, so the space an element asks for does not vary with its state.
QRect CMapElement2::GetExtent() const
{
    const QSize size = PictureSize(0);
    return QRect(0, 0, m_ownOffset.x() + size.width(), m_ownOffset.y() + size.height());
}

void CMapElement2::Draw(IMapPainter& painter, QPoint origin)
{
    const QRect picture = OwnIconAt(origin);
    painter.DrawPicture(PictureSource(), picture.topLeft());
    // The margin matches the one used for repaints, and the record lets the next repaint cover
    // this picture even if its successor is smaller.
    m_lastDrawn = Inflated(picture, kRedrawMargin);
}

void CMapElement2::DrawOnMap(IMapPainter& painter, const QRect& map, bool showLabel)
{
    const QRect picture = CMapElement2::GetIconRectOnMap(map);
    painter.DrawPicture(PictureSource(), picture.topLeft());
    m_lastDrawn = Inflated(picture, kRedrawMargin);
    if (showLabel && !m_name.isEmpty()) {
        const QRect label = LabelRect(picture, painter.TextSize(m_name));
        painter.DrawLabel(label.topLeft(), m_name);
        m_lastDrawn = m_lastDrawn.united(label);
    }
}

// An unchanged selection causes no repaint. The icon rectangle is enough for a changed one, since
// the label is drawn the same either way.
void CMapElement2::Select(bool on, const QRect& map, bool redraw)
{
    if (m_selected == on)
        return;
    m_selected = on;
    IMapSurface* wnd = m_owner ? m_owner->GetWnd() : nullptr;
    if (redraw && wnd)
        wnd->Invalidate(CMapElement2::GetIconRectOnMap(map));
}

// An owner that gives no point for the slot means no hit. Labels do not count as part of the
// element.
bool CMapElement2::HitTest(QPoint point)
{
    QPoint origin;
    if (!m_owner || !m_owner->GetCltPoint(m_slot, origin))
        return false;
    return OwnIconAt(origin).contains(point);
}

bool CMapElement2::HitTestOnMap(QPoint point, const QRect& map)
{
    return CMapElement2::GetIconRectOnMap(map).contains(point);
}

// A state outside the table is ignored, unlike in the constructor, which clamps it. Setting the
// current state again restarts its blinking. A state without a partner gets the counter 0, which
// still allows one step, the one that moves on to its after state.
void CMapElement2::SetState(int state, bool redraw)
{
    if (state < 0 || state >= m_table->count)
        return;
    m_picture = m_baseState = state;
    m_blink = m_table->entries[state].partner != -1 ? kBlinkSteps : 0;
    if (redraw)
        InvalidateThroughSlot();
}

// Counts down to -1, where the element rests and false is returned. While the counter is above 0,
// the picture alternates between the base state and its partner; at 0 it settles. With a count of
// 4, base B, partner P and after state A, the steps show P, B, P, B, then A. The settled state is
// not put through SetState, so it does not start blinking on its own account.
bool CMapElement2::StepBlink()
{
    if (m_blink < 0)
        return false;
    const MapStateEntry& base = m_table->entries[m_baseState];
    int next = m_baseState;
    if (m_blink > 0) {
        next = (base.partner == -1 || m_picture == base.partner) ? m_baseState : base.partner;
    } else if (base.after != -1) {
        m_baseState = base.after;
        next = m_baseState;
    }
    m_picture = next;
    --m_blink;
    return true;
}

bool CMapElement2::Blink(bool redraw)
{
    if (!StepBlink())
        return false;
    if (redraw)
        InvalidateThroughSlot();
    return true;
}

bool CMapElement2::BlinkOnMap(const QRect& map, bool redraw)
{
    if (!StepBlink())
        return false;
    if (redraw)
        InvalidateOnMap(map);
    return true;
}

// Repaints the new bounds together with the area last drawn, so that nothing of a larger earlier
// picture remains. Without a slot point or a window nothing happens.
void CMapElement2::InvalidateThroughSlot()
{
    QPoint origin;
    if (!m_owner || !m_owner->GetCltPoint(m_slot, origin))
        return;
    if (IMapSurface* wnd = m_owner->GetWnd())
        wnd->Invalidate(Inflated(GetBounds(origin), kRedrawMargin).united(m_lastDrawn));
}

void CMapElement2::InvalidateOnMap(const QRect& map)
{
    if (IMapSurface* wnd = m_owner ? m_owner->GetWnd() : nullptr)
        wnd->Invalidate(Inflated(GetBoundsOnMap(map), kRedrawMargin).united(m_lastDrawn));
}

// The arguments are pixels from the map's top left corner, not a step from the old place; they are
// stored as a share of the map's size, the reverse of GetIconRectOnMap. An empty map is refused
// because it would divide by zero. As m_lastDrawn still holds the old place, one repaint covers
// both.
void CMapElement2::MoveTo(int dx, int dy, const QRect& map)
{
    if (map.width() <= 0 || map.height() <= 0)
        return;
    const QPoint position(int(int64_t(dx) * kMapPositionScale / map.width()),
                          int(int64_t(dy) * kMapPositionScale / map.height()));
    if (position == m_mapPos)
        return;
    m_mapPos = position;
    InvalidateOnMap(map);
}

void CMapElement2::AdoptChild(CMapElement2& child, QPoint childOffset, QPoint groupOffset)
{
    child.m_parent = this;
    child.m_childOffset = childOffset;
    child.m_groupOffset = groupOffset;
}

// ---- groups ----

void CElemGroup::AddChild(std::unique_ptr<CMapElement2> child, QPoint childOffset)
{
    // The group offset is worked out once, here, so m_ownOffset has to be final before the first
    // child is added. The child keeps a bare pointer to this group, which owns it.
    AdoptChild(*child, childOffset, m_ownOffset + childOffset);
    m_children.push_back(std::move(child));
}

// Children get the same origin as the group, because each adds its own offsets. They are drawn
// after the body and so lie over it, and their areas join m_lastDrawn because the group repaints
// as a whole.
void CElemGroup::Draw(IMapPainter& painter, QPoint origin)
{
    CMapElement2::Draw(painter, origin);
    for (auto& child : m_children) {
        child->Draw(painter, origin);
        m_lastDrawn = m_lastDrawn.united(child->LastDrawn());
    }
}

void CElemGroup::DrawOnMap(IMapPainter& painter, const QRect& map, bool showLabel)
{
    CMapElement2::DrawOnMap(painter, map, showLabel);
    for (auto& child : m_children) {
        child->DrawOnMap(painter, map, showLabel);
        m_lastDrawn = m_lastDrawn.united(child->LastDrawn());
    }
}

// Children are told even when the group's own selection is unchanged; each repaints its own icon.
void CElemGroup::Select(bool on, const QRect& map, bool redraw)
{
    CMapElement2::Select(on, map, redraw);
    for (auto& child : m_children)
        child->Select(on, map, redraw);
}

// A hit on any child counts as a hit on the group, while the gaps between the pictures do not.
bool CElemGroup::HitTest(QPoint point)
{
    if (CMapElement2::HitTest(point))
        return true;
    return std::any_of(m_children.begin(), m_children.end(), [point](auto& c) { return c->HitTest(point); });
}

bool CElemGroup::HitTestOnMap(QPoint point, const QRect& map)
{
    if (CMapElement2::HitTestOnMap(point, map))
        return true;
    return std::any_of(m_children.begin(), m_children.end(),
                       [point, &map](auto& c) { return c->HitTestOnMap(point, map); });
}

bool CElemGroup::Blink(bool redraw)
{
    bool stepped = StepBlink();
    // The call stands left of the || so that every child is stepped; the other way round, the
    // first success would skip the rest and the pictures would fall out of step.
    for (auto& child : m_children)
        stepped = child->StepBlinkOf() || stepped;
    if (stepped && redraw)
        InvalidateThroughSlot();
    return stepped;
}

bool CElemGroup::BlinkOnMap(const QRect& map, bool redraw)
{
    bool stepped = StepBlink();
    for (auto& child : m_children)
        stepped = child->StepBlinkOf() || stepped;
    if (stepped && redraw)
        InvalidateOnMap(map);
    return stepped;
}

// For a door in state 0 the body reaches 12 + 32 = 44 wide and 43 high. The lock, at 12 + 33 = 45
// and 11 wide, extends that to 56 if its own offset is zero.
QRect CElemGroup::GetExtent() const
{
    QRect extent = CMapElement2::GetExtent();
    for (const auto& child : m_children)
        extent = extent.united(child->GetExtent().translated(child->GroupOffset()));
    return extent;
}

// The base version is called by name because it gives the body alone, which the children's
// rectangles then extend.
QRect CElemGroup::GetIconRectOnMap(const QRect& map) const
{
    QRect r = CMapElement2::GetIconRectOnMap(map);
    for (const auto& child : m_children)
        r = r.united(child->GetIconRectOnMap(map));
    return r;
}

QRect CElemGroup::GetBoundsOnMap(const QRect& map) const
{
    QRect r = CMapElement2::GetBoundsOnMap(map);
    for (const auto& child : m_children)
        r = r.united(child->GetBoundsOnMap(map));
    return r;
}

QRect CElemGroup::GetBounds(QPoint origin) const
{
    QRect r = CMapElement2::GetBounds(origin);
    for (const auto& child : m_children)
        r = r.united(child->GetBounds(origin));
    return r;
}

// ---- the kinds ----

CElemDoor::CElemDoor(IMapOwner* owner, int initialState, int ctrlId, int door, int slot, const QString& doorName,
                     int lockRelay, int reader1, int reader2, const QString& reader1Name, const QString& reader2Name)
    : CElemGroup(ctrlId, door, kDoorStates, owner, initialState, kElemDoor, slot, doorName, kLabelBelow)
{
    constexpr QPoint kBodyOffset(12, 0);
    // Set before any AddChild, which reads it. It makes room at the left, so that children at -12
    // start at x 0 of the slot.
    m_ownOffset = kBodyOffset;
    // Every part gets the door's initial state, which the constructor clamps to its own table: 4
    // becomes 3 for a reader and 2 for the lock. They also share owner and slot, so that all hit
    // tests start from one origin.
    AddChild(std::make_unique<CElemReader>(owner, initialState, ctrlId, reader1, slot, reader1Name), QPoint(-12, 28));
    // A second reader number of -1 means the door has just one.
    if (reader2 != -1)
        AddChild(std::make_unique<CElemReader>(owner, initialState, ctrlId, reader2, slot, reader2Name), QPoint(-12, 1));
    // The button and the alarm go by the door's number, the lock by its relay's. All three have
    // empty names and so draw no label.
    AddChild(std::make_unique<CElemButton>(owner, initialState, ctrlId, door, slot), QPoint(-12, 16));
    AddChild(std::make_unique<CElemSmallAlarm>(owner, initialState, kElemDoorAlarm, ctrlId, door, slot, QString(), kLabelLeft),
             QPoint(33, 3));
    AddChild(std::make_unique<CElemLock>(owner, initialState, ctrlId, lockRelay, slot), QPoint(33, 27));
}

CElemReader::CElemReader(IMapOwner* owner, int initialState, int ctrlId, int ordinal, int slot, const QString& name)
    : CMapElement2(ctrlId, ordinal, kReaderStates, owner, initialState, kElemReader, slot, name, kLabelLeft)
{
}

CElemButton::CElemButton(IMapOwner* owner, int initialState, int ctrlId, int ordinal, int slot)
    : CMapElement2(ctrlId, ordinal, kButtonStates, owner, initialState, kElemExitButton, slot, QString(), kLabelLeft)
{
}

CElemSmallAlarm::CElemSmallAlarm(IMapOwner* owner, int initialState, int type, int ctrlId, int ordinal, int slot,
                                 const QString& name, int labelPosition)
    : CMapElement2(ctrlId, ordinal, kDoorAlarmStates, owner, initialState, type, slot, name, labelPosition)
{
}

CElemLock::CElemLock(IMapOwner* owner, int initialState, int ctrlId, int ordinal, int slot)
    : CMapElement2(ctrlId, ordinal, kLockStates, owner, initialState, kElemLock, slot, QString(), kLabelLeft)
{
}

CElemAlarm::CElemAlarm(IMapOwner* owner, int initialState, int type, int ctrlId, int ordinal, int slot, const QString& name)
    : CMapElement2(ctrlId, ordinal, kAlarmInputStates, owner, initialState, type, slot, name, kLabelBelow)
{
}

CElemRelay::CElemRelay(IMapOwner* owner, int initialState, int type, int ctrlId, int ordinal, int slot, const QString& name)
    : CMapElement2(ctrlId, ordinal, kRelayStates, owner, initialState, type, slot, name, kLabelBelow)
{
}

// A camera belongs to no controller here: it passes 0 for controller and slot, starts in state 1,
// and keeps its channel both as ordinal and as m_videoId.
CElemVideo::CElemVideo(IMapOwner* owner, int channel, const QString& name)
    : CMapElement2(0, channel, kCameraStates, owner, 1, kElemCamera, 0, name, kLabelBelow)
{
    m_videoId = channel;
}
