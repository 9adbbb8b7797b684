#pragma once

// What the command-set tests share: the records they send (a schedule week, a holiday list and
// a card) and the check of the one request a command puts on the wire.

#include "ControllerSupport.h"

#include "protocol/MPayloads.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace pellogen::test {

// n bytes of FF in the hex form the tests compare against.
inline std::string Ff(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? " FF" : "FF";
    return s;
}

// 08:30-17:45 on Monday's first period, nothing else.
inline const uint32_t* Week()
{
    static uint32_t week[kWeekWords];
    for (auto& w : week)
        w = 0xFFFFFFFF;
    week[0] = 8 | 30 << 8 | 17 << 16 | 45u << 24;
    return week;
}

inline const uint8_t* Holidays()
{
    static uint8_t days[kHolidayBytes];
    std::fill(std::begin(days), std::end(days), 0xFF);
    days[0] = 12, days[1] = 25, days[2] = 1, days[3] = 1;
    return days;
}

// Every option flag set. The M layout has no bit for the fourth flag and no lift levels, so the
// same card shows what each layout leaves out.
inline CardParam Card(const char16_t* pin = u"123456")
{
    CardParam c{};
    c.EmployeesID = 5;
    for (auto& o : c.Option)
        o = 1;
    c.ValidDate = {2025, 12, 0, 31, 23, 59, 0, 0};
    c.ValidNum = 9;
    c.Password = pin;
    c.EmployeeName = u"Name";
    c.LiftLvl1 = 0x01020304;
    c.LiftLvl2 = 0x0A0B0C0D;
    c.LiftLvl3 = 0x1FF;
    return c;
}

// Runs one case of a command table on a controller at address 3: the call's result, then the
// one request it sent, with the case's command byte, read flag and data (a write frame carries
// the password 34 12 before its data). Fatal when not exactly one request was sent.
template <class CommandCase>
void ExpectOneRequest(ControllerOnSim& on, const CommandCase& c)
{
    on.sim().ClearLog();
    EXPECT_EQ(c.call(*on.controller), c.result) << c.name;
    const auto sent = on.Sent();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].address, 3) << c.name;
    EXPECT_EQ(sent[0].command, c.command) << c.name;
    EXPECT_EQ(sent[0].read, c.read) << c.name;
    const std::string expected = c.read ? c.data : c.data.empty() ? "34 12" : "34 12 " + c.data;
    EXPECT_EQ(Hex(sent[0].data), expected) << c.name;
}

}  // namespace pellogen::test
