#pragma once

// The snapshot pane of the real-time record queries: shows an event's stored picture, or plays
// the event's recorder clip back inside itself.

#include "access/monitor/video/VideoWindows.h"
#include "access/shell/AcSitePane.h"
#include "ui/dock/DockPane.h"

class CAcDockSnapshot;

// The pane's picture area: the picture fitted on the button face, or a clip's frames.
class CSnapshotView : public CVideoFrameWindow {
    Q_OBJECT
public:
    explicit CSnapshotView(QWidget* parent) : CVideoFrameWindow(parent) {}
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_picture;
};

class CAcDockSnapshot : public CDockPane, public IAcSitePane {
    Q_OBJECT
public:
    CAcDockSnapshot();
    ~CAcDockSnapshot() override;

    // A picture name shows the picture of folder "Snapshots"; a clip name plays the clip when
    // play is set and a video system is chosen. The name shown already does nothing.
    void ShowSnapshot(const QString& name, bool play) override;
    const QString& CurrentName() const { return m_name; }
    CSnapshotView& View() { return *m_view; }
    // Where "Snapshots/" lies (ending in '/'; empty: the program folder).
    void SetFolder(const QString& folder) { m_folder = folder; }

    static constexpr unsigned kHelpTopic = 263;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // The frame's help rule with the pane's topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

private:
    CSnapshotView* m_view;
    QString m_name;
    QString m_folder;
};
