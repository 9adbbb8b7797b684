#pragma once

// A controller asks the operator to open a door: the confirmation dialog with its ten-second
// countdown (on a clock that tests set), and the one pending opening that the monitor thread
// carries out.

#include "ui/dialogs/DlgBase.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

// Milliseconds of a steady clock (wrapping at 32 bits): the clock of the countdown and of the
// pending opening unless a test gives its own.
uint32_t RemoteOpenTicks();

// The countdown of the confirmation: 10,000 ms, counted down by elapsed ticks (across the 32-bit
// wrap) unless paused.
class RemoteOpenCountdown {
public:
    static constexpr int kStartMs = 10000;

    void Restart(uint32_t now);
    // Runs until a deadline (at most the full time from now): a request that waited goes on with
    // what it had left.
    void RunUntil(uint32_t now, uint32_t deadline);
    // A timer step: true when the time has run out (the remaining time is then 0).
    bool Step(uint32_t now);
    void SetPaused(bool paused, uint32_t now);
    bool Paused() const { return m_paused; }
    int RemainingMs() const { return m_remaining; }
    int RemainingSeconds() const { return m_remaining / 1000; }
    // The tick at which the countdown runs out, seen at `now`: counted from its last step, or from
    // now while paused. The timer steps only every 900 ms, so this may lie before now.
    uint32_t DeadlineAt(uint32_t now) const { return (m_paused ? now : m_last) + uint32_t(m_remaining); }

private:
    uint32_t m_last = 0;
    int m_remaining = kStartMs;
    bool m_paused = false;
};

// The dialog: the request text ("controller-door"), OK, Cancel and a pause box. It cancels itself
// when the countdown runs out. It asks without holding the rest of the program: the lists and the
// monitor's own commands stay in reach while it is up.
class CAcDlgRemoteOpen : public CDlgBase {
    Q_OBJECT
public:
    using TickClock = std::function<uint32_t()>;
    static constexpr int kTimerMs = 900;

    // clock: milliseconds of a steady clock (nullptr: the real one).
    explicit CAcDlgRemoteOpen(const QString& request, QWidget* parent = nullptr, TickClock clock = nullptr);

    // A new request while the dialog is open: its text, and the countdown from 10 s again.
    // Another text than the one shown is held from OK as a door that comes up anew.
    void Restart(const QString& request);
    // A request that waited for the answer to another: the countdown it had from its arrival runs
    // on until deadline.
    void CountUntil(uint32_t deadline);
    void SetPaused(bool paused);
    // The timer's step (tests call it after moving their clock).
    void OnTimer();

    const RemoteOpenCountdown& Countdown() const { return m_countdown; }
    // The tick until which a confirmation is good.
    uint32_t Deadline() const { return m_countdown.DeadlineAt(m_clock()); }
    QString MessageText() const;
    QString CountdownText() const;

    // OK takes no key and no click until the door has been shown for a moment: a key or click
    // meant for another window never opens a door. Cancel, Esc and the pause box answer at once.
    static constexpr uint32_t kSeenMs = 700;
    void HoldInput();
    bool InputHeld() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowCountdown();
    // Input that answers OK: a press or release on OK, Return or Enter (unless Cancel has the
    // keys), and the keys OK takes while it has them.
    bool AnswersOk(const QObject* watched, const QEvent* e) const;

    TickClock m_clock;
    RemoteOpenCountdown m_countdown;
    QString m_request;
    QLabel* m_message = nullptr;
    QLabel* m_remaining = nullptr;
    QCheckBox* m_pause = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    uint32_t m_heldAt = 0;
    bool m_held = false;
};

// The opening the operator confirmed, shared by the pane (which sets it) and the monitor thread
// (which takes it). It is good until the confirmation's countdown would have run out, and it is
// cleared when monitoring starts or stops.
class PendingOpen {
public:
    using TickClock = std::function<uint32_t()>;
    struct Request {
        int ctrlId = -1;
        int door = -1;
        QString text;
        uint32_t deadline = 0; // a tick of the clock
    };
    enum class Taken { Nothing, InTime, TooLate };

    // clock: the ticks the deadlines count in (nullptr: RemoteOpenTicks).
    void SetClock(TickClock clock);
    void Set(Request request);
    // The pending request, taken away: InTime, or TooLate once the clock has reached its deadline;
    // Nothing when none is pending.
    Taken Take(Request& request);
    void Clear();
    bool Pending() const;

private:
    mutable std::mutex m_mutex;
    TickClock m_clock;
    bool m_pending = false;
    Request m_request;
};
