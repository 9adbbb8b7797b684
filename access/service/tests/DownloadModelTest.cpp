// The incremental download against the database as the model: seeded random sequences of the
// changes operators make (people join, leave, come back and go; cards are given, lost, found,
// moved and deleted; PINs set and cleared; groups created, edited and deleted), with an
// incremental download after every few changes, and changes made by a second program while a
// download runs. After each download (after the one that follows such changes) every simulated
// controller, one of each family, must grant exactly what the database grants.
//
// KORVEL_MODEL_SEEDS (a count, or first-last), KORVEL_MODEL_STEPS and KORVEL_MODEL_EVERY (changes
// between downloads) set the run; scripts/download-model.sh runs a long one.
#include "ServiceTestSupport.h"

#include "access/service/APRequests.h"
#include "access/service/AcServer.h"
#include "access/service/PinSecret.h"
#include "access/service/ServiceCards.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

namespace access_test {
namespace {

constexpr quint32 kTypeVN630 = 0x10244; // D family, TCP, 4 doors of one reader

// With these defaults a seed makes 300 changes and downloads after each fifth one, so 60 downloads
// follow the first.
struct ModelSettings {
    int firstSeed = 1;
    int lastSeed = 5;
    int steps = 300;
    int every = 5;
};

// An unset or empty variable gives the fallback. Text that doesn't start with a number gives 0, as
// atoi does, and not the fallback.
int ModelEnvInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

ModelSettings ReadModelSettings()
{
    ModelSettings s;
    // A lone number is a count and a pair is a range: "8" runs seeds 1 to 8, "12-20" runs 12 to
    // 20. One seed alone must therefore be written as "7-7", which is the form the failure
    // messages print.
    if (const char* seeds = std::getenv("KORVEL_MODEL_SEEDS"); seeds && *seeds) {
        const std::string text(seeds);
        const size_t dash = text.find('-');
        if (dash == std::string::npos) {
            s.lastSeed = std::max(1, std::atoi(seeds));
        } else {
            s.firstSeed = std::atoi(text.substr(0, dash).c_str());
            s.lastSeed = std::atoi(text.substr(dash + 1).c_str());
        }
    }
    s.steps = ModelEnvInt("KORVEL_MODEL_STEPS", s.steps);
    // At least 1, because the first test takes the step modulo this value and the second test's
    // loop grows by it: 0 would divide by zero there and never end here.
    s.every = std::max(1, ModelEnvInt("KORVEL_MODEL_EVERY", s.every));
    return s;
}

std::vector<int> ModelSeeds()
{
    const ModelSettings s = ReadModelSettings();
    std::vector<int> seeds;
    for (int seed = s.firstSeed; seed <= s.lastSeed; ++seed)
        seeds.push_back(seed);
    return seeds;
}

// What a controller lets one person do: his card (none: a PIN-only record), his PIN, his group,
// and the week and holiday schedule of each reader (by ordinal) he may use.
struct Grant {
    std::optional<quint64> card;
    QString pin;
    int group = 0;
    std::map<int, std::pair<int, int>> readers;
    // All four fields count, the group number too: the same readers and schedules under another
    // group number are a difference.
    bool operator==(const Grant&) const = default;
};
using Grants = std::map<int, Grant>; // by EmployeeID

std::string DescribeGrant(const Grant& g)
{
    std::ostringstream out;
    out << "card " << (g.card ? std::to_string(*g.card) : std::string("none")) << ", PIN '" << g.pin.toStdString()
        << "', group " << g.group << ", readers";
    for (const auto& [ordinal, schedules] : g.readers)
        out << ' ' << ordinal << " (week " << schedules.first << ", holidays " << schedules.second << ")";
    return out.str();
}

// The differences, one line per person.
std::string GrantDifferences(const Grants& expected, const Grants& held)
{
    std::ostringstream out;
    // The first pass finds people the controller lacks or holds differently. Those it holds
    // without a grant in the database can't show up here, so the second pass goes the other way
    // round.
    for (const auto& [id, grant] : expected) {
        const auto found = held.find(id);
        if (found == held.end())
            out << "  employee " << id << " missing; the database grants " << DescribeGrant(grant) << '\n';
        else if (!(found->second == grant))
            out << "  employee " << id << ": the database grants " << DescribeGrant(grant) << "\n    the controller holds "
                << DescribeGrant(found->second) << '\n';
    }
    for (const auto& [id, grant] : held)
        if (!expected.count(id))
            out << "  employee " << id << " granted nothing by the database; the controller holds " << DescribeGrant(grant)
                << '\n';
    return out.str();
}

// The card records as both families keep them: the 40-bit number (all ones with the PIN-only
// option on the D family), then group, option, flags, valid date (4), valid count and the PIN as
// three bytes of two digits (FF FF FF: none). A record of all ones is a removed one.
constexpr quint64 kAllOnesCard = 0xFF'FFFF'FFFFull;
constexpr uint8_t kPinOnlyOption = 0x10;
// Group, option, flags, four date bytes and the count make 1 + 1 + 1 + 4 + 1 = 8 bytes, so the PIN
// takes bytes 8 to 10 and a whole record has 11.
constexpr size_t kHolderBytes = 11;

// Each byte holds two digits, the high half first: 0x12 0x34 0x56 reads as "123456". A single 0xFF
// among the three means no PIN, whatever came before it. The caller must have checked that `rest`
// has at least kHolderBytes bytes.
QString HeldPin(const std::vector<uint8_t>& rest)
{
    QString pin;
    for (size_t i = 8; i < 11; ++i) {
        if (rest[i] == 0xFF)
            return {};
        pin += QChar(u'0' + (rest[i] >> 4));
        pin += QChar(u'0' + (rest[i] & 0x0F));
    }
    return pin;
}

// The controller's card and group records as they are stored.
std::string DescribeMemory(const ctrlsim::SimController& c)
{
    std::ostringstream out;
    out << "  its card records:";
    for (const auto& [record, card] : c.cards) {
        out << "\n    " << record << ": " << std::hex << card.card << std::dec << " (operation " << card.operation << ")";
        // The cast makes the stream write a number instead of a character. The card number above
        // is in hexadecimal, these bytes are in decimal.
        for (uint8_t b : card.rest)
            out << ' ' << int(b);
    }
    out << "\n  its groups:";
    for (const auto& [id, group] : c.groups) {
        out << "\n    " << id << ": mask " << group.rights << ", weeks";
        for (uint16_t w : group.weekTables)
            out << ' ' << w;
        out << ", holidays";
        for (uint16_t h : group.holidayTables)
            out << ' ' << h;
    }
    return out.str();
}

// What the controller's memory lets each person do; a record whose group opens no reader grants
// nothing.
Grants HeldGrants(const ctrlsim::SimController& c)
{
    // Built in the same form as the model's result in Granted(), keyed by person and with empty
    // grants left out, so that the two maps can be compared with a plain ==.
    Grants held;
    for (const auto& [record, card] : c.cards) {
        const auto& rest = card.rest;
        // The length test comes first because the code below reads up to byte 10. The number alone
        // doesn't mark a removed record: a PIN-only record can also carry all ones there, so every
        // following byte must be 0xFF as well.
        if (rest.size() < kHolderBytes
            || (card.card == kAllOnesCard && std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0xFF; })))
            continue;
        Grant g;
        g.group = rest[0];
        // A PIN-only record leaves the card empty whatever number it stores, which matches a
        // person without a Card row in Granted().
        if (rest[1] != kPinOnlyOption)
            g.card = card.card;
        g.pin = HeldPin(rest);
        // A record that names a group the controller doesn't hold gets no readers and is dropped
        // below. Otherwise bits 4 to 7 of the mask give ordinals 0 to 3: a mask of 0x50 opens
        // readers 0 and 2.
        if (const auto group = c.groups.find(g.group); group != c.groups.end())
            for (int r = 0; r < 4; ++r)
                if (group->second.rights & (0x10 << r)) // reader 1 is bit 4
                    g.readers[r] = {group->second.weekTables[r], group->second.holidayTables[r]};
        // The record number serves as the EmployeeID, the key that Granted() uses.
        if (!g.readers.empty())
            held[int(record)] = g;
    }
    return held;
}

// A folder in memory where the system has one, else the usual temporary folder.
QString MemoryFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

// Drives the service with random changes and compares two views after a download: Granted(),
// computed from the tables by its own queries, and HeldGrants(), read from the simulators. Every
// random choice is drawn from `rng` and the candidate lists keep a fixed order, so a seed replays
// its sequence as long as the order and number of draws stay the same.
class DownloadModel : public ServiceDatabase, public ::testing::WithParamInterface<int> {
protected:
    DownloadModel() : ServiceDatabase(MemoryFolder()) {}

    // Ties a simulator endpoint to the controller record stored for it, so that a grant computed
    // by CtrlID can be checked against the right simulated memory.
    struct Device {
        int endpoint = -1;
        CControllerData record;
    };

    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
        const std::pair<const char*, quint32> models[] = {{"QN-630", kTypeQN630}, {"VN-630", kTypeVN630}};
        for (const auto& [model, type] : models) {
            Device d;
            d.endpoint = sim.AddTcpEndpoint();
            AddSimulated(sim, d.endpoint, model);
            d.record = TcpController(QString::fromLatin1(model), sim.Port(d.endpoint), 1, type, 4);
            ASSERT_EQ(server.CtrlAdd(d.record), 0) << model;
            devices.push_back(d);
        }
        readers = Ints(QStringLiteral("SELECT ReaderID FROM Reader ORDER BY ReaderID"));
        // Four readers for each of the two controllers. The groups' rights are drawn from this
        // list, so one group can open doors on both.
        ASSERT_EQ(readers.size(), 8u);
        CWeekData week;
        week.WeekName = QStringLiteral("Office hours");
        week.Times[2] = 8;
        week.Times[3] = 30 * 256 + 17;
        ASSERT_EQ(server.WeekScheduleAdd(week), 0);
        CHolidayData holidays;
        holidays.HolidayName = QStringLiteral("Feasts");
        // The fill must come before Dates[0] is set, or it would overwrite that entry.
        std::fill(std::begin(holidays.Dates), std::end(holidays.Dates), 0xFFFF);
        holidays.Dates[0] = 25 * 256 + 12;
        ASSERT_EQ(server.HolidayScheduleAdd(holidays), 0);
        // The IDs of the two new schedules are read from their records after the adds. Both lists
        // also offer 0, and the weeks offer 1, so a right can be drawn with schedules other than
        // those made here.
        weeks = {0, 1, week.WeekID};
        holidaySchedules = {0, holidays.HolidayID};
        // Every sixth card (i = 5, 11, 17, 23) lies above 32 bits, so its high word isn't zero: i
        // = 5 gives high word 0x12 and low word 5. The others fit the low word, 7919 apart. There
        // are 24 cards for at most 16 people.
        for (int i = 0; i < 24; ++i)
            cardPool.push_back(i % 6 == 5 ? 0x12'0000'0000ll + i : 0x10000 + 7919ll * i);
    }

    // ---- the changes ------------------------------------------------------------------------

    template <class T>
    T Pick(const std::vector<T>& from)
    {
        // The list must not be empty: size() - 1 would wrap round to the largest size_t. Callers
        // test for that first or pass a list that can't be empty, such as all groups.
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    }
    // Draws 0 to 99, so Chance(70) is true for 0 to 69. Each call uses up a draw: adding, removing
    // or moving one changes everything a seed does afterwards.
    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; }
    QString RandomPin()
    {
        // Built as text so that leading zeros stay. Six digits is also the length that Granted()
        // asks of a PIN that stands without a card.
        QString pin;
        for (int i = 0; i < 6; ++i)
            pin += QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(rng));
        return pin;
    }

    // The driver's and the model's reads, on the fixture's one connection (a connection for each
    // read would cost more than the changes): every row of the result, each as its columns.
    std::vector<std::vector<QVariant>> Rows(const QString& sql, const QVariantList& params = {})
    {
        std::vector<std::vector<QVariant>> rows;
        int r = db.Query(sql, params);
        // The cursor belongs to the connection, so the whole result is copied out before returning
        // and callers may query again while they walk the rows. A failed query or a failed move
        // ends the loop with r below 0, which the check after it reports. A null field becomes a
        // null QVariant.
        for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
            std::vector<QVariant> row;
            for (int i = 0; i < db.GetColumnCounts(); ++i)
                row.push_back(db.IsNullField(i) ? QVariant() : db.GetField(i));
            rows.push_back(std::move(row));
        }
        EXPECT_GE(r, 0) << sql.toStdString();
        return rows;
    }
    std::vector<qint64> Column(const QString& sql, const QVariantList& params = {})
    {
        std::vector<qint64> values;
        for (const auto& row : Rows(sql, params))
            values.push_back(row[0].toLongLong());
        return values;
    }

    // The marks and cards of the people, read once before each change picks its subjects.
    struct PersonState {
        int mark = 0;
        qint64 card = -1;
    };
    void ReadPeople()
    {
        // The left join keeps people without a card. The number is high word * 2^32 + low word: 18
        // and 5 give 77309411333. The mask makes a low word that reads as negative count as its
        // unsigned value, -1 as 4294967295.
        states.clear();
        for (const auto& row : Rows(QStringLiteral("SELECT e.EmployeeID, e.ModifyFlag, "
                                                   "c.CardHigh * 4294967296 + (c.CardLow & 4294967295) "
                                                   "FROM Employee e LEFT JOIN Card c ON c.EmployeeID = e.EmployeeID")))
            states[row[0].toInt()] = {row[1].toInt(), row[2].isNull() ? -1 : row[2].toLongLong()};
    }
    // Answers from the last ReadPeople(), not from the database. An ID that wasn't read gets a
    // default entry: mark 0 and no card.
    int Mark(int id) { return states[id].mark; }
    // Either mark means that he has left, the same test Granted() makes. Remove() is narrower and
    // takes mark 4 alone.
    bool Departed(int id) { return Mark(id) == 2 || Mark(id) == 4; }
    qint64 CardOf(int id) { return states[id].card; }
    std::vector<int> People(const std::function<bool(int)>& keep)
    {
        // Walks the driver's own map in the order of the IDs, so the same state offers the same
        // candidates in a replay.
        std::vector<int> ids;
        for (const auto& [id, record] : people)
            if (keep(id))
                ids.push_back(id);
        return ids;
    }
    std::vector<qint64> Cards(const QString& condition)
    {
        return Column(QStringLiteral("SELECT CardHigh * 4294967296 + (CardLow & 4294967295) FROM Card WHERE ")
                      + condition);
    }
    // A pool card that is stored nowhere or free and valid; -1 when none is.
    qint64 FreeCard()
    {
        // A card that someone holds, or one with a non-zero state, is stored but not free, so it
        // is left out. AddPerson() can pass a -1 straight on, since it also stands for no card in
        // the employee's record; GiveCard() has to test for it.
        std::vector<qint64> free;
        const std::vector<qint64> stored = Cards(QStringLiteral("1 = 1"));
        const std::vector<qint64> freeValid = Cards(QStringLiteral("EmployeeID IS NULL AND CardState = 0"));
        for (qint64 card : cardPool)
            if (std::find(stored.begin(), stored.end(), card) == stored.end()
                || std::find(freeValid.begin(), freeValid.end(), card) != freeValid.end())
                free.push_back(card);
        return free.empty() ? -1 : Pick(free);
    }
    std::vector<int> Groups(int from)
    {
        // Callers pass 0 for every group a person may be put in, 1 for those whose rights may be
        // edited and 2 for those that may be deleted.
        std::vector<int> groups;
        for (qint64 id : Column(QStringLiteral("SELECT EmployeesID FROM Employees WHERE EmployeesID >= ? ORDER BY EmployeesID"),
                                {from}))
            groups.push_back(int(id));
        return groups;
    }

    // Saves an employee as his page does: the stored record with the change applied.
    void Update(int id, quint32 mask, const std::function<void(CEmployeeData&)>& change)
    {
        CEmployeeData e = people.at(id);
        // The card is read afresh because `people` doesn't follow changes made through the card
        // itself: LoseCard() and DeleteCard() leave the old number in the driver's copy.
        const std::vector<qint64> card =
            Column(QStringLiteral("SELECT CardHigh * 4294967296 + (CardLow & 4294967295) FROM Card WHERE EmployeeID = ?"), {id});
        e.CardNumber = card.empty() ? -1 : card.front();
        change(e);
        e.ChangeMask = mask;
        const int r = server.EmployeeUpdate(e);
        EXPECT_GE(r, 0) << "update of employee " << id << " (mask " << mask << ")";
        // Keeps the driver's copy in step, so that the next change starts from this group, PIN and
        // name.
        people[id] = e;
    }

    std::string AddPerson()
    {
        // At the limit the empty text tells Change() to roll again, as it does for every kind of
        // change that finds nothing to work on.
        if (people.size() >= 16)
            return {};
        CEmployeeData e;
        e.EmployeeName = QStringLiteral("Person %1").arg(++names);
        e.EmployeesID = Pick(Groups(0));
        // Card and PIN are drawn apart, so about 15 in 100 newcomers (30% of 50%) get neither. The
        // model grants such a person nothing, and a controller must not hold him.
        e.CardNumber = Chance(70) ? FreeCard() : -1;
        e.Password = Chance(50) ? RandomPin() : QString();
        const int r = server.EmployeeAdd(e);
        EXPECT_EQ(r, 0) << e.EmployeeName.toStdString();
        if (r < 0)
            return {};
        people[e.EmployeeID] = e;
        std::ostringstream out;
        out << "add employee " << e.EmployeeID << " in group " << e.EmployeesID << ", card " << e.CardNumber << ", PIN '"
            << e.Password.toStdString() << "'";
        return out.str();
    }
    // Runs `operation` on one of the candidates (employees or cards): the change's description, or
    // nothing when there is no candidate.
    template <class Id>
    std::string OnOneOf(const std::vector<Id>& candidates, const char* kind, const char* what,
                        const std::function<int(Id)>& operation)
    {
        if (candidates.empty())
            return {};
        const Id id = Pick(candidates);
        // The brackets matter: they join the space to a std::string first, giving "employee" + "
        // 7" + " leaves". Without them the space would be added to the pointer `kind` as a number.
        const std::string done = kind + (' ' + std::to_string(id)) + what;
        EXPECT_GE(operation(id), 0) << done;
        return done;
    }
    std::string Leave()
    {
        // The type is named because the compiler can't deduce Id from a lambda passed as a
        // std::function.
        return OnOneOf<int>(People([this](int id) { return !Departed(id); }), "employee", " leaves",
                            [this](int id) { return server.EmployeeLeft(id); });
    }
    std::string Reinstate()
    {
        return OnOneOf<int>(People([this](int id) { return Departed(id); }), "employee", " comes back",
                            [this](int id) { return server.EmployeeReinstated(id); });
    }
    std::string Remove()
    {
        // He must go from `people` too, or later changes would pick someone the database no longer
        // has.
        return OnOneOf<int>(People([this](int id) { return Mark(id) == 4; }), "employee", " is deleted", [this](int id) {
            people.erase(id);
            return server.EmployeeDel(id);
        });
    }
    std::string MoveToGroup()
    {
        if (people.empty())
            return {};
        const int id = Pick(People([](int) { return true; }));
        const int group = Pick(Groups(0));
        Update(id, EmployeeChange::Group, [group](CEmployeeData& e) { e.EmployeesID = group; });
        return "employee " + std::to_string(id) + " moves to group " + std::to_string(group);
    }
    std::string TogglePin()
    {
        if (people.empty())
            return {};
        const int id = Pick(People([](int) { return true; }));
        // Someone without a PIN gets one. Someone with a PIN gets another in 30 of 100 cases and
        // loses it in the rest; the chance is drawn only for him.
        const QString pin = people.at(id).Password.isEmpty() || Chance(30) ? RandomPin() : QString();
        Update(id, EmployeeChange::Password, [pin](CEmployeeData& e) { e.Password = pin; });
        return "employee " + std::to_string(id) + " PIN '" + pin.toStdString() + "'";
    }
    std::string GiveCard()
    {
        const qint64 card = FreeCard();
        if (people.empty() || card < 0)
            return {};
        // The person may have left or hold a card already, so this also covers replacing one card
        // with another.
        const int id = Pick(People([](int) { return true; }));
        Update(id, EmployeeChange::Card, [card](CEmployeeData& e) { e.CardNumber = card; });
        return "employee " + std::to_string(id) + " gets card " + std::to_string(card);
    }
    std::string TakeCard()
    {
        const auto holders = People([this](int id) { return CardOf(id) >= 0; });
        if (holders.empty())
            return {};
        const int id = Pick(holders);
        Update(id, EmployeeChange::Card, [](CEmployeeData& e) { e.CardNumber = -1; });
        return "employee " + std::to_string(id) + " gives his card back";
    }
    std::string LoseCard()
    {
        return OnOneOf<qint64>(Cards(QStringLiteral("EmployeeID IS NOT NULL")), "card", " is lost",
                               [this](qint64 card) { return server.CardSetLost(card); });
    }
    std::string FindCard()
    {
        // Until it is found or deleted, such a card stays out of FreeCard() and can't be given to
        // anyone.
        return OnOneOf<qint64>(Cards(QStringLiteral("EmployeeID IS NULL AND CardState <> 0")), "card", " is found",
                               [this](qint64 card) { return server.CardCancelLost(card); });
    }
    std::string DeleteCard()
    {
        // Any stored card may go, held or not. Once its row is gone, FreeCard() can offer the same
        // number again.
        return OnOneOf<qint64>(Cards(QStringLiteral("1 = 1")), "card", " is deleted",
                               [this](qint64 card) { return server.CardDel(card); });
    }
    std::string MoveCard()
    {
        const auto holders = People([this](int id) { return CardOf(id) >= 0; });
        if (holders.empty() || people.size() < 2)
            return {};
        const int from = Pick(holders);
        const qint64 card = CardOf(from);
        // The loop ends because at least two people were required above.
        int to = from;
        while (to == from)
            to = Pick(People([](int) { return true; }));
        // The card is taken from its holder before the other person gets it, so it never belongs
        // to two people. Its number was copied beforehand from the snapshot, which these updates
        // don't refresh.
        Update(from, EmployeeChange::Card, [](CEmployeeData& e) { e.CardNumber = -1; });
        Update(to, EmployeeChange::Card, [card](CEmployeeData& e) { e.CardNumber = card; });
        return "card " + std::to_string(card) + " moves from employee " + std::to_string(from) + " to "
               + std::to_string(to);
    }
    std::string Rename()
    {
        if (people.empty())
            return {};
        const int id = Pick(People([](int) { return true; }));
        const QString name = QStringLiteral("Person %1").arg(++names);
        // A Grant carries no name, so this change must leave what the controllers grant as it was.
        Update(id, EmployeeChange::Name, [name](CEmployeeData& e) { e.EmployeeName = name; });
        return "employee " + std::to_string(id) + " is renamed";
    }
    CEmployeesReaderData RandomRight(int readerId)
    {
        CEmployeesReaderData right;
        right.ReaderID = readerId;
        right.WeekID = Pick(weeks);
        right.HolidayID = Pick(holidaySchedules);
        return right;
    }
    std::string NewGroup()
    {
        if (Groups(0).size() >= 8)
            return {};
        // The server gathers the group's readers across calls: start an empty list with -1, add
        // each right, then save the group. EmployeesAdd() has to come last to store them.
        EXPECT_EQ(server.EmployeesInitReader(-1), 0);
        std::ostringstream out;
        out << "new group with readers";
        // Each of the eight readers is drawn separately, so about 3 groups in 100 (0.65 to the 8th
        // power) open nothing and grant their members nothing.
        for (qint64 reader : readers)
            if (Chance(35)) {
                CEmployeesReaderData right = RandomRight(int(reader));
                EXPECT_EQ(server.EmployeesAddReader(right), 0);
                out << ' ' << reader;
            }
        CEmployeesData group;
        group.EmployeesName = QStringLiteral("Group %1").arg(++names);
        group.ChangeMask = GroupChange::Name | GroupChange::Rights;
        EXPECT_EQ(server.EmployeesAdd(group), 0);
        out << ": group " << group.EmployeesID;
        return out.str();
    }
    std::string EditGroup()
    {
        // The list always has group 1, because DeleteGroup() starts at 2.
        const int group = Pick(Groups(1));
        // A right with ModifyFlag 2 is waiting for its removal and counts as absent, so its reader
        // may be added again before a download has removed it.
        const std::vector<qint64> held =
            Column(QStringLiteral("SELECT ReaderID FROM EmployeesReader WHERE EmployeesID = ? AND ModifyFlag <> 2"), {group});
        EXPECT_EQ(server.EmployeesInitReader(group), 0);
        std::ostringstream out;
        out << "group " << group << ":";
        // Shuffling and cutting gives one reader, or two different ones in 40 of 100 cases. They
        // must differ because `held` is read once: a second edit of the same reader would go by an
        // outdated answer.
        std::vector<qint64> edited = readers;
        std::shuffle(edited.begin(), edited.end(), rng);
        edited.resize(1 + size_t(Chance(40)));
        for (qint64 reader : edited) {
            const bool has = std::find(held.begin(), held.end(), reader) != held.end();
            if (!has) {
                CEmployeesReaderData right = RandomRight(int(reader));
                EXPECT_EQ(server.EmployeesAddReader(right), 0);
                out << " adds reader " << reader;
            } else if (Chance(60)) {
                EXPECT_GE(server.EmployeesDelReader(int(reader)), 0);
                out << " removes reader " << reader;
            } else {
                CEmployeesReaderData right = RandomRight(int(reader));
                EXPECT_GE(server.EmployeesUpdateReader(right), 0);
                out << " changes the schedules of reader " << reader;
            }
        }
        CEmployeesData record;
        record.EmployeesID = group;
        record.EmployeesName =
            Rows(QStringLiteral("SELECT EmployeesName FROM Employees WHERE EmployeesID = ?"), {group}).at(0).at(0).toString();
        record.ChangeMask = GroupChange::Rights;
        EXPECT_EQ(server.EmployeesUpdate(record), 0);
        return out.str();
    }
    std::string DeleteGroup()
    {
        // Groups 0 and 1 are never deleted: the members of a deleted group are put in 0, and
        // EditGroup() relies on 1.
        const auto groups = Groups(2);
        if (groups.empty())
            return {};
        const int group = Pick(groups);
        EXPECT_EQ(server.EmployeesDel(group), 0);
        // Without this, the next Update() of a former member would send the deleted group's number
        // back with his record.
        for (auto& [id, e] : people)
            if (e.EmployeesID == group)
                e.EmployeesID = 0;
        return "group " + std::to_string(group) + " is deleted";
    }

    // One change, chosen by weight; a change that has nothing to work on gives way to another.
    std::string Change()
    {
        struct Kind {
            int weight;
            std::string (DownloadModel::*make)();
        };
        // The weights add up to 27, so a roll adds a person 4 times in 27 and edits a group 3
        // times in 27.
        static const Kind kinds[] = {
            {4, &DownloadModel::AddPerson}, {2, &DownloadModel::Leave},      {1, &DownloadModel::Reinstate},
            {1, &DownloadModel::Remove},    {2, &DownloadModel::MoveToGroup}, {2, &DownloadModel::TogglePin},
            {2, &DownloadModel::GiveCard},  {1, &DownloadModel::TakeCard},   {2, &DownloadModel::LoseCard},
            {1, &DownloadModel::FindCard},  {2, &DownloadModel::MoveCard},   {1, &DownloadModel::DeleteCard},
            {1, &DownloadModel::Rename},    {1, &DownloadModel::NewGroup},   {3, &DownloadModel::EditGroup},
            {1, &DownloadModel::DeleteGroup},
        };
        int total = 0;
        for (const Kind& k : kinds)
            total += k.weight;
        // The loop can't run forever, since EditGroup() always has a group to change. The people
        // are read again before each roll, because the candidates depend on their current marks
        // and cards.
        for (;;) {
            ReadPeople();
            int roll = std::uniform_int_distribution<int>(0, total - 1)(rng);
            for (const Kind& k : kinds) {
                // Each weight is taken off the roll until it drops below zero: a roll of 5 becomes
                // 1 after AddPerson (4), then -1 after Leave (2), so Leave is chosen.
                if ((roll -= k.weight) >= 0)
                    continue;
                if (std::string done = (this->*k.make)(); !done.empty())
                    return done;
                break;
            }
        }
    }

    // ---- the model --------------------------------------------------------------------------

    // What the database grants on each controller: every person who has not left, who holds a
    // card or a six-character PIN, and whose group has rights on the controller's readers (a right
    // waiting for its removal grants nothing).
    std::map<int, Grants> Granted()
    {
        std::map<int, std::map<int, std::map<int, std::pair<int, int>>>> rights; // controller, group, ordinal
        for (const auto& row : Rows(QStringLiteral("SELECT d.CtrlID, er.EmployeesID, r.Ordinal, er.WeekID, er.HolidayID "
                                                   "FROM EmployeesReader er JOIN Reader r ON r.ReaderID = er.ReaderID "
                                                   "JOIN Door d ON d.DoorID = r.DoorID WHERE er.ModifyFlag <> 2")))
            rights[row[0].toInt()][row[1].toInt()][row[2].toInt()] = {row[3].toInt(), row[4].toInt()};
        std::map<int, Grants> granted;
        for (const auto& row : Rows(QStringLiteral("SELECT e.EmployeeID, e.EmployeesID, e.Password, e.ModifyFlag, "
                                                   "c.CardHigh, c.CardLow FROM Employee e "
                                                   "LEFT JOIN Card c ON c.EmployeeID = e.EmployeeID"))) {
            const int mark = row[3].toInt();
            Grant g;
            g.group = row[1].toInt();
            g.pin = ReadPin(row[2].toString());
            if (!row[4].isNull())
                g.card = quint64(CardFromWords(quint32(row[4].toLongLong()), quint32(row[5].toLongLong())));
            // Only a person without a card needs the six characters. With a card he is granted
            // whatever his PIN, and the PIN still takes part in the comparison.
            if (mark == 2 || mark == 4 || (!g.card && g.pin.size() != 6))
                continue;
            for (const Device& d : devices) {
                // A group may open readers on one controller and none on the other, so each
                // controller gets its own copy of the grant with its own readers, and none where
                // the group opens nothing there.
                const auto& groups = rights[d.record.CtrlID];
                if (const auto found = groups.find(g.group); found != groups.end() && !found->second.empty()) {
                    Grant onController = g;
                    onController.readers = found->second;
                    granted[d.record.CtrlID][row[0].toInt()] = onController;
                }
            }
        }
        return granted;
    }

    // Downloads and compares; false (with the failure reported) when a controller differs.
    bool DownloadAndCompare(const std::string& where)
    {
        std::vector<std::pair<int, int>> failures;
        // The lambda captures nothing, as a plain function pointer is needed; the list of failures
        // travels through `context`. It returns 0 on every report.
        const int result = server.SmartDownload(
            [](void* context, int code, const char16_t*, const char16_t* second) {
                if (IsProgressFailure(code))
                    static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(code, ProgressErrorCode(second));
                return 0;
            },
            &failures);
        // A failed download is reported with its codes and not compared, as differences would then
        // say nothing more about which changes were missed.
        if (result != 0 || !failures.empty()) {
            std::ostringstream out;
            for (const auto& [code, error] : failures)
                out << " report " << code << " error " << error;
            ADD_FAILURE() << where << ": the download gave " << result << out.str();
            return false;
        }
        const std::map<int, Grants> granted = Granted();
        bool same = true;
        for (const Device& d : devices) {
            const auto expected = granted.count(d.record.CtrlID) ? granted.at(d.record.CtrlID) : Grants();
            // A controller without any grant has no entry in the map, and is then expected to hold
            // nothing.
            const ctrlsim::SimController memory = sim.Controller(d.endpoint, 1);
            // The comparison and the printed memory both use this one copy, so the report shows
            // exactly the state that differed. The loop goes on after a difference, so one failure
            // covers both controllers.
            const Grants held = HeldGrants(memory);
            if (held != expected) {
                ADD_FAILURE() << where << ": controller " << d.record.CtrlName.toStdString() << " differs from the database\n"
                              << GrantDifferences(expected, held) << DescribeMemory(memory);
                same = false;
            }
        }
        return same;
    }

    // A download during which a second program makes up to `changes` changes, each at a report of
    // the download picked at random (after the download read what it sends, before it records
    // what it sent); their descriptions are added to `made`.
    void DownloadWhileChanging(int changes, std::deque<std::string>& made)
    {
        struct During {
            DownloadModel* model;
            int left;
            std::deque<std::string>* made;
        } during{this, changes, &made};
        const int result = server.SmartDownload(
            [](void* context, int, const char16_t*, const char16_t*) {
                auto* d = static_cast<During*>(context);
                // The count is tested first, so no more draws are made once all changes are used
                // up. With a chance of 10 in 100 at each report, a short download may see fewer
                // changes than allowed, or none.
                if (d->left > 0 && d->model->Chance(10)) {
                    --d->left;
                    d->made->push_back("while downloading: " + d->model->Change());
                }
                return 0;
            },
            &during);
        // Only an error code below zero fails here, and nothing is compared: the controllers may
        // rightly lag behind the database until the next download.
        EXPECT_GE(result, 0);
    }

    ctrlsim::ControllerSim sim;
    std::vector<Device> devices;
    CAcServer server;
    std::vector<qint64> readers;
    std::vector<int> weeks, holidaySchedules;
    std::vector<qint64> cardPool;
    // `people` holds the records as the driver last saved them, while `states` holds what the
    // database last said of them.
    std::map<int, CEmployeeData> people;
    std::map<int, PersonState> states;
    // Each test seeds this before its first draw; SetUp() draws nothing.
    std::mt19937 rng;
    // Shared by people and groups and only counted up, so no number is used for two names.
    int names = 0;
};

TEST_P(DownloadModel, EveryControllerGrantsWhatTheDatabaseGrants)
{
    const ModelSettings settings = ReadModelSettings();
    const int seed = GetParam();
    rng.seed(uint32_t(seed));
    std::deque<std::string> recent; // the changes since the download before the last one
    // The replay settings name a range of one seed and stop at the failing step. That reaches the
    // same state, because the number of steps has no part in the draws.
    auto where = [&](int step) {
        std::ostringstream out;
        out << "seed " << seed << ", step " << step << " (replay: KORVEL_MODEL_SEEDS=" << seed << '-' << seed
            << " KORVEL_MODEL_STEPS=" << step << " KORVEL_MODEL_EVERY=" << settings.every << ")\nthe changes before it:";
        for (const std::string& change : recent)
            out << "\n  " << change;
        return out.str();
    };
    ASSERT_TRUE(DownloadAndCompare(where(0))) << "the first download";
    for (int step = 1; step <= settings.steps; ++step) {
        recent.push_back(std::to_string(step) + ": " + Change());
        // Twice the interval, so with a download every 5 changes the last ten are kept: those
        // since the last download and those before it, whose effect may show only now.
        if (recent.size() > size_t(2 * settings.every))
            recent.pop_front();
        // The last step downloads as well, so that no changes are left unchecked: 302 steps with
        // an interval of 5 compare at 300 and again at 302.
        if (step % settings.every == 0 || step == settings.steps) {
            ASSERT_TRUE(DownloadAndCompare(where(step)));
        }
    }
}

// The same with changes made by a second program while the downloads run: a download may miss
// what changed after it read it, the next one must not.
TEST_P(DownloadModel, ChangesMadeWhileADownloadRunsReachTheControllersWithTheNextOne)
{
    const ModelSettings settings = ReadModelSettings();
    const int seed = GetParam();
    rng.seed(uint32_t(seed));
    std::deque<std::string> recent;
    auto where = [&](int round) {
        std::ostringstream out;
        out << "seed " << seed << ", round " << round << " (replay: KORVEL_MODEL_SEEDS=" << seed << '-' << seed
            << " KORVEL_MODEL_STEPS=" << round * settings.every << " KORVEL_MODEL_EVERY=" << settings.every
            << ")\nthe changes before it:";
        for (const std::string& change : recent)
            out << "\n  " << change;
        return out.str();
    };
    ASSERT_TRUE(DownloadAndCompare(where(0))) << "the first download";
    for (int round = 1; round * settings.every <= settings.steps; ++round) {
        // The list can start afresh because the round before ended with controllers that matched
        // the database.
        recent.clear();
        // With an interval of 5, two changes wait for the download and up to five more are made
        // while it runs. With an interval of 1 none are made beforehand.
        for (int i = 0; i < settings.every / 2; ++i)
            recent.push_back(Change());
        DownloadWhileChanging(settings.every, recent);
        ASSERT_TRUE(DownloadAndCompare(where(round)));
    }
}

// Both tests run once for each seed, under names that end in the seed, such as Seed3, so a test
// filter can pick one.
INSTANTIATE_TEST_SUITE_P(Seeds, DownloadModel, ::testing::ValuesIn(ModelSeeds()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

} // namespace
} // namespace access_test
