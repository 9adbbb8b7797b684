/*
 * Maps a day rule to and from its database row. The column list and the value list run in
 * parallel, so the name at each place belongs to the value at the same place and both must change
 * together. Reading goes by column name and does not depend on that order. RegularID is read here
 * but stands in neither list.
 */
#include "attendance/engine/DayRegularRow.h"

#include "attendance/engine/AtDatabase.h"

namespace {

const char* const kOnDuty[] = {"OnDuty1", "OnDuty2", "OnDuty3", "OnDuty4"};
const char* const kOffDuty[] = {"OffDuty1", "OffDuty2", "OffDuty3", "OffDuty4"};

// Any non-zero switch goes out as 1, so a flag of 5 is written as 1.
int Flag(int value)
{
    return value ? 1 : 0;
}

} // namespace

const QStringList& DayRegularColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList columns = [] {
        QStringList names{"RegularName", "RegularType", "ValidRecLeft", "ValidRecRight", "ArriveLimitFlag",
                          "ArriveLimit", "WorkTimeFlag", "WorkTime", "CountOTFlag", "ShiftOTFlag",
                          "ShiftOTLimit", "ShiftCount", "LateFlag", "LeaveEarlyFlag"};
        // All four pairs are listed whatever ShiftCount says, which makes 14 + 8 = 22 names;
        // DayRegularValues has to loop over the same four.
        for (int i = 0; i < CDayRegular::kMaxSegments; ++i)
            names << QLatin1String(kOnDuty[i]) << QLatin1String(kOffDuty[i]);
        return names;
    }();
    return columns;
}

QVariantList DayRegularValues(const CDayRegular& rule)
{
    QVariantList values{rule.RegularName, uint(rule.RegularType), uint(rule.ValidRecLeft), uint(rule.ValidRecRight),
                        Flag(rule.ArriveLimitFlag), uint(rule.ArriveLimit), Flag(rule.WorkTimeFlag),
                        uint(rule.WorkTime), Flag(rule.CountOTFlag), Flag(rule.ShiftOTFlag), uint(rule.ShiftOTLimit),
                        uint(rule.ShiftCount), Flag(rule.LateFlag), Flag(rule.LeaveEarlyFlag)};
    for (int i = 0; i < CDayRegular::kMaxSegments; ++i)
        values << uint(rule.OnDuty[i]) << uint(rule.OffDuty[i]);
    return values;
}

void ReadDayRegular(CDataBase& db, CDayRegular& rule)
{
    rule.RegularID = FieldInt(db, "RegularID");
    rule.RegularName = FieldText(db, "RegularName");
    rule.RegularType = FieldU8(db, "RegularType");
    rule.ValidRecLeft = FieldU16(db, "ValidRecLeft");
    rule.ValidRecRight = FieldU16(db, "ValidRecRight");
    rule.ArriveLimitFlag = FieldInt(db, "ArriveLimitFlag");
    rule.ArriveLimit = FieldU16(db, "ArriveLimit");
    rule.WorkTimeFlag = FieldInt(db, "WorkTimeFlag");
    rule.WorkTime = FieldU16(db, "WorkTime");
    rule.CountOTFlag = FieldInt(db, "CountOTFlag");
    rule.ShiftOTFlag = FieldInt(db, "ShiftOTFlag");
    rule.ShiftOTLimit = FieldU16(db, "ShiftOTLimit");
    // Taken as stored, without a range check; SegmentsUsed does the clamping, so 0 counts as one
    // segment and 9 as four.
    rule.ShiftCount = FieldU8(db, "ShiftCount");
    rule.LateFlag = FieldInt(db, "LateFlag");
    rule.LeaveEarlyFlag = FieldInt(db, "LeaveEarlyFlag");
    for (int i = 0; i < CDayRegular::kMaxSegments; ++i) {
        rule.OnDuty[i] = FieldU16(db, kOnDuty[i]);
        rule.OffDuty[i] = FieldU16(db, kOffDuty[i]);
    }
}
