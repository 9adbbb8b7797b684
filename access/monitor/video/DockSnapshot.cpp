/*
 * Shows an event's stored picture, or plays its recorder clip, in a view that fills the pane.
 * ShowSnapshot tells the two apart by name: a clip goes to the selected video system, which plays
 * into the view, while a picture is loaded from the snapshot folder. The view paints a clip's
 * frame in preference to the picture, so switching to a picture has to stop the clip and clear the
 * frame first.
 */
#include "access/monitor/video/DockSnapshot.h"

#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoManage.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QPainter>

void CSnapshotView::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CSnapshotView::paintEvent(QPaintEvent* e)
{
    // While a clip's frame is present, the base class does all the painting and the still picture
    // is ignored.
    if (HasFrame()) {
        CVideoFrameWindow::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    if (m_picture.isNull()) {
        p.fillRect(rect(), face);
        return;
    }
    const PaneRect placed = FitVideoRect(0, 0, width(), height());
    const QRect picture = ToQRect(placed);
    p.drawImage(picture, m_picture);
    // The picture never grows past its own size: a view larger both ways has strips on all four
    // sides, and each is filled (an unfilled one shows what was drawn there before).
    if (picture.width() < width()) {
        p.fillRect(QRect(0, 0, picture.left(), height()), face);
        // QRect::right() is the last column inside, hence the + 1 and - 1. In a view 400 wide with
        // the picture on columns 20 to 379, this strip starts at 380 and is 400 - 379 - 1 = 20
        // wide.
        p.fillRect(QRect(picture.right() + 1, 0, width() - picture.right() - 1, height()), face);
    }
    if (picture.height() < height()) {
        p.fillRect(QRect(0, 0, width(), picture.top()), face);
        p.fillRect(QRect(0, picture.bottom() + 1, width(), height() - picture.bottom() - 1), face);
    }
}

CAcDockSnapshot::CAcDockSnapshot() : m_view(new CSnapshotView(this)) {}

CAcDockSnapshot::~CAcDockSnapshot()
{
    // Runs before Qt deletes the child widgets, so playback into m_view is stopped while the view
    // still exists.
    GetVideoManage()->StopPlayBack();
}

void CAcDockSnapshot::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    m_view->setGeometry(ClientRect());
}

int CAcDockSnapshot::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e) ? int(kHelpTopic) : kNoHelpTopic;
}

void CAcDockSnapshot::ShowSnapshot(const QString& name, bool play)
{
    if (name.compare(m_name, Qt::CaseInsensitive) == 0)
        return;
    if (IsRecorderSnapshot(name)) {
        if (VideoSystemSetting() != 0 && play) {
            // Forgetting the name lets the same clip be played again, and lets the picture shown
            // before it be chosen again; the comparison above would otherwise return early.
            m_name.clear();
            GetVideoManage()->PlayBack(name, m_view);
        }
        return;
    }
    if (VideoSystemSetting() != 0)
        GetVideoManage()->StopPlayBack();
    m_view->ClearFrame();
    m_view->SetPicture(QImage());
    // Kept even when loading fails below, so asking again for a missing picture does not retry
    // until another name has been shown.
    m_name = name;
    QString caption = LangText(1, 0xD000001Au, 3, QStringLiteral("Snapshot"));
    // Only a bare name becomes a path: a name from the database cannot reach outside the folder.
    const QString path = SnapshotFilePath(m_folder.isEmpty() ? ProgramFolder() : m_folder, name);
    QImage picture;
    // The name joins the caption only once the picture has loaded; otherwise the view stays empty
    // under the plain caption.
    if (!name.isEmpty() && !path.isEmpty() && picture.load(path)) {
        m_view->SetPicture(picture);
        caption += QStringLiteral("-") + name;
    }
    setWindowTitle(caption);
    update();
}

#include "moc_DockSnapshot.cpp"
