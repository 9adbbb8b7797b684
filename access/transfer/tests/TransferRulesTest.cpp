// The rules of the transfer panes that need no window: the progress line of each kind of
// download report, and the texts of an uploaded record's row.
#include "access/personnel/frame/DownloadWalk.h"
#include "access/service/ServiceTypes.h"
#include "access/transfer/UploadRows.h"
#include "communication/tests/CommTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"

#include <gtest/gtest.h>

using namespace record_frame;

namespace {

class TransferRules : public ::testing::Test {
protected:
    commtest::ProgramEnvironment environment;
};

// What the service's progress callback makes of a report.
StatusLine Reported(int code, const char16_t* item, const char16_t* second)
{
    StatusLine line;
    // Captures the local line by reference and overwrites it on each report, so the caller gets
    // the last one.
    const DownloadProgress progress = [&](int c, const QString& name, int value) { line = DownloadProgressLine(c, name, value); };
    // The callback takes its context as a pointer to non-const, hence the cast. The pointer leads
    // to a local, which is enough because the report is made and finished within this call.
    EXPECT_EQ(ForwardDownloadProgress(const_cast<DownloadProgress*>(&progress), code, item, second), 0);
    return line;
}

} // namespace

TEST_F(TransferRules, ProgressCodesGiveTheirTextsAndColours)
{
    struct Case {
        const char* what;
        StatusLine line;
        unsigned textId;
        uint32_t colour;
        QString shown;
    };
    const QString reader = QStringLiteral("2");
    // Code 11 shows the first rule: 11 + 7 gives text 18, while 104, 119 and 2002 are text ids as
    // they stand. The second string is used in two ways: after "----" as the error of a failure,
    // and after " - " as the controller of a group step.
    const Case cases[] = {
        {"a parameter step: code + 7, black", Reported(11, u"2", nullptr), 18, kBlack,
         Fmt(LangText(1, kDownloadSection, 18), reader)},
        {"a phase with the item and the value, blue", DownloadProgressLine(104, QStringLiteral("Lobby"), 3), 104, kBlue,
         Fmt(LangText(1, kDownloadSection, 104), QStringLiteral("Lobby"), 3)},
        {"a failure with the stop, orange", Reported(2002, u"Doors", ProgressErrorText(-53)), 2002, kUnchanged,
         Fmt(LangText(1, kDownloadSection, 2002), QStringLiteral("Doors")) + QStringLiteral("----")
             + HarbixGetErrorMessage(-53)},
        {"a group step names the controller too", Reported(119, u"Staff", u"Lobby"), 119, kBlue,
         Fmt(LangText(1, kDownloadSection, 119), QStringLiteral("Staff - Lobby"))},
    };
    for (const Case& c : cases) {
        // The reference, the colour and the finished text are checked apart, so a wrong id is told
        // from a wrong argument.
        EXPECT_EQ(c.line.text, (TextRef{1, kDownloadSection, c.textId})) << c.what;
        EXPECT_EQ(c.line.colour, c.colour) << c.what;
        EXPECT_EQ(StatusLineText(c.line), c.shown) << c.what;
    }
    // A text whose specifier does not fit the item shows the formatter's marker, never garbage.
    EXPECT_EQ(FormatStatusLine(QStringLiteral("%d"), DownloadProgressLine(104, QStringLiteral("Lobby"), 0)),
              QString::fromUtf16(kFormatBadArg));
}

TEST_F(TransferRules, UploadedRowsNumberAndNameTheRecord)
{
    CEventRecordData event;
    // The type picks the text by offset: 10 + 2 gives 12 here, as type 0 gives 10.
    event.Type = 2;
    event.CardText = QStringLiteral("1234");
    event.EmployeeName = QStringLiteral("Eve");
    event.Code = QStringLiteral("E7");
    event.TimeText = QStringLiteral("2026-01-05 08:00:01");
    event.CtrlName = QStringLiteral("Lobby");
    event.DoorName = QStringLiteral("Main door");
    event.ReaderName = QStringLiteral("In");
    // The first cell is the number passed in, not a field of the record; the other eight follow
    // the order of the columns.
    EXPECT_EQ(EventRowTexts(7, event), (QStringList{"7", LangText(1, 0xD0000018, 12), "1234", "Eve", "E7",
                                                    "2026-01-05 08:00:01", "Lobby", "Main door", "In"}));
    // Has to equal the number of cells in the row above, or titles and cells would no longer
    // match.
    EXPECT_EQ(int(UploadColumns(TransferKind::EventUpload).size()), 9);

    struct Case {
        int result;
        QString type;
    };
    const QString inputAlarm = LangText(1, 0xD0000019, 11);
    // A state below zero means no result, and the alarm's text stands alone. From 0 on, the text
    // 40 + state is appended: 0 gives 40 and 2 gives 42.
    const Case cases[] = {
        {-1, inputAlarm},
        {0, inputAlarm + LangText(1, 0xD0000019, 40)},
        {2, inputAlarm + LangText(1, 0xD0000019, 42)},
    };
    for (const Case& c : cases) {
        CAlarmRecordData alarm;
        alarm.AlarmType = 1;
        alarm.State = c.result;
        alarm.TimeText = QStringLiteral("2026-01-02 03:04:05");
        alarm.CtrlName = QStringLiteral("Lobby");
        alarm.PointName = QStringLiteral("Window");
        EXPECT_EQ(AlarmRowTexts(1, alarm), (QStringList{"1", c.type, "2026-01-02 03:04:05", "Lobby", "Window"})) << c.result;
    }
    // An empty text 42 would make the last case equal to the one without a result, and the
    // comparison would pass without showing anything.
    EXPECT_FALSE(LangText(1, 0xD0000019, 42).isEmpty());
    EXPECT_EQ(int(UploadColumns(TransferKind::AlarmUpload).size()), 5);
}
