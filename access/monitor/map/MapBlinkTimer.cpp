/*
 * Repeats a callback at a set interval, dropping the earlier callback on every restart so that one
 * timeout never runs two.
 */
#include "access/monitor/map/MapBlinkTimer.h"

void QtMapBlinkTimer::Start(int intervalMs, std::function<void()> tick)
{
    QObject::disconnect(m_connection);
    m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
    m_timer.start(intervalMs);
}

std::unique_ptr<IMapBlinkTimer> MapBlinkTimerOr(std::unique_ptr<IMapBlinkTimer> timer)
{
    return timer ? std::move(timer) : std::make_unique<QtMapBlinkTimer>();
}
