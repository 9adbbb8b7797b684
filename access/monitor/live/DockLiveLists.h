#pragma once

// The live event and alarm lists of the monitor sites. The monitor puts each new row on top and
// selects it; a click on a row shows its employee, its camera live and its snapshot where the
// site has panes for them.

#include "access/monitor/live/LiveRecordModel.h"
#include "access/shell/AcSitePane.h"
#include "ui/dock/DockPane.h"
#include "ui/skin/Picture.h"

#include <vector>

class CDockPhoto;
class QTableView;

// Event list columns.
namespace EventColumn {
enum : int { kNumber, kType, kCard, kName, kCode, kTime, kController, kDoor, kReader, kSnapshot, kPhoto, kCamera,
             kEmployee, kCount };
}
// Alarm list columns.
namespace AlarmColumn {
enum : int { kNumber, kType, kTime, kController, kPoint, kSnapshot, kCamera, kCount };
}

// The event list's column titles and widths (0: hidden).
QStringList EventListTitles();
std::vector<int> EventListWidths();
// Sets the columns of a view of live records to their least widths (0: hidden), fitted to their
// titles and, in the time column, to a full date-time.
void SetLiveListWidths(QTableView* view, const std::vector<int>& widths, int timeColumn);

// The event list's client area with a snapshot target: the list leaves 97 pixels on the right to a
// one-pixel line and a strip whose top 96 x 128 pixels hold the pane's picture.
inline constexpr int kEventStripWidth = 96;
inline constexpr int kEventPictureHeight = 128;
struct EventListLayout {
    QRect list;
    QRect line;
    QRect strip;
    QRect picture;
};
EventListLayout LayOutEventList(const QRect& client);

// Row colours: a refused access in red, every other row in green.
QColor RefusedRowColour();
QColor GrantedRowColour();

class CAcDockLiveList : public CDockPane, public IAcSitePane {
    Q_OBJECT
public:
    LiveRecordModel& Model() { return *m_model; }
    QTableView& View() { return *m_view; }
    // Adds a row on top and brings the list forward; the row's number. The new row is selected
    // unless the operator reads another row; the view follows it only while at the top.
    int AddRow(const QStringList& texts, const QColor& background);
    void Clear() { m_model->Clear(); }

    // Where clicks go: a pane that shows a camera live, a snapshot viewer (either may be null).
    void SetTargets(IAcSitePane* liveVideo, IAcSitePane* snapshot);
    // A click on a row (left or right button).
    virtual void OnRowClicked(int row);

protected:
    // The widths are least widths: each column fits its title, the time column a full date-time.
    CAcDockLiveList(const QStringList& headers, const std::vector<int>& widths, int timeColumn, int cameraColumn,
                    int snapshotColumn, unsigned helpTopic);
    void resizeEvent(QResizeEvent* e) override;
    // Where the list lies in the pane.
    virtual QRect ListRect() const { return ClientRect(); }
    // Presses of either button anywhere in the pane, its caption and border included, and a left
    // release outside its client area ask the main window for the list's help topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

    IAcSitePane* m_liveVideo = nullptr;
    IAcSitePane* m_snapshot = nullptr;

private:
    LiveRecordModel* m_model;
    QTableView* m_view;
    int m_cameraColumn;
    int m_snapshotColumn;
    unsigned m_helpTopic;
};

class CAcDockEventList : public CAcDockLiveList {
    Q_OBJECT
public:
    static constexpr unsigned kHelpTopic = 264;
    CAcDockEventList();
    void SetPhotoPane(CDockPhoto* photo) { m_photo = photo; }
    void OnRowClicked(int row) override;
    // What the strip beside the list shows while there is a snapshot target: the picture, or
    // without one a text that says whether the pane's text is set.
    CPicture& Picture() { return m_picture; }
    void SetPictureText(const QString& text)
    {
        m_pictureText = text;
        update();
    }

protected:
    QRect ListRect() const override;
    void paintEvent(QPaintEvent* e) override;

private:
    CDockPhoto* m_photo = nullptr;
    CPicture m_picture;
    QString m_pictureText;
};

class CAcDockAlarmList : public CAcDockLiveList {
    Q_OBJECT
public:
    static constexpr unsigned kHelpTopic = 265;
    CAcDockAlarmList();
};
