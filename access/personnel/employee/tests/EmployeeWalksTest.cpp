// Delete, Employee Left and Employee Return over a selection, on a fresh database.
#include "access/personnel/employee/EmployeeWalks.h"
#include "access/personnel/frame/tests/RecordingSink.h"
#include "access/service/tests/ServiceTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using namespace employee_pane;

// The pane's selection as a plain list; items are the records' positions.
class FakeSelection : public SelectedEmployees {
public:
    // The pointers are taken from m_records, after the move, since the parameter is empty by then.
    // The vector isn't resized later, so the references that record() hands out stay valid through
    // a walk.
    explicit FakeSelection(std::vector<CEmployeeData> records) : m_records(std::move(records))
    {
        std::vector<const CEmployeeData*> all;
        for (const CEmployeeData& e : m_records)
            all.push_back(&e);
        m_counts = Selection::Of(all, false);
    }
    int count() const override { return int(m_records.size()); }
    CEmployeeData& record(int index) override { return m_records[size_t(index)]; }
    Selection& counts() override { return m_counts; }
    // Notes the name but keeps the record, so count() and the positions don't shift while a walk
    // is deleting.
    void removed(int index) override { gone << m_records[size_t(index)].EmployeeName; }
    // The image is worked out at the moment of the call, so it shows the record as the walk has
    // left it by then.
    void changed(int index) override { images << ItemImage(m_records[size_t(index)]); }
    void focusItem(int index) override { focused << index; }
    void pageCommit() override { ++commits; }
    void pageReselect() override { ++reselects; }

    std::vector<CEmployeeData> m_records;
    Selection m_counts;
    QStringList gone;
    QList<int> images, focused;
    int commits = 0, reselects = 0;
};

class EmployeeWalks : public access_test::ServiceDatabase {
protected:
    // Writes the row and returns a matching record in memory. Left follows from the mark: 2 and 4
    // give 1, while 0, 1 and 3 give 0.
    CEmployeeData Stored(int id, const QString& name, int mark, const QString& photo = {})
    {
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag, Photo) VALUES (?, ?, '', ?, ?)"),
             {id, name, mark, photo});
        CEmployeeData e;
        e.EmployeeID = id;
        e.EmployeeName = name;
        e.Left = mark == 2 || mark == 4 ? 1 : 0;
        return e;
    }
    // Reads the row back, so a change made to the record alone would not pass.
    int Mark(int id) { return int(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {id})); }

    std::atomic<int> stop{0};
    RecordingSink sink;
};

TEST_F(EmployeeWalks, DeleteTakesOnlyEmployeesRemovedFromTheControllers)
{
    // The photo has to exist beforehand, or the check at the end that it is gone would prove
    // nothing. An empty file is enough.
    QDir(ProgramFolder()).mkpath(QStringLiteral("Photos"));
    const QString photo = QDir(ProgramFolder()).filePath(QStringLiteral("Photos/00000001.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FakeSelection selection({Stored(1, QStringLiteral("Removed"), 4, QStringLiteral("00000001.jpg")),
                             Stored(2, QStringLiteral("Waiting"), 2), Stored(3, QStringLiteral("Present"), 0)});
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (77, 0, 1, 1)"));

    // The result is the last error met: Present fails first, Waiting then replaces that error, and
    // the success of Removed doesn't clear it.
    EXPECT_EQ(RunEmployeeWalk(WalkKind::Delete, selection, &stop, sink), EmployeeError::NotRemoved);
    // Last to first: Present (-3517), Waiting (-3516), Removed.
    ASSERT_EQ(sink.lines.size(), 5u);
    // Index 0 is the opening line, so the three records take 1 to 3 in walk order and the closing
    // line is 4.
    EXPECT_EQ(sink.lines[1].error, EmployeeError::NotLeft);
    EXPECT_EQ(sink.lines[1].name, "Present");
    EXPECT_EQ(sink.lines[2].error, EmployeeError::NotRemoved);
    EXPECT_EQ(sink.lines[3].colour, record_frame::kGreen);
    EXPECT_EQ(sink.lines[4].text.stringId, 19u);   // some failed
    EXPECT_EQ(selection.gone, QStringList{QStringLiteral("Removed")});
    EXPECT_EQ(selection.focused, (QList<int>{0, 1}));   // the first, then the last one that failed
    EXPECT_EQ(selection.reselects, 1);
    // Two of the three started as left (marks 4 and 2); deleting Removed takes one off.
    EXPECT_EQ(selection.m_counts.left, 1);
    EXPECT_EQ(selection.m_counts.present, 1);
    // Refused employees get a line in the sink but no log entry.
    ASSERT_EQ(sink.logs.size(), 1u);
    EXPECT_EQ(sink.logs[0].text.stringId, 49u);
    EXPECT_EQ(sink.logs[0].name, QStringLiteral("Removed"));

    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 2);
    // The card row outlives its employee; its owner and state are reset instead.
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = 77")), -999);   // released
    EXPECT_EQ(Int(QStringLiteral("SELECT CardState FROM Card WHERE CardLow = 77")), 0);
    EXPECT_FALSE(QFile::exists(photo));
}

TEST_F(EmployeeWalks, LeftAndReturnChangeOnlyTheEmployeesTheyApplyTo)
{
    FakeSelection selection({Stored(1, QStringLiteral("Ann"), 0), Stored(2, QStringLiteral("Bob"), 4),
                             Stored(3, QStringLiteral("Cid"), 1)});
    // Passing over Bob, who has already left, is not an error, so the walk still returns 0.
    EXPECT_EQ(RunEmployeeWalk(WalkKind::Leave, selection, &stop, sink), 0);
    EXPECT_EQ(Mark(1), 2);
    EXPECT_EQ(Mark(2), 4);   // passed over
    EXPECT_EQ(Mark(3), 2);
    EXPECT_EQ(selection.images, (QList<int>{kLeftImage, kLeftImage}));
    EXPECT_EQ(sink.lines.size(), 4u);   // start, two records, done: none for Bob
    EXPECT_EQ(sink.lines.front().text.stringId, 67u);
    EXPECT_EQ(sink.lines.back().text.stringId, 68u);
    // Bob's mark 4 counted as left from the start, so 1 + 2 gives 3.
    EXPECT_EQ(selection.m_counts.left, 3);
    EXPECT_EQ(selection.m_counts.present, 0);

    // Sink and images pile up over walks and are emptied here. The records and counts carry over,
    // so Return starts from what Leave made of them.
    sink = RecordingSink();
    selection.images.clear();
    EXPECT_EQ(RunEmployeeWalk(WalkKind::Return, selection, &stop, sink), 0);
    // Return writes 3 whatever the mark was before: Ann and Cid come from 2, Bob from 4, and
    // nobody goes back to 0 or 1.
    EXPECT_EQ(Mark(1), 3);
    EXPECT_EQ(Mark(2), 3);
    EXPECT_EQ(Mark(3), 3);
    EXPECT_EQ(selection.images, (QList<int>{kPresentImage, kPresentImage, kPresentImage}));
    ASSERT_EQ(sink.logs.size(), 3u);
    EXPECT_EQ(sink.logs.front().text.stringId, 144u);
    EXPECT_EQ(selection.m_counts.present, 3);

    // A stop before the walk leaves everything as it was.
    sink = RecordingSink();
    // All three are present again, so Leave would apply to each of them; Ann's mark staying 3 is
    // therefore due to the stop.
    stop = 1;
    EXPECT_EQ(RunEmployeeWalk(WalkKind::Leave, selection, &stop, sink), -53);
    EXPECT_EQ(Mark(1), 3);
    EXPECT_EQ(sink.lines.back().text, record_frame::kStoppedText);
}

} // namespace
