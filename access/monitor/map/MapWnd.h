#pragma once

// The window of one floor map: the background picture stretched into the map rectangle, the
// elements at their map positions, zoom and scrolling, the hover frame and tool tips. In editing
// mode elements are selected, dragged and linked to cameras; in monitoring mode they blink and a
// click asks for the camera of the element. Zoom, scrolling and the status line are the
// viewport's rules; the window forwards input to them and paints what they give.

#include "access/monitor/map/MapBlinkTimer.h"
#include "access/monitor/map/MapElement.h"
#include "access/monitor/map/MapQuestions.h"
#include "access/monitor/map/MapStore.h"
#include "access/monitor/map/MapViewport.h"
#include "ui/MouseCaptureWatch.h"
#include "ui/skin/Picture.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <map>
#include <memory>
#include <vector>

class IMapCameraList;

// The file types the map picture dialog offers, the first the default (names are the program's own
// texts, not language texts).
QStringList MapPictureFilters();

// Cursors of the map window.
enum MapCursor : int {
    kMapCursorArrow = 0,
    kMapCursorLink = 6007,       // a dragged element over a camera channel
    kMapCursorGrab = 6008,       // dragging an element or panning
    kMapCursorOverElement = 6011,
    kMapCursorZoomLimit = 6012,  // the zoom tool at the largest zoom
    kMapCursorZoom = 6013,
    kMapCursorPan = 6014,        // the map is larger than the window
};

class CMapWnd : public QAbstractScrollArea, public IMapOwner, public IMapSurface {
    Q_OBJECT
public:
    enum class Mode { Editing, Monitoring };

    // Monitoring windows start blinking their elements at once; the timer defaults to a real one.
    explicit CMapWnd(Mode mode, QWidget* parent = nullptr, std::unique_ptr<IMapBlinkTimer> blinkTimer = nullptr);
    ~CMapWnd() override;

    bool IsEditing() const { return m_editing; }

    // ---- the map ----
    const QString& Name() const { return m_name; }
    void SetName(const QString& name);
    int MapId() const { return m_mapId; }
    void SetMapId(int id) { m_mapId = id; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed);
    // Loads the background; a file that cannot be loaded leaves the map without a picture. Either
    // way the map counts as changed. True when a picture was loaded.
    bool LoadBackground(const QString& path);
    // Asks for a picture file and loads it.
    void ChooseBackground();
    void RemoveBackground();
    bool HasPicture() const { return m_picture.HasLoad() != 0; }
    const QString& PicturePath() const { return m_picturePath; }
    // Forgets name, id, picture and elements (a new, unchanged map at zoom 1 in the same size mode).
    void ResetMap();

    // ---- storage: the map tables and the Maps folder of the program folder ----
    // Who answers the questions of these operations (nullptr: message boxes only).
    void SetQuestions(IMapQuestions* questions) { m_questions = questions; }
    IMapQuestions& Questions() const;
    // A new, empty map once the operator agreed to what happens to unsaved changes.
    void NewMap(bool redraw);
    // Offers to save unsaved changes; false when the operator cancelled or the save failed.
    bool SaveModified();
    // Saves under mapId (-1: a new map; an empty name is asked first). The map id becomes the
    // saved one; the changed mark stays for the caller.
    bool SaveMap(int mapId);
    // Saves as a new map under a new name, which only the other stored maps may not have.
    bool SaveMapAs();
    // Loads a map once unsaved changes are dealt with. -1 asks the operator: a cancelled
    // choice changes nothing; one that ends without a map clears the window.
    bool LoadMap(int mapId);
    // Deletes the stored map after a confirmation; the drawing stays as a new, changed map.
    void DeleteMap();
    void RenameMap();
    void EditPoints();
    // The points as a save stores them.
    std::vector<MapStoredPoint> StoredPoints() const;
    // Adds an element made from a point record at a map position; nullptr for a type a map
    // does not hold.
    CMapElement2* AddPoint(const MapPointRecord& point, QPoint position = QPoint(), int videoId = -1);
    // Whether an element with these values is on the map.
    bool HasElement(int type, int ctrlId, int ordinal) const;

    // ---- elements (owned; list order is drawing and hit order) ----
    CMapElement2* AddElement(std::unique_ptr<CMapElement2> element);
    int ElementCount() const { return int(m_elements.size()); }
    CMapElement2* Element(int index) const { return m_elements[size_t(index)].get(); }
    void DeleteSelected();
    // Removes the first element with these values.
    void RemoveElement(int type, int ctrlId, int ordinal);
    // The first element hit at a client point.
    CMapElement2* ElementFromPoint(QPoint point, const QRect& map) const;
    void Select(CMapElement2* element);
    CMapElement2* Selected() const { return m_selected; }
    CMapElement2* Hover() const { return m_hover; }
    void ClearHover();
    // A camera channel's door on a monitoring map.
    std::map<int, CMapElement2*>& CameraDoors() { return m_cameraDoors; }

    // ---- the view ----
    const MapViewport& Viewport() const { return m_view; }
    void ZoomIn();
    void ZoomOut();
    void ToggleActualSize();
    void ToggleZoomTool();
    bool ZoomTool() const { return m_zoomTool; }
    bool LabelsShown() const { return m_labels; }
    void SetLabelsShown(bool shown);
    QSize GetZoomedSize(QSize client) const { return m_view.ZoomedSize(client); }
    QRect CalcMapRect(const QRect& client) const { return m_view.MapRect(client.size()).translated(client.topLeft()); }
    QRect GetMapRect() const;
    void UpdateStatusText();
    void UpdateScrollBars();
    const QString& StatusText() const { return m_status; }
    int CursorId() const { return m_cursor; }

    // The camera list elements are dragged onto (the map editor's); none elsewhere.
    void SetCameraList(IMapCameraList* list) { m_cameraList = list; }

    // One blink step of every element (the monitoring tick).
    void OnBlinkTimer();
    IMapBlinkTimer& BlinkTimer() { return *m_blinkTimer; }

    // The owner of the elements: they repaint here and have no slots.
    IMapSurface* GetWnd() override { return this; }
    bool GetCltPoint(int, QPoint&) override { return false; }
    void Invalidate(const QRect& area) override;
    QSize TextSize(const QString& text) const override;

signals:
    void statusTextChanged(const QString& text);
    // A press on an element linked to a camera, with the channel's name.
    void cameraRequested(int channel, const QString& channelName);
    // A double click on an element of a monitoring map.
    void elementDoubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // The map takes neither the wheel nor keys: they go on to the pane.
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize Client() const;
    QScrollBar* ScrollBar(Qt::Orientation bar) const;
    // A scroll bar's action (QAbstractSlider::SliderAction), before the bar takes its new place.
    void OnBarAction(Qt::Orientation bar, int action);
    void SetCursorId(int id);
    void RefreshCursor();
    void ViewChanged();
    void PaintMap(QPainter& p, const QRect& map);
    void PaintBackground(const QRect& map);
    void StartGesture();
    // The mouse was taken away before the release (a box or a pop-up opened, the window lost the
    // activation, the release went elsewhere): the rubber band goes without a zoom, a dragged
    // element stays where it is without a camera link, a pan ends.
    void EndGestureLost();
    void DragTo(QPoint point);
    void DropOnCamera();
    void UpdateHover(QPoint point);
    void Detach(CMapElement2* element);
    void ShowError(unsigned textId, int error);
    void ClearMap();

    bool m_editing;
    QString m_name;
    int m_mapId = -1;
    std::vector<std::unique_ptr<CMapElement2>> m_elements;
    std::map<int, CMapElement2*> m_cameraDoors;
    CPicture m_picture;
    QString m_picturePath;
    bool m_changed = false;
    QImage m_checker;
    QImage m_buffer;
    // The checker, the map's frame and its stretched picture for one view.
    struct BackgroundKey {
        QSize client;
        QRect map;
        qint64 picture = 0;
        bool hatched = false;
        bool operator==(const BackgroundKey&) const = default;
    };
    BackgroundKey m_backgroundKey;
    QImage m_background;
    MapViewport m_view;
    bool m_labels = true;
    bool m_zoomTool = false;

    // Gestures: a drag of the selected element, a pan, or a rubber band of the zoom tool.
    bool m_captured = false;
    bool m_dragging = false;
    bool m_dragMoved = false;
    bool m_overCamera = false;
    int m_cameraChannel = -1;
    QPoint m_anchor;
    QPoint m_bandEnd;
    QPoint m_dragStartPosition;
    QPoint m_grabOffset;
    MouseCaptureWatch m_captureWatch;

    CMapElement2* m_selected = nullptr;
    CMapElement2* m_hover = nullptr;
    IMapCameraList* m_cameraList = nullptr;
    std::unique_ptr<IMapBlinkTimer> m_blinkTimer;
    QString m_status;
    int m_cursor = kMapCursorArrow;
    bool m_syncingBars = false;
    IMapQuestions* m_questions = nullptr;
};
