// The lines the search and detect commands report for what answers at an address, and the clock
// text of Get Time, read back in English.
#include "access/config/controller/CtrlLines.h"

#include "controller/ControllerData.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace ctrl_lines;
using record_frame::StatusLine;
using record_frame::StatusLineText;

// Feeds the line builders with made-up answers and checks the status lines that come back. The
// first test runs type information and error codes through SearchLine and DetectLine, then
// compares string id, colour, error and, where one is given, the finished English text. The second
// checks the smaller helpers for link names, ranges, lift flags and the clock. Both load the
// English texts before taking CurrentLineTexts, since the expected strings are English.
constexpr int32_t kTypeVN610 = 0x10222;
constexpr int32_t kTypeVR620 = 0x10260;
// Answers with error 0 but has no registered model, so the lines must still turn red and carry
// kUnknownModel.
constexpr int32_t kUnregistered = 0x10999;

// The version words hold major in the upper and minor in the lower 16 bits: (2 << 16) | 1 reads as
// 2.1. The capacities are expected in the text at ten times the field, 7000 as 70000.
tagCtrlTypeInfo Info(int32_t type)
{
    tagCtrlTypeInfo info{};
    info.type = type;
    info.versionA = (2 << 16) | 1;
    info.versionB = (1 << 16) | 0;
    info.reportedCapacity = 7000;
    info.capacity = 7000;
    info.readers = 2;
    info.reportedValue = 3;
    return info;
}

TEST(CtrlLines, SearchAndDetectLinesSayWhatAnsweredAndOnlyRealFailuresAreRed)
{
    LoadEnglishTexts();
    const LineTexts texts = CurrentLineTexts(false);
    tagCtrlTypeInfo lift = Info(int32_t(kLiftType));
    lift.highNibble = 2;
    lift.lowNibble = 3;
    // Flags 0 and 2 are set with a gap between them; the text counts from one and must read "flags
    // 1,3".
    lift.optionFlags[0] = 1;
    lift.optionFlags[2] = 1;
    tagCtrlTypeInfo reader = Info(kTypeVR620);
    reader.fingerprintCapacity = 300;
    const tagCtrlTypeInfo plain = Info(kTypeVN610);
    const tagCtrlTypeInfo unknown = Info(kUnregistered);

    struct Case {
        const char* what;
        StatusLine line;
        unsigned text;
        uint32_t colour;
        int error;
        // Left empty where only the id, colour and error are compared.
        QString shown;
    };
    const Case cases[] = {
        {"search: silent", SearchLine(7, kNoAnswer, nullptr), 46, record_frame::kUnchanged, 0,
         "Address 7: nothing answered."},
        {"search: link failure", SearchLine(7, -107, nullptr), 47, record_frame::kRed, -107, ""},
        {"search: found", SearchLine(4, 0, &plain), 45, record_frame::kGreen, 0,
         "Address 4: VN-610, versions 2.1 and 1.0, capacity 70000 and 70000, table 2"},
        {"search: a model the registry does not know", SearchLine(4, 0, &unknown), 47, record_frame::kRed, kUnknownModel,
         ""},
        {"detect: silent", DetectLine("COM 2", 5, "Hall", kNoAnswer, nullptr, texts), 43, record_frame::kUnchanged, 0,
         "COM 2, address 5 (Hall): nothing answered."},
        {"detect: failure", DetectLine("COM 2", 5, "Hall", -105, nullptr, texts), 41, record_frame::kRed, -105, ""},
        {"detect: unknown model", DetectLine("COM 2", 5, "Hall", 0, &unknown, texts), 41, record_frame::kRed,
         kUnknownModel, ""},
        {"detect: plain model", DetectLine("10.0.0.9:50000", 0, "Gate", 0, &plain, texts), 42, record_frame::kGreen, 0,
         "10.0.0.9:50000, address 0 (Gate): VN-610, versions 2.1 and 1.0, capacity 70000 and 70000, state 3"},
        {"detect: extra capacity", DetectLine("COM 1", 1, "Desk", 0, &reader, texts), 42, record_frame::kGreen, 0,
         "COM 1, address 1 (Desk): VR-620, versions 2.1 and 1.0, capacity 70000 and 70000, state 3, extra capacity 3000"},
        {"detect: lift", DetectLine("COM 1", 2, "Lift", 0, &lift, texts), 66, record_frame::kGreen, 0,
         "COM 1, address 2 (Lift): VX-630, versions 2.1 and 1.0, capacity 70000 and 70000, state 3, 3 lifts, VL-620, "
         "flags 1,3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line.text.stringId, c.text) << c.what;
        EXPECT_EQ(c.line.colour, c.colour) << c.what;
        EXPECT_EQ(c.line.error, c.error) << c.what;
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(StatusLineText(c.line), c.shown) << c.what;
        }
    }
}

TEST(CtrlLines, LinksRangesLiftFlagsAndTheClock)
{
    LoadEnglishTexts();
    const LineTexts texts = CurrentLineTexts(false);
    CControllerData serial;
    serial.CommMode = 0;
    // The port is stored from zero, so 3 must read as COM 4.
    serial.CommData1 = 3;
    CControllerData network;
    network.CommMode = 1;
    network.CommString = QStringLiteral("door.example");
    network.CommData2 = 50000;
    EXPECT_EQ(LinkText(serial, texts), QStringLiteral("COM 4"));
    EXPECT_EQ(LinkText(network, texts), QStringLiteral("door.example:50000"));

    EXPECT_EQ(OrderedRange(10, 3), (std::pair{3, 10}));
    EXPECT_EQ(OrderedRange(0, 127), (std::pair{0, 127}));

    // The comma belongs to the numbers 2 to 4, not to the gap between two entries. A list without
    // lift 1 therefore begins with a comma: {0, 0, 1, 1} gives ",3,4".
    const struct {
        std::array<int32_t, 4> flags;
        const char* list;
    } lifts[] = {
        {{0, 0, 0, 0}, ""},     {{1, 0, 0, 0}, "1"},      {{0, 1, 0, 0}, ",2"},       {{0, 0, 1, 1}, ",3,4"},
        {{1, 0, 1, 0}, "1,3"},  {{1, 1, 0, 1}, "1,2,4"}, {{1, 1, 1, 1}, "1,2,3,4"},
    };
    for (const auto& lift : lifts) {
        tagCtrlTypeInfo info{};
        for (size_t i = 0; i < lift.flags.size(); ++i)
            info.optionFlags[i] = lift.flags[i];
        EXPECT_EQ(LiftFlagList(info).toStdString(), lift.list);
    }

    // The weekday stands third, before the day of the month: 0 is Sunday and 13 the day. The
    // single-digit hour, minute and second must be padded to two digits.
    const SystemTime sunday{2026, 12, 0, 13, 9, 5, 7, 0};
    EXPECT_EQ(ClockText(sunday, texts), QStringLiteral("2026-12-13 09:05:07 Sunday"));
    EXPECT_EQ(CurrentLineTexts(true).liftVariant[1], QStringLiteral("VL-620")) << "the attendance build names them itself";
}

} // namespace
