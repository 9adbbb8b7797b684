/*
 * Steps through the selected employees, shows the current one and captures the chosen finger on a
 * worker thread. StartCapture copies what the thread needs; its progress is posted back to
 * OnProgress on the UI thread, which marks the pane's row, sets the status and collects the worker
 * after a final code. Moving to another row or closing the dialog first stops a running worker and
 * waits for its last progress, because OnProgress books a result to whatever row and finger are
 * current. The flags shared with the thread are held by both sides, so neither depends on the
 * other's lifetime.
 */
#include "access/personnel/fingerprint/ReadFingerDialog.h"

#include "access/personnel/fingerprint/FingerprintPane.h"
#include "core/Language.h"
#include "core/WaitStopThread.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/panes/UiThreadPost.h"
#include "ui/skin/Picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <mutex>

using namespace fingerprint;

namespace {

constexpr int kInfoLineGap = 8;
constexpr QColor kInfoShadow{255, 255, 255};
constexpr QColor kInfoText{0x00, 0x00, 0x64};   // 0x640000 as 0x00BBGGRR
constexpr int kPictureWidth = 118;
constexpr int kPictureHeight = 168;
constexpr int kPictureX = 0;
constexpr int kPictureY = 337;

QString ReadFingerText(unsigned id) { return LangText(1, kFingerSection, id); }

// The lowest byte is red: 0x0064C8 gives red 200, green 100, blue 0.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

// A running capture: its thread, its stop flag and the way back to the dialog. The thread posts
// progress only while the dialog still wants it (receiver not null, under the lock).
struct CAcDlgReadFinger::Worker {
    struct Shared {
        std::atomic<int> stop{0};
        // Set as the thread's last act, after its final progress; StopAndWait polls it.
        std::atomic<bool> ended{false};
        std::mutex lock;
        // Read by the thread under the lock; null means that progress is dropped.
        CAcDlgReadFinger* receiver = nullptr;
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;

    // The owner has stopped the worker and waited for it; a worker that still runs (the dialog
    // goes) is stopped and joined here: it only posts, so nothing it does waits for this thread.
    ~Worker()
    {
        {
            // The receiver is cleared before the join, so no further progress is posted to a
            // dialog that is going. The lock is released first, since the thread may need it in
            // its progress function and the join would then never return.
            std::lock_guard guard(shared->lock);
            shared->receiver = nullptr;
        }
        shared->stop = 1;
        if (thread.joinable())
            thread.join();
    }
};

CAcDlgReadFinger::CAcDlgReadFinger(CAcDockFingerprintPane& pane, std::vector<QTreeWidgetItem*> rows,
                                   std::unique_ptr<IFingerprintDevice> device, QWidget* parent, ControllerReadFn read)
    : CDlgBase(parent), m_pane(pane), m_rows(std::move(rows)), m_device(std::move(device)), m_read(std::move(read))
{
    setWindowTitle(ReadFingerText(5));
    setFixedSize(DluX(344), DluY(208));
    const auto place = [](QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(DluX(x), DluY(y), DluX(cx), DluY(cy)); };
    m_next = new QPushButton(ReadFingerText(82), this);
    place(m_next, 274, 187, 63, 14);
    m_next->setDefault(true);
    m_previous = new QPushButton(ReadFingerText(81), this);
    place(m_previous, 208, 187, 63, 14);
    m_start = new QPushButton(ReadFingerText(80), this);
    place(m_start, 106, 187, 95, 14);
    m_auto = new QCheckBox(ReadFingerText(84), this);
    place(m_auto, 7, 123, 330, 13);
    m_finger = new QComboBox(this);
    place(m_finger, 7, 188, 96, 14);
    // The finger number 0 to 2 is stored as item data, and both the capture and the marking read
    // it from there.
    for (int finger = 0; finger < 3; ++finger)
        m_finger->addItem(ReadFingerText(85 + unsigned(finger)), finger);
    for (const int y : {119, 182}) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(DluX(7), DluY(y), DluX(330), 2);
    }
    const QRect placeholder(DluX(7), DluY(7), DluX(330), DluY(103));
    m_infoArea = placeholder.adjusted(0, 0, -30, 0);
    // QRect::right() is the last pixel inside, hence the + 1 to end flush with the placeholder.
    // The box overlaps the info area by 88 pixels (118 - 30), so paintEvent draws the picture
    // before the text.
    m_pictureBox = QRect(placeholder.right() + 1 - kPictureWidth, placeholder.top(), kPictureWidth, kPictureHeight);
    m_statusArea = QRect(DluX(7), DluY(139), DluX(330), DluY(36));

    connect(m_next, &QPushButton::clicked, this, &CAcDlgReadFinger::OnNext);
    connect(m_previous, &QPushButton::clicked, this, &CAcDlgReadFinger::OnPrevious);
    connect(m_start, &QPushButton::clicked, this, &CAcDlgReadFinger::OnStartStop);
    ApplyLanguageFont();
    // Must come before the prompt, as it works out m_hasRow, and after the buttons exist, as it
    // enables them.
    MoveTo(0);
    SetStatus(PromptStatus(m_hasRow));
}

CAcDlgReadFinger::~CAcDlgReadFinger() = default;

QString CAcDlgReadFinger::Cell(int column) const
{
    // Without rows m_current is 0 and would index past the end.
    if (m_rows.empty())
        return {};
    return m_rows[size_t(m_current)]->text(column);
}

EnrolTarget CAcDlgReadFinger::CurrentTarget() const
{
    EnrolTarget target;
    if (m_rows.empty())
        return target;
    // A row without a record leaves the employee id at -1.
    if (const FingerprintRow* row = m_pane.RecordOf(m_rows[size_t(m_current)]))
        target.employeeId = row->EmployeeID;
    target.finger = m_finger->currentData().toInt();
    target.name = Cell(CAcDockFingerprintPane::kNameColumn);
    target.hasRow = m_hasRow;
    return target;
}

void CAcDlgReadFinger::ShowCurrentRow()
{
    const QString mark = CAcDockFingerprintPane::MarkText();
    const auto line = [](const QString& label, const QString& value) { return label + QStringLiteral(": ") + value; };
    m_hasRow = false;
    QStringList fingers;
    for (int finger = 0; finger < 3; ++finger) {
        const QString cell = Cell(CAcDockFingerprintPane::kFirstFingerColumn + finger);
        // One marked finger is enough for the store to update instead of add. An empty mark text
        // is excluded, because it would equal every blank cell and make an employee without
        // templates look enrolled.
        m_hasRow = m_hasRow || (!mark.isEmpty() && cell == mark);
        fingers << line(ReadFingerText(85 + unsigned(finger)), cell);
    }
    // The numbers follow the pane's columns: 5 code, 6 department, 7 card, 0 running number.
    m_lines = QStringList{line(LangText(1, kEmployeeSection, 1), Cell(CAcDockFingerprintPane::kNameColumn)),
                          line(LangText(1, kEmployeeSection, 4), Cell(5)),
                          line(LangText(1, kEmployeeSection, 5), Cell(6)),
                          line(LangText(1, kEmployeeSection, 2), Cell(7)),
                          line(LangText(0, 0, 16), Cell(0))}
              + fingers;
    update(m_infoArea);
}

void CAcDlgReadFinger::MoveTo(int index)
{
    // With three rows the index stays within 0 to 2. The inner max keeps the upper bound at 0 for
    // an empty list, since std::clamp needs low <= high.
    m_current = std::clamp(index, 0, std::max(0, int(m_rows.size()) - 1));
    ShowCurrentRow();
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < int(m_rows.size()));
}

void CAcDlgReadFinger::SetStatus(const Status& status)
{
    m_status = status;
    update(m_statusArea);
}

void CAcDlgReadFinger::OnNext()
{
    // Has to happen before the move: the last progress may still be a stored template, which
    // belongs to the row being left.
    if (Running())
        StopAndWait();
    if (m_current + 1 >= int(m_rows.size()))
        return;
    MoveTo(m_current + 1);
    // In automatic mode the worker's first progress supplies the status, so no prompt is set.
    if (m_auto->isChecked())
        StartCapture();
    else
        SetStatus(PromptStatus(m_hasRow));
}

void CAcDlgReadFinger::OnPrevious()
{
    if (Running())
        StopAndWait();
    if (m_current == 0)
        return;
    MoveTo(m_current - 1);
    if (m_auto->isChecked())
        StartCapture();
    else
        SetStatus(PromptStatus(m_hasRow));
}

void CAcDlgReadFinger::OnStartStop()
{
    if (Running()) {
        // The stop is only requested here. The button stays disabled until the worker's final
        // progress arrives and CollectWorker enables it again.
        m_start->setEnabled(false);
        m_worker->shared->stop = 1;
        return;
    }
    StartCapture();
}

void CAcDlgReadFinger::reject()
{
    if (Running())
        StopAndWait();
    CDlgBase::reject();
}

void CAcDlgReadFinger::StartCapture()
{
    if (Running() || m_rows.empty())
        return;
    m_start->setEnabled(false);
    // Locked for the whole capture, because OnProgress takes the finger to mark from this box and
    // not from the worker's target.
    m_finger->setEnabled(false);
    auto worker = std::make_unique<Worker>();
    // Set before the thread exists, so no lock is needed yet.
    worker->shared->receiver = this;
    const std::shared_ptr<Worker::Shared> shared = worker->shared;
    const ProgressFn progress = [shared](int code, int number) {
        // The lock is held across the post, so ~Worker cannot clear the receiver between the test
        // and the use.
        std::lock_guard guard(shared->lock);
        if (shared->receiver != nullptr)
            PostToUiThread(shared->receiver, [receiver = shared->receiver, code, number] {
                receiver->OnProgress(code, number);
            });
    };
    // Taken on the UI thread, as it reads widgets and the pane; the thread works on copies and
    // does not touch the dialog's members.
    const EnrolTarget target = CurrentTarget();
    std::shared_ptr<IFingerprintDevice> device = m_device;
    const int pollMs = m_pollMs;
    const ControllerReadFn read = m_read;
    try {
        worker->thread = std::thread([shared, progress, target, device, pollMs, read] {
            if (device)
                RunUsbEnrol(*device, target, shared->stop, progress, ServiceStore(&shared->stop), pollMs);
            else
                RunControllerEnrol(target, &shared->stop, progress, read);
            // By now the final progress has been posted, so whoever sees this flag can count on
            // finding it in the queue.
            shared->ended = true;
        });
    } catch (const std::system_error&) {
        // No thread was started and m_worker is still unset, so restoring the two controls is
        // enough.
        ExMessageBox(LangText(0, 0, 7), MB_ICONERROR);
        m_start->setEnabled(true);
        m_finger->setEnabled(true);
        return;
    }
    // A fast worker may have posted already, but its progress needs the UI thread, which is still
    // busy here, so OnProgress will find m_worker set.
    m_worker = std::move(worker);
    m_start->setText(ReadFingerText(83));
    m_start->setEnabled(true);
}

void CAcDlgReadFinger::OnProgress(int code, int number)
{
    const bool last = m_current + 1 >= int(m_rows.size());
    const QString name = Cell(CAcDockFingerprintPane::kNameColumn);
    if (code == kStored && !m_rows.empty()) {
        // The pane's cells come first, since ShowCurrentRow reads the finger texts back from them.
        m_pane.MarkFinger(m_rows[size_t(m_current)], m_finger->currentData().toInt());
        ShowCurrentRow();
        // ShowCurrentRow derives this from the cell texts and would leave it false with an empty
        // mark text; after a store the employee has a row in any case, so the next capture must
        // update it.
        m_hasRow = true;
    }
    SetStatus(StatusOf(code, number, name, last));
    if (IsFinal(code))
        CollectWorker();
}

void CAcDlgReadFinger::CollectWorker()
{
    // After its final progress the thread only ends: the join is short.
    if (m_worker && m_worker->thread.joinable())
        m_worker->thread.join();
    // The thread is joined at this point, so the destructor has nothing left to wait for.
    m_worker.reset();
    m_start->setText(ReadFingerText(80));
    m_start->setEnabled(true);
    m_finger->setEnabled(true);
}

void CAcDlgReadFinger::StopAndWait()
{
    if (!m_worker)
        return;
    // Keeps the buttons from starting or stopping a capture while this method waits.
    setEnabled(false);
    m_worker->shared->stop = 1;
    // Keeps the flags alive for the wait even if a progress delivered meanwhile collects the
    // worker.
    const std::shared_ptr<Worker::Shared> shared = m_worker->shared;
    WaitWhileNoDeadLock([shared] { return !shared->ended.load(); });
    // The worker's last progress is delivered now; it collects the worker.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Usually the final progress has collected it already; this covers the case where it was not
    // delivered.
    if (m_worker)
        CollectWorker();
    setEnabled(true);
}

void CAcDlgReadFinger::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (CPicture* picture = GetGlobalPicture(); picture != nullptr && picture->HasLoad()) {
        picture->SetDC(&p);
        picture->Render(m_pictureBox.left(), m_pictureBox.top(), m_pictureBox.width(), m_pictureBox.height(), kPictureX,
                        kPictureY);
        picture->ReleaseDC();
    }
    p.setFont(UiFont());
    p.setPen(FromColorRef(m_status.colour));
    p.drawText(m_statusArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_status.text);
    p.setFont(UiBoldFont());
    // With a font height of 16 the lines start 24 pixels apart.
    const int step = p.fontMetrics().height() + kInfoLineGap;
    int top = m_infoArea.top();
    for (const QString& text : m_lines) {
        // Lines that would start at or below the lower edge are dropped; one that starts above it
        // is still drawn in full.
        if (top >= m_infoArea.bottom())
            break;
        const QRect area(m_infoArea.left(), top, m_infoArea.width(), step);
        // The white copy, one pixel right and down, goes first so that the dark text lies on top
        // of it and stays legible over the picture.
        p.setPen(kInfoShadow);
        p.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::TextSingleLine, text);
        p.setPen(kInfoText);
        p.drawText(area, Qt::AlignLeft | Qt::TextSingleLine, text);
        top += step;
    }
}

#include "moc_ReadFingerDialog.cpp"
