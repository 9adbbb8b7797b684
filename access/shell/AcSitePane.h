#pragma once

// What an access site asks of the panes it holds: the first load, the worker state its switching
// guard reads, the page's consent to be left, and the few calls the monitoring sites make. The
// panes of the personnel, configuration and monitoring parts implement it; until they exist,
// MakeAcPane builds a stand-in pane that shows its title and has no work of its own.

#include "ui/dock/DockPane.h"

#include <QString>
#include <functional>
#include <memory>

class CDockQueryResult;
class QLabel;

class IAcSitePane {
public:
    virtual ~IAcSitePane() = default;

    // Starts the pane's first load (its list, its controllers, its devices or its page).
    virtual void StartFirstLoad() {}
    // The worker slot: whether a worker runs, its stop flag, and a wait that keeps events
    // flowing until it has ended.
    virtual int WorkerRunning() const { return 0; }
    virtual int StopValue() const { return 0; }
    virtual void SetStop(int) {}
    virtual void WaitWorker() {}
    // 1 from construction until the pane's first worker has ended.
    virtual int FirstLoadPending() const { return 0; }
    // Before the site lets its panes go: stops the pane's workers and waits for them, serving
    // their calls, while every pane is still whole. A pane that can refuses later starts too.
    virtual void EndWorkers()
    {
        SetStop(1);
        WaitWorker();
    }

    // A page: ends editing, then answers the selection hand-shake (0 allows leaving).
    virtual void CancelMode() {}
    virtual int AskLeave() { return 0; }
    // A page with a save of its own (the e-mail page).
    virtual int IsModified() const { return 0; }
    virtual void Save() {}
    virtual void ClearModify() {}
    // The list pane learns its page and the page its list pane.
    virtual void SetPeer(IAcSitePane*) {}
    // A query form learns the result pane it fills before its window is built.
    virtual void SetResultPane(CDockQueryResult*) {}
    // The pane's window exists (and is in its site): the pane builds its contents.
    virtual void OnPaneCreated() {}
    // The site laid its panes out by default: a pane whose content sets how wide it must be
    // takes that room now, or once the content is loaded.
    virtual void FitToContent() {}

    // Monitoring: a floor map, a camera channel, a camera view's caption.
    virtual void LoadMap(int) {}
    // The current map again; a new map when the window has none.
    virtual void ReloadMap() {}
    // TRUE when the site may be left (map saved, unchanged or discarded).
    virtual int SaveModified() { return 1; }
    virtual void ShowChannel(int) {}
    virtual void SelectChannel(int) {}
    // A camera list: its first visible item becomes the selection.
    virtual void SelectFirstItem() {}
    virtual void SetCaption(const QString&) {}
    virtual void ResetVideo() {}
    // The snapshot pane: a picture name shows the picture, a clip name plays it back when allowed;
    // the name shown already does nothing.
    virtual void ShowSnapshot(const QString&, bool) {}
};

// A pane of a part still to come: its title in the middle, nothing to load.
class CAcPendingPane : public CDockPane, public IAcSitePane {
public:
    explicit CAcPendingPane(QString className);
    ~CAcPendingPane() override;

    const QString& ClassName() const { return m_className; }
    int FirstLoadPending() const override { return m_firstLoad; }
    void StartFirstLoad() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QString m_className;
    QLabel* m_label = nullptr;
    int m_firstLoad = 1;
};

// The pane of class className; a stand-in while the class is not built yet.
std::unique_ptr<CDockPane> MakeAcPane(const QString& className);
// Tests stand their own panes in (an empty maker restores the plug-in's); a maker that returns
// nullptr leaves the class to the plug-in.
using AcPaneMaker = std::function<std::unique_ptr<CDockPane>(const QString& className)>;
void SetAcPaneMaker(AcPaneMaker maker);
// A library of panes makes its classes known to MakeAcPane by name, with one static object per
// class; tests and the attendance plug-in's maker still come first.
class AcPaneRegistration {
public:
    AcPaneRegistration(const char* className, std::function<std::unique_ptr<CDockPane>()> make);
};
// The site-facing side of a pane built by MakeAcPane, or nullptr.
IAcSitePane* SitePaneOf(CDockPane* pane);
