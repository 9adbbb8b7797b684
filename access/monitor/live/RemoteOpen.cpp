/*
 * Asks the operator to confirm a door opening against a countdown, and keeps the one confirmed
 * opening until the monitor thread takes it. A timer drives the dialog's countdown, which reads no
 * clock itself: its callers hand it the current tick. A request's deadline is compared with the
 * clock of PendingOpen, so the two must count the same ticks. Only PendingOpen locks; the dialog
 * and its countdown belong to the user-interface thread.
 */
#include "access/monitor/live/RemoteOpen.h"

#include <QEvent>
#include <QKeyEvent>

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/FrameworkMessages.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

constexpr unsigned kRemoteOpenTexts = 0xD0000026;

} // namespace

uint32_t RemoteOpenTicks()
{
    // Started once, at the first call from whichever thread, so callers share one zero point; the
    // 32 bits wrap after about 49.7 days.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint32_t(started.elapsed());
}

void RemoteOpenCountdown::Restart(uint32_t now)
{
    // The pause flag stays as it is: restarted while paused, the full time stands until the pause
    // is lifted.
    m_remaining = kStartMs;
    m_last = now;
}

void RemoteOpenCountdown::RunUntil(uint32_t now, uint32_t deadline)
{
    // Signed: a deadline passed gives nothing left, across the wrap of the ticks too.
    const int32_t left = int32_t(deadline - now);
    m_remaining = std::clamp(left, int32_t(0), int32_t(kStartMs));
    m_last = now;
}

bool RemoteOpenCountdown::Step(uint32_t now)
{
    const uint32_t elapsed = now - m_last; // unsigned: right across the wrap
    m_last = now;
    if (m_paused)
        return false;
    // Tested before subtracting, so the remaining time never goes below 0. In steps of 900 ms, 100
    // ms are left after the eleventh, and the twelfth runs out at 10,800 ms.
    if (elapsed >= uint32_t(m_remaining)) {
        m_remaining = 0;
        return true;
    }
    m_remaining -= int(elapsed);
    return false;
}

void RemoteOpenCountdown::SetPaused(bool paused, uint32_t now)
{
    if (m_paused && !paused)
        m_last = now; // the pause does not count
    m_paused = paused;
}

CAcDlgRemoteOpen::CAcDlgRemoteOpen(const QString& request, QWidget* parent, TickClock clock)
    : CDlgBase(parent), m_clock(clock ? std::move(clock) : TickClock(&RemoteOpenTicks))
{
    setWindowTitle(LangText(1, kRemoteOpenTexts, 0));
    // While it counts, no window (a camera pop-up the operator brings up included) covers it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(DluX(220), DluY(86));
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setGeometry(DluX(7), DluY(7), DluX(206), DluY(30));
    // The countdown has the whole line; the pause box sits left of the buttons, where no text runs.
    m_remaining = new QLabel(this);
    m_remaining->setGeometry(DluX(7), DluY(40), DluX(206), DluY(10));
    m_pause = new QCheckBox(LangText(1, kRemoteOpenTexts, 3), this);
    m_pause->setGeometry(DluX(7), DluY(66), DluX(73), DluY(10));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(DluX(7), DluY(56), DluX(206), 2);
    m_ok = new QPushButton(LangText(1, 2, 1), this);
    m_cancel = new QPushButton(LangText(1, 2, 2), this);
    m_ok->setGeometry(DluX(83), DluY(64), DluX(62), DluY(14));
    m_cancel->setGeometry(DluX(151), DluY(64), DluX(62), DluY(14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pause, &QCheckBox::toggled, this, &CAcDlgRemoteOpen::SetPaused);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CAcDlgRemoteOpen::OnTimer);
    m_timer->start(kTimerMs);
    Restart(request);
    ApplyLanguageFont();
    // Keys go first to the child with the focus, so a filter on the dialog alone would miss them.
    // The loop finds only children that exist already, so it must follow the last one created.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CAcDlgRemoteOpen::HoldInput()
{
    m_held = true;
    m_heldAt = m_clock();
}

bool CAcDlgRemoteOpen::InputHeld() const
{
    // Held at tick 1000, OK is refused up to 1699 and answers from 1700; the unsigned difference
    // is right across the wrap.
    return m_held && m_clock() - m_heldAt < kSeenMs;
}

void CAcDlgRemoteOpen::showEvent(QShowEvent* e)
{
    CDlgBase::showEvent(e);
    HoldInput();
}

bool CAcDlgRemoteOpen::AnswersOk(const QObject* watched, const QEvent* e) const
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return watched == m_ok;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<const QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        // OK is the default button, so Enter reaches it from the other widgets too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return focusWidget() != m_cancel;
        return watched == m_ok;
    }
    default:
        return false;
    }
}

bool CAcDlgRemoteOpen::eventFilter(QObject* watched, QEvent* e)
{
    if (AnswersOk(watched, e) && InputHeld())
        return true;
    return CDlgBase::eventFilter(watched, e);
}

void CAcDlgRemoteOpen::Restart(const QString& request)
{
    // Compared before m_request is overwritten. The same text again renews the countdown but does
    // not hold OK a second time.
    const bool another = request != m_request;
    m_request = request;
    m_countdown.Restart(m_clock());
    m_message->setText(MessageText());
    ShowCountdown();
    // Another door now: OK must come after it has been seen.
    if (another && isVisible())
        HoldInput();
}

void CAcDlgRemoteOpen::CountUntil(uint32_t deadline)
{
    m_countdown.RunUntil(m_clock(), deadline);
    ShowCountdown();
}

void CAcDlgRemoteOpen::SetPaused(bool paused)
{
    m_countdown.SetPaused(paused, m_clock());
    // setChecked emits toggled, which calls this method again; the comparison ends that after one
    // round.
    if (m_pause->isChecked() != paused)
        m_pause->setChecked(paused);
    ShowCountdown();
}

void CAcDlgRemoteOpen::OnTimer()
{
    const bool expired = m_countdown.Step(m_clock());
    ShowCountdown();
    if (expired) {
        m_timer->stop();
        reject();
    }
}

QString CAcDlgRemoteOpen::MessageText() const
{
    return Fmt(LangText(1, kRemoteOpenTexts, 1), m_request);
}

QString CAcDlgRemoteOpen::CountdownText() const
{
    return m_remaining->text();
}

void CAcDlgRemoteOpen::ShowCountdown()
{
    // Whole seconds, rounded down: 9100 ms show as 9, and the last 999 ms as 0.
    m_remaining->setText(m_countdown.Paused() ? LangText(1, kRemoteOpenTexts, 4)
                                              : Fmt(LangText(1, kRemoteOpenTexts, 2), m_countdown.RemainingSeconds()));
}

void PendingOpen::SetClock(TickClock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

// Replaces a request not yet taken. This does not wake the monitor thread, which finds it on its
// next round, or at once after MonitorRunner::Wake.
void PendingOpen::Set(Request request)
{
    std::lock_guard lock(m_mutex);
    m_request = std::move(request);
    m_pending = true;
}

PendingOpen::Taken PendingOpen::Take(Request& request)
{
    std::lock_guard lock(m_mutex);
    if (!m_pending)
        return Taken::Nothing;
    // Taken away before the deadline is judged, so a late request is reported once and not
    // retried; its text is handed out for that report.
    m_pending = false;
    request = m_request;
    // The clock runs under the lock, so it must not call back into this object. With a deadline of
    // 20000, tick 19999 is in time and 20000 too late.
    const uint32_t now = m_clock ? m_clock() : RemoteOpenTicks();
    // Signed difference: right across the wrap of the ticks.
    return int32_t(now - request.deadline) >= 0 ? Taken::TooLate : Taken::InTime;
}

void PendingOpen::Clear()
{
    std::lock_guard lock(m_mutex);
    m_pending = false;
}

bool PendingOpen::Pending() const
{
    // The answer may be out of date once the lock is released, so a caller must still expect
    // Nothing from Take.
    std::lock_guard lock(m_mutex);
    return m_pending;
}

#include "moc_RemoteOpen.cpp"
