#pragma once

// A controller asks the operator to open a door: the confirmation dialog with its ten-second
// countdown (on a clock that tests set), and the one pending opening that the monitor thread
// carries out.

#include "ui/dialogs/DlgBase.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

class QCheckBox;
class QLabel;
class QTimer;

// The countdown of the confirmation: 10,000 ms, counted down by elapsed ticks (across the 32-bit
// wrap) unless paused.
class RemoteOpenCountdown {
public:
    static constexpr int kStartMs = 10000;

    void Restart(uint32_t now);
    // A timer step: true when the time has run out (the remaining time is then 0).
    bool Step(uint32_t now);
    void SetPaused(bool paused, uint32_t now);
    bool Paused() const { return m_paused; }
    int RemainingMs() const { return m_remaining; }
    int RemainingSeconds() const { return m_remaining / 1000; }

private:
    uint32_t m_last = 0;
    int m_remaining = kStartMs;
    bool m_paused = false;
};

// The dialog: the request text ("controller-door"), OK, Cancel and a pause box. It cancels itself
// when the countdown runs out.
class CAcDlgRemoteOpen : public CDlgBase {
    Q_OBJECT
public:
    using TickClock = std::function<uint32_t()>;
    static constexpr int kTimerMs = 900;

    // clock: milliseconds of a steady clock (nullptr: the real one).
    explicit CAcDlgRemoteOpen(const QString& request, QWidget* parent = nullptr, TickClock clock = nullptr);

    // A new request while the dialog is open: its text, and the countdown from 10 s again.
    void Restart(const QString& request);
    void SetPaused(bool paused);
    // The timer's step (tests call it after moving their clock).
    void OnTimer();

    const RemoteOpenCountdown& Countdown() const { return m_countdown; }
    QString MessageText() const;
    QString CountdownText() const;

private:
    void ShowCountdown();

    TickClock m_clock;
    RemoteOpenCountdown m_countdown;
    QString m_request;
    QLabel* m_message = nullptr;
    QLabel* m_remaining = nullptr;
    QCheckBox* m_pause = nullptr;
    QTimer* m_timer = nullptr;
};

// The opening the operator confirmed, shared by the pane (which sets it) and the monitor thread
// (which takes it). It expires when the confirmation's countdown would have run out, and it is
// cleared when monitoring starts or stops.
class PendingOpen {
public:
    using Clock = std::chrono::steady_clock;
    struct Request {
        int ctrlId = -1;
        int door = -1;
        QString text;
        Clock::time_point expires;
    };

    void Set(Request request);
    // The pending request, taken away; false when there is none or it has expired (it is
    // dropped then).
    bool Take(Request& request, Clock::time_point now);
    void Clear();
    bool Pending() const;

private:
    mutable std::mutex m_mutex;
    bool m_pending = false;
    Request m_request;
};
