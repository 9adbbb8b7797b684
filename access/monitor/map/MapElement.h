#pragma once

// The points of a floor map: doors (a group with readers, exit button, door alarm and lock
// around the body), alarm inputs, relays and cameras. An element knows its device point, its
// picture (cut from the skin picture by state), its place on a map or in a slot of its owner,
// and how to draw, hit-test, select and blink itself. No widgets here: the owner gives the
// window to invalidate and the slot points; a painter draws.

#include <QPoint>
#include <QtGlobal>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

enum MapElementType : int {
    kElemReader = 0,
    kElemDoor = 1,
    kElemAlarmInput = 2,
    kElemExitButton = 3,
    kElemDoorAlarm = 4,
    kElemExtAlarmInput = 5,
    kElemLock = 6,
    kElemRelay = 7,
    kElemExtRelay = 8,
    kElemCamera = 9,
};

// The camera list's item that shows an element's link to a camera; 0 for none.
using MapLinkItem = quintptr;

// The key the monitors find an element by.
constexpr uint64_t MapElementKey(int ctrlId, int ordinal, int type)
{
    return uint64_t(uint32_t(ctrlId)) << 32 | uint64_t(uint16_t(ordinal)) << 16 | uint64_t(uint16_t(type));
}

// One state of a kind: its blink partner (-1 none), the state it rests in after blinking (-1 the
// same) and where its picture lies among the element pictures of the skin picture.
struct MapStateEntry {
    int partner;
    int after;
    int left, top, right, bottom;
};
struct MapStateTable {
    const MapStateEntry* entries;
    int count;
};
extern const MapStateTable kDoorStates;
extern const MapStateTable kReaderStates;
extern const MapStateTable kButtonStates;
extern const MapStateTable kLockStates;
extern const MapStateTable kDoorAlarmStates;
extern const MapStateTable kAlarmInputStates;
extern const MapStateTable kRelayStates;
extern const MapStateTable kCameraStates;

// Where the element pictures start in the skin picture, and how far right the selected ones lie.
inline constexpr int kMapPicturesY = 564;
inline constexpr int kSelectedPictureShift = 165;
inline constexpr int kMapPositionScale = 65535;
inline constexpr int kBlinkSteps = 10;

// The window elements appear in.
class IMapSurface {
public:
    virtual ~IMapSurface() = default;
    virtual void Invalidate(const QRect& area) = 0;
    // The size of a label in the language font.
    virtual QSize TextSize(const QString& text) const = 0;
};

// What draws an element: a piece of the skin picture at a point, a label at a point.
class IMapPainter {
public:
    virtual ~IMapPainter() = default;
    virtual void DrawPicture(const QRect& source, const QPoint& at) = 0;
    virtual void DrawLabel(const QPoint& at, const QString& text) = 0;
    virtual QSize TextSize(const QString& text) const = 0;
};

// The owner of elements: a map window (no slots) or a grid cell (a point per slot).
class IMapOwner {
public:
    virtual ~IMapOwner() = default;
    virtual IMapSurface* GetWnd() = 0;
    virtual bool GetCltPoint(int slot, QPoint& point) = 0;
};

class CMapElement2 {
public:
    CMapElement2(int ctrlId, int ordinal, const MapStateTable& table, IMapOwner* owner, int initialState, int type,
                 int slot, QString name, int labelPosition);
    virtual ~CMapElement2();

    virtual void Draw(IMapPainter& painter, QPoint origin);
    virtual void DrawOnMap(IMapPainter& painter, const QRect& map, bool showLabel);
    virtual void Select(bool on, const QRect& map, bool redraw);
    virtual bool HitTest(QPoint point);
    virtual bool HitTestOnMap(QPoint point, const QRect& map);
    virtual void SetState(int state, bool redraw);
    virtual bool Blink(bool redraw);
    virtual bool BlinkOnMap(const QRect& map, bool redraw);
    virtual QRect GetExtent() const;
    virtual QRect GetIconRectOnMap(const QRect& map) const;
    virtual QRect GetBoundsOnMap(const QRect& map) const;
    virtual QRect GetBounds(QPoint origin) const;

    // Stores the map position of a picture drawn at offset (dx, dy) from the map's top-left.
    void MoveTo(int dx, int dy, const QRect& map);

    int Type() const { return m_type; }
    int CtrlId() const { return m_ctrlId; }
    int Ordinal() const { return m_ordinal; }
    uint64_t Key() const { return MapElementKey(m_ctrlId, m_ordinal, m_type); }
    int VideoId() const { return m_videoId; }
    void SetVideoId(int channel) { m_videoId = channel; }
    MapLinkItem LinkItem() const { return m_linkItem; }
    void SetLinkItem(MapLinkItem item) { m_linkItem = item; }
    const QString& Name() const { return m_name; }
    int LabelPosition() const { return m_labelPosition; }
    QPoint MapPosition() const { return m_mapPos; }
    void SetMapPosition(QPoint position) { m_mapPos = position; }
    bool IsSelected() const { return m_selected; }
    int Picture() const { return m_picture; }
    int BaseState() const { return m_baseState; }
    int BlinkCounter() const { return m_blink; }
    int Slot() const { return m_slot; }
    CMapElement2* Parent() const { return m_parent; }
    IMapOwner* Owner() const { return m_owner; }
    const QRect& LastDrawn() const { return m_lastDrawn; }
    // Where the current picture lies in the skin picture (selected ones further right).
    QRect PictureSource() const;
    QPoint GroupOffset() const { return m_groupOffset; }
    // One blink step of this element alone, without a redraw (its group redraws once).
    bool StepBlinkOf() { return StepBlink(); }

protected:
    // One blink step of this element alone; true when it stepped.
    bool StepBlink();
    // The picture rectangle for a box origin and on a map.
    QRect OwnIconAt(QPoint origin) const;
    QRect LabelRect(const QRect& picture, const QSize& text) const;
    void InvalidateThroughSlot();
    void InvalidateOnMap(const QRect& map);
    void AdoptChild(CMapElement2& child, QPoint childOffset, QPoint groupOffset);
    QSize PictureSize(int state) const;
    const CMapElement2* Top() const;

    int m_type;
    int m_ctrlId;
    int m_ordinal;
    int m_videoId = -1;
    MapLinkItem m_linkItem = 0;
    IMapOwner* m_owner;
    CMapElement2* m_parent = nullptr;
    int m_slot;
    QPoint m_groupOffset;
    QPoint m_ownOffset;
    QString m_name;
    int m_labelPosition;
    QPoint m_mapPos;
    QPoint m_childOffset;
    bool m_selected = false;
    QRect m_lastDrawn;
    const MapStateTable* m_table;
    int m_picture;
    int m_blink = -1;
    int m_baseState;
};

// A body with children drawn, hit, selected and blinked with it.
class CElemGroup : public CMapElement2 {
public:
    using CMapElement2::CMapElement2;

    void Draw(IMapPainter& painter, QPoint origin) override;
    void DrawOnMap(IMapPainter& painter, const QRect& map, bool showLabel) override;
    void Select(bool on, const QRect& map, bool redraw) override;
    bool HitTest(QPoint point) override;
    bool HitTestOnMap(QPoint point, const QRect& map) override;
    bool Blink(bool redraw) override;
    bool BlinkOnMap(const QRect& map, bool redraw) override;
    QRect GetExtent() const override;
    QRect GetIconRectOnMap(const QRect& map) const override;
    QRect GetBoundsOnMap(const QRect& map) const override;
    QRect GetBounds(QPoint origin) const override;

    int ChildCount() const { return int(m_children.size()); }
    CMapElement2* Child(int i) const { return m_children[size_t(i)].get(); }

protected:
    void AddChild(std::unique_ptr<CMapElement2> child, QPoint childOffset);

private:
    std::vector<std::unique_ptr<CMapElement2>> m_children;
};

class CElemDoor : public CElemGroup {
public:
    CElemDoor(IMapOwner* owner, int initialState, int ctrlId, int door, int slot, const QString& doorName, int lockRelay,
              int reader1, int reader2, const QString& reader1Name, const QString& reader2Name);
};

class CElemReader : public CMapElement2 {
public:
    CElemReader(IMapOwner* owner, int initialState, int ctrlId, int ordinal, int slot, const QString& name);
};
class CElemButton : public CMapElement2 {
public:
    CElemButton(IMapOwner* owner, int initialState, int ctrlId, int ordinal, int slot);
};
class CElemSmallAlarm : public CMapElement2 {
public:
    CElemSmallAlarm(IMapOwner* owner, int initialState, int type, int ctrlId, int ordinal, int slot, const QString& name,
                    int labelPosition);
};
class CElemLock : public CMapElement2 {
public:
    CElemLock(IMapOwner* owner, int initialState, int ctrlId, int ordinal, int slot);
};
class CElemAlarm : public CMapElement2 {
public:
    CElemAlarm(IMapOwner* owner, int initialState, int type, int ctrlId, int ordinal, int slot, const QString& name);
};
class CElemRelay : public CMapElement2 {
public:
    CElemRelay(IMapOwner* owner, int initialState, int type, int ctrlId, int ordinal, int slot, const QString& name);
};
class CElemVideo : public CMapElement2 {
public:
    CElemVideo(IMapOwner* owner, int channel, const QString& name);
};
