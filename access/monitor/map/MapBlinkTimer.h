#pragma once

// The 700 ms tick that steps blinking map elements. Windows take it as an interface so that tests
// step the blinking themselves.

#include <QTimer>
#include <functional>
#include <memory>

inline constexpr int kMapBlinkMs = 700;

class IMapBlinkTimer {
public:
    virtual ~IMapBlinkTimer() = default;
    virtual void Start(int intervalMs, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The real tick, on the thread that starts it.
class QtMapBlinkTimer : public IMapBlinkTimer {
public:
    void Start(int intervalMs, std::function<void()> tick) override;
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

// The given timer, or a real one.
std::unique_ptr<IMapBlinkTimer> MapBlinkTimerOr(std::unique_ptr<IMapBlinkTimer> timer);
