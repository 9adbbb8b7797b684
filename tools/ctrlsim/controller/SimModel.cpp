/*
 * Gives the simulated controllers their models, their running clock, their records and their basic
 * commands. The clock is kept as a set time plus the moment of setting; ClockNow works out the
 * present reading, and the read-clock reply and both record builders go through it, so they agree.
 * CardEventNow and AlarmNow only build bytes in the family's layout, while TakeEvent and TakeAlarm
 * put a finished record into the controller's memory and its live queue.
 */
#include "tools/ctrlsim/controller/SimModel.h"

#include "protocol/ModelTable.h"

namespace ctrlsim {

// Built on the first call and not changed after, so the pointers FindModel hands out stay valid
// while the program runs.
const std::vector<ModelInfo>& Models()
{
    static const std::vector<ModelInfo> models = [] {
        std::vector<ModelInfo> all;
        for (const pellogen::ModelFacts& f : pellogen::kModelTable)
            all.push_back({f.name, f.modelByte, f.family, f.linkKind == 1});
        return all;
    }();
    return models;
}

const ModelInfo* FindModel(std::string_view name)
{
    for (const auto& m : Models())
        if (m.name == name)
            return &m;
    return nullptr;
}

// A planned fault replaces the steady ones and is not merged with them: with a steady lateMs of
// 200 and a planned wrongSum, that reply has a wrong sum but is not late.
Faults SimController::NextFaults()
{
    if (plannedFaults.empty())
        return steadyFaults;
    Faults f = std::move(plannedFaults.front());
    plannedFaults.pop_front();
    return f;
}

SimClock SimClock::After(std::chrono::steady_clock::duration elapsed) const
{
    namespace ch = std::chrono;
    constexpr long long kSecondsPerDay = 24 * 60 * 60;
    const long long seconds = ch::duration_cast<ch::seconds>(elapsed).count();
    const ch::year_month_day date{ch::year(year), ch::month(unsigned(month)), ch::day(unsigned(day))};
    const bool valid = date.ok() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    if (seconds <= 0 || !valid)
        return *this;
    // Counted from midnight of the set date: 23:59:50 plus 15 s is 86405, which is one day and 5
    // s, so 00:00:05.
    const long long sinceMidnight = hour * 3600LL + minute * 60LL + second + seconds;
    const long long days = sinceMidnight / kSecondsPerDay;
    const long long clock = sinceMidnight % kSecondsPerDay;
    // Going through sys_days takes care of month lengths and leap years: 2024-02-28 plus 2 days is
    // 2024-03-01.
    const ch::year_month_day later{ch::sys_days(date) + ch::days(days)};
    // The copy keeps the old setAt, so running the result on by the time since setAt would count
    // that time twice.
    SimClock t = *this;
    t.year = int(later.year());
    t.month = int(unsigned(later.month()));
    t.day = int(unsigned(later.day()));
    t.hour = int(clock / 3600);
    t.minute = int(clock / 60 % 60);
    t.second = int(clock % 60);
    if (days > 0)
        t.weekday = int((weekday + days) % 7);
    return t;
}

SimClock SimController::ClockNow() const
{
    return stillClock ? clock : clock.After(std::chrono::steady_clock::now() - clock.setAt);
}

// The D layout takes the reader's number, the M layout a bit: reader 3 becomes 1 << 2 = 4, and 0
// stays 0, since a shift by -1 is undefined.
std::vector<uint8_t> CardEventNow(const SimController& c, int reader, uint64_t card, int code)
{
    const SimClock t = c.ClockNow();
    return c.model.family == 'D' ? DEventBytes(card, reader, code, 0, t.month, t.day, t.hour, t.minute, t.second)
                                 : MEventBytes(card, reader ? 1 << (reader - 1) : 0, code, t.month, t.day, t.hour, t.minute,
                                               t.second);
}

std::vector<uint8_t> AlarmNow(const SimController& c, int input, int code)
{
    const SimClock t = c.ClockNow();
    return c.model.family == 'D' ? DAlarmBytes(code, input, 1, t.year % 100, t.month, t.day, t.hour, t.minute, t.second)
                                 : MAlarmBytes(code, input ? 1 << (input - 1) : 0, t.year % 100, t.month, t.day, t.hour,
                                               t.minute, t.second);
}

void TakeEvent(SimController& c, std::vector<uint8_t> record)
{
    // Copied first and moved second; the other way round the memory would keep an emptied record.
    c.events.records.push_back(record);
    c.live.AddEvent(std::move(record));
}

void TakeAlarm(SimController& c, std::vector<uint8_t> record)
{
    c.alarms.records.push_back(record);
    c.live.AddAlarm(std::move(record));
}

uint8_t ToBcd(int value) { return static_cast<uint8_t>((value / 10) * 16 + value % 10); }
int FromBcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

void AddBasicCommands(CommandTable& table)
{
    table.Add({kCmdIdentify, false, false, [](SimController& c, const SimRequest&, std::span<const uint8_t>) {
                   if (!c.identity.empty())
                       return SimReply::Data(c.identity);
                   return SimReply::Data({c.model.modelByte, 0x10, 0x21, 70, 0x00, 0x00, 0x00});
               }});
    table.Add({kCmdGetClock, false, false, [](SimController& c, const SimRequest&, std::span<const uint8_t>) {
                   const SimClock t = c.ClockNow();
                   // Sunday, 0 in SimClock, goes out as 7; the set-clock handler's % 7 turns it
                   // back.
                   return SimReply::Data({ToBcd(t.second), ToBcd(t.minute), ToBcd(t.hour), ToBcd(t.day), ToBcd(t.month),
                                          ToBcd(t.weekday == 0 ? 7 : t.weekday), ToBcd(t.year % 100)});
               }});
    table.Add({kCmdSetClock, false, true, [](SimController& c, const SimRequest&, std::span<const uint8_t> a) {
                   if (a.size() < 7)
                       return SimReply::None();
                   // A new SimClock takes setAt now. Writing the fields into c.clock would keep
                   // the old moment, and ClockNow would add the time since then.
                   SimClock t;
                   t.second = FromBcd(a[0]);
                   t.minute = FromBcd(a[1]);
                   t.hour = FromBcd(a[2]);
                   t.day = FromBcd(a[3]);
                   t.month = FromBcd(a[4]);
                   t.weekday = FromBcd(a[5]) % 7;
                   t.year = 2000 + FromBcd(a[6]);
                   c.clock = t;
                   return SimReply::Ack(0);
               }});
    table.Add({kCmdFingerprintWrite, true, true,
               [](SimController&, const SimRequest&, std::span<const uint8_t>) { return SimReply::Ack(0); }});
}

void AddSetting(CommandTable& table, uint8_t command, size_t size)
{
    // Captured by value, because the handler outlives this call.
    table.Add({command, false, true, [command, size](SimController& c, const SimRequest&, std::span<const uint8_t> a) {
                   if (a.size() != size)
                       return SimReply::Ack(kStatusBadArguments);
                   c.settings[command].assign(a.begin(), a.end());
                   return SimReply::Ack();
               }});
}

}  // namespace ctrlsim
