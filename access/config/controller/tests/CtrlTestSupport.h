#pragma once

// Shared pieces of the controller pane tests: a sink that writes a walk's lines down in short
// form, and simulated controllers stored in the test's database.

#include "access/personnel/frame/StatusLine.h"
#include "access/service/AcServer.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctrl_test {

constexpr uint32_t kTypeQN610 = 0x10122;

// "colour id [name] [----(code)]" per line, "log id" per operator-log entry.
class RecordingSink : public record_frame::StatusSink {
public:
    std::vector<std::string> events;
    std::vector<record_frame::StatusLine> lines;

    void toTop() override { events.push_back("top"); }
    void line(const record_frame::StatusLine& line) override
    {
        using namespace record_frame;
        lines.push_back(line);
        std::string text = line.colour == kRed ? "red" : line.colour == kGreen ? "green"
                         : line.colour == kUnchanged ? "unchanged" : "black";
        if (line.text.type >= 0)
            text += " " + std::to_string(line.text.stringId);
        if (!line.name.isEmpty())
            text += " " + line.name.toStdString();
        if (line.error != 0)
            text += " ----";
        events.push_back(text);
    }
    void operatorLog(const record_frame::TextRef& text, const QString&) override
    {
        events.push_back("log " + std::to_string(text.stringId));
    }
};

// Network controllers on loopback ports of one simulator, each at bus address 1 with the
// password in force, stored as "C1", "C2", ...
class StoredSimControllers {
public:
    void Add(int count, const char* model = "QN-610", uint32_t type = kTypeQN610)
    {
        for (int i = 0; i < count; ++i) {
            const int endpoint = sim.AddTcpEndpoint();
            ctrlsim::SimController c;
            c.password = GetCommPassword();
            c.model = *ctrlsim::FindModel(model);
            sim.AddController(endpoint, c);
            endpoints.push_back(endpoint);
            CControllerData record;
            record.CtrlName = QStringLiteral("C%1").arg(endpoints.size());
            record.CtrlType = type;
            record.DoorNum = 2;
            record.CommMode = 1;
            record.CommString = QStringLiteral("127.0.0.1");
            record.CommData1 = -1;
            record.CommData2 = sim.Port(endpoint);
            record.CommAddress = 1;
            record.ChangeMask = 0xFFFFFFFFu;
            CAcServer server;
            ASSERT_GE(server.CtrlAdd(record), 0);
            records.push_back(record);
        }
    }
    uint16_t PasswordOf(size_t i) const { return sim.Controller(endpoints[i], 1).password; }
    void SetSilent(size_t i, bool silent)
    {
        sim.SetAcceptMode(endpoints[i], silent ? ctrlsim::AcceptMode::Refuse : ctrlsim::AcceptMode::Accept);
    }

    ctrlsim::ControllerSim sim;
    std::vector<int> endpoints;
    std::vector<CControllerData> records;
};

} // namespace ctrl_test
