#pragma once

// The rules of the floor-map dialogs without their widgets: the map name check, the list of maps
// to open, and the point editor's rows (controllers, the recorder, each controller's doors, inputs
// and outputs) with the points already on the map checked.

#include "access/monitor/map/MapPointRows.h"
#include "access/monitor/map/MapStore.h"
#include "ui/dialogs/DlgMessage.h"
#include "core/TextConvert.h"

#include <QString>
#include <functional>
#include <vector>

class CMapWnd;

// The text of a message: its language text, then the error's text when it carries an error code.
QString MapMessageText(const DlgMessage& message);
// A failure: a text of the map texts with an error icon, followed by the error's text.
DlgMessage MapFailure(unsigned textId, int error);

class MapNamePresenter {
public:
    static constexpr int kMaxLength = 30;
    // (map id left out, name) → 1 taken, 0 free, or a database error.
    using NameCheck = std::function<int(int mapId, const QString& name)>;

    // excludedMapId: the map whose own name is no clash (-1: none). nameCheck: the data
    // service's when empty.
    explicit MapNamePresenter(int excludedMapId, NameCheck nameCheck = {});

    // What the edit box starts with.
    static QString Start(const QString& name) { return LeftWhole(name, kMaxLength); }
    // OK with the typed name: none to close, else the message to show before staying.
    DlgMessage Accept(const QString& typed) const;

private:
    int m_excluded;
    NameCheck m_check;
};

class MapSelectPresenter {
public:
    // The maps by name; false with the failure to show (the dialog then closes).
    bool Load(std::vector<MapListEntry>& maps, DlgMessage& failure) const;
};

// A row of the point editor's controller list; ctrlId 0 is the recorder.
struct PointControllerRow {
    int ctrlId = 0;
    QString name;
    QString link;
    QString address;
};

// A row of the point list.
struct PointListRow {
    MapPointRecord point;  // what checking the row adds
    QString name;          // the point's own name
    QString kind;          // the kind's text
    int number = 0;        // ordinal + 1
    bool checked = false;
};

class EditPointPresenter {
public:
    // The rows of channel points come from the adapter's channel count and names; the recorder
    // row shows address:port.
    struct Video {
        int channelCount = 0;
        std::function<QString(int)> channelName;
        QString address;
        int port = 0;
    };
    EditPointPresenter(CMapWnd& window, Video video);

    // The controllers by name, then the recorder when channels exist. False with the failure.
    bool LoadControllers(std::vector<PointControllerRow>& rows, DlgMessage& failure) const;
    // The points of a controller (or the channels for ctrlId 0), those on the map checked.
    bool LoadPoints(int ctrlId, std::vector<PointListRow>& rows, DlgMessage& failure) const;
    // A row's check box changed: its point joins or leaves the map.
    void SetChecked(const PointListRow& row, bool checked);
    bool Changed() const { return m_changed; }

    // Whether a controller type has relay outputs to place.
    static bool TypeHasOutputs(quint32 ctrlType);

private:
    bool LoadControllerPoints(int ctrlId, std::vector<PointListRow>& rows, int& error) const;

    CMapWnd& m_window;
    Video m_video;
    bool m_changed = false;
};
