/*
 * Pairs a simulated controller with a library controller object of the same model, so that a test
 * can call the object and then check what reached the other end. The constructor adds the
 * simulated side, builds and opens the object, and leaves the outcome in openResult, which a test
 * has to check before it relies on the link. Requests are read back from the simulator's log, cut
 * into address, read flag, command and data. Time comes from a clock that moves only when the test
 * changes it.
 */
#pragma once

// A controller object of a given model talking to the simulator, with a clock the test sets.

#include "SimSupport.h"

#include "protocol/ControllerClock.h"
#include "protocol/CtrlTypeRegistry.h"
#include "protocol/TamritModels.h"

#include <memory>

namespace pellogen::test {

// Neither time value advances by itself, and SleepMs only adds up what was asked for. Waits on
// this clock therefore cost no real time, and a test can check their sum.
class FakeClock : public ControllerClock {
public:
    SystemTime now{2026, 3, 0, 15, 10, 0, 0, 0};
    uint32_t tick = 0xFFFFF000;   // close to wrapping around
    mutable int sleptMs = 0;

    SystemTime LocalNow() const override { return now; }
    uint32_t TickMs() const override { return tick; }
    void SleepMs(int ms) const override { sleptMs += ms; }
};

// The request as the simulator logged it.
struct SentFrame {
    int address = -1;
    bool read = false;
    uint8_t command = 0;
    Bytes data;
};

inline std::vector<SentFrame> SentFrames(const ctrlsim::ControllerSim& sim)
{
    std::vector<SentFrame> out;
    for (const auto& e : sim.Log()) {
        // Eight bytes is the shortest frame with this layout: five before the data and three after
        // it.
        if (e.kind != ctrlsim::LogEntry::Kind::Request || e.bytes.size() < 8)
            continue;
        const Bytes& raw = e.bytes;
        // Byte 2 holds the address above the read bit, so 07 is a read to address 3.
        out.push_back({raw[2] >> 1, (raw[2] & 1) != 0, raw[4], Bytes(raw.begin() + 5, raw.end() - 3)});
    }
    return out;
}

// One simulated controller of `model` at `address`, and a controller object of the same model
// opened on the link.
class ControllerOnSim {
public:
    // The model name must be known to both FindModel and the registry. Address and password are
    // set on both sides before Open, so they already agree when the link comes up.
    ControllerOnSim(Link link, const char* model, int address = 1) : link_(link)
    {
        ctrlsim::SimController c;
        c.address = address;
        c.password = kPassword;
        c.model = *ctrlsim::FindModel(model);
        sim().AddController(link_.endpoint, c);
        for (const auto& spec : CtrlTypeRegistry::Instance().Models()) {
            if (std::string(spec.name) == model) {
                CController* object = nullptr;
                if (CtrlTypeRegistry::Instance().Create(spec.type, &object) == 0)
                    controller.reset(static_cast<CTamritController*>(object));
            }
        }
        controller->busAddress = static_cast<uint16_t>(address);
        controller->password = kPassword;
        controller->SetClock(&clock);
        openResult = controller->Open(link_.params);
    }

    ctrlsim::ControllerSim& sim() { return link_.sim; }
    int endpoint() const { return link_.endpoint; }
    const CommParams& params() const { return link_.params; }
    ctrlsim::SimController Model(int address = 1) { return sim().Controller(endpoint(), address); }
    void Change(const std::function<void(ctrlsim::SimController&)>& change, int address = 1)
    {
        sim().Update(endpoint(), address, change);
    }
    std::vector<SentFrame> Sent() const { return SentFrames(link_.sim); }

    // Declared before the controller, which is given a pointer to it, so that it is destroyed
    // after the controller.
    FakeClock clock;
    std::unique_ptr<CTamritController> controller;
    int openResult = -1;

private:
    SimLink link_;
};

}  // namespace pellogen::test
