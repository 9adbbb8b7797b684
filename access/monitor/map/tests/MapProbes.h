#pragma once

// A blink tick fired by hand and a map window that writes down what it is asked to repaint; for
// the tests and the paint benchmark.

#include "access/monitor/map/MapWnd.h"

#include <vector>

namespace map_test {

class ManualBlinkTimer : public IMapBlinkTimer {
public:
    void Start(int intervalMs, std::function<void()> tick) override
    {
        interval = intervalMs;
        m_tick = std::move(tick);
        active = true;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    void Fire(int times = 1)
    {
        for (int i = 0; i < times && active; ++i)
            m_tick();
    }

    int interval = 0;
    bool active = false;

private:
    std::function<void()> m_tick;
};

class RecordingMapWnd : public CMapWnd {
public:
    using CMapWnd::CMapWnd;
    void Invalidate(const QRect& area) override
    {
        invalidated.push_back(area);
        CMapWnd::Invalidate(area);
    }
    std::vector<QRect> invalidated;
};

} // namespace map_test
