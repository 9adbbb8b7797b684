/*
 * Turns controller records, version words, search results and clock values into texts and status
 * lines for the operator. The language texts that the link, detection and clock functions need are
 * gathered into a LineTexts, which the caller passes in. Both result lines judge in the same
 * order: no answer, then an error code, then a model without a name, and only then the details
 * from the type info.
 */
#include "access/config/controller/CtrlLines.h"

#include "controller/ControllerData.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"
#include "core/TextFormat.h"

#include <QDateTime>

using record_frame::StatusLine;

namespace ctrl_lines {
namespace {

constexpr uint32_t kLiftFlags = 4;
// Capacities from the type info are multiplied by this for display: 300 becomes 3000.
constexpr int kCapacityScale = 10;

record_frame::TextRef CtrlLineText(unsigned id)
{
    return {1, kSection, id};
}

// Both result lines take an empty name as an unknown model, so a null info and a blank name end as
// the same error. A name that is not empty also proves that info is not null, which the code after
// their checks relies on.
QString ModelName(const tagCtrlTypeInfo* info)
{
    return info ? GetCtrlTypeName(uint32_t(info->type)).trimmed() : QString();
}

} // namespace

LineTexts CurrentLineTexts(bool fixedLiftNames)
{
    LineTexts texts;
    texts.com = LangText(0, 0, 10);
    if (fixedLiftNames) {
        texts.liftVariant[0] = QStringLiteral("VL-610");
        texts.liftVariant[1] = QStringLiteral("VL-620");
    } else {
        texts.liftVariant[0] = LangText(0, 0, 10015);
        texts.liftVariant[1] = LangText(0, 0, 10016);
    }
    texts.extraCapacity = LangText(1, kSection, 67);
    // The position in the list must match SystemTime::dayOfWeek, by which ClockText picks the
    // name.
    for (unsigned day = 0; day < 7; ++day)
        texts.weekdays << LangText(0, 0, 5000 + day);
    return texts;
}

QString LinkText(const CControllerData& c, const LineTexts& texts)
{
    if (c.CommMode == 1)
        return Fmt(QStringLiteral("%s:%d"), c.CommString, c.CommData2);
    // CommData1 counts ports from zero: 0 is shown as 1.
    return Fmt(texts.com + QStringLiteral(" %d"), c.CommData1 + 1);
}

QString VersionText(int32_t word)
{
    // The high half is the major number, the low half the minor: 0x00020005 gives 2.5. Being
    // unsigned, the shift brings in zeros even for a negative word.
    return Fmt(QStringLiteral("%d.%d"), uint32_t(word) >> 16, uint32_t(word) & 0xFFFF);
}

QString LiftFlagList(const tagCtrlTypeInfo& info)
{
    // Flags 2 to 4 bring their comma with them, so a list without flag 1 starts with one.
    QString list = info.optionFlags[0] != 0 ? QStringLiteral("1") : QString();
    // Flags 1 and 3 give "1,3", flags 2 and 4 alone give ",2,4", and no flags an empty text.
    for (uint32_t flag = 1; flag < kLiftFlags; ++flag)
        if (info.optionFlags[flag] != 0)
            list += QLatin1Char(',') + QString::number(flag + 1);
    return list;
}

std::pair<int, int> OrderedRange(int first, int last)
{
    return first <= last ? std::pair{first, last} : std::pair{last, first};
}

StatusLine SearchLine(int address, int result, const tagCtrlTypeInfo* info)
{
    // Tested before the sign, so a missing answer does not become a red error line, whatever the
    // value of kNoAnswer.
    if (result == kNoAnswer)
        return {CtrlLineText(46), {}, 0, record_frame::kUnchanged, 0, {address}};
    if (result < 0)
        return {CtrlLineText(47), {}, result, record_frame::kRed, 0, {address}};
    const QString model = ModelName(info);
    if (model.isEmpty())
        return {CtrlLineText(47), {}, kUnknownModel, record_frame::kRed, 0, {address}};
    return {CtrlLineText(45),
            {},
            0,
            record_frame::kGreen,
            0,
            {address, model, VersionText(info->versionA), VersionText(info->versionB),
             info->reportedCapacity * kCapacityScale, info->capacity * kCapacityScale, info->readers}};
}

StatusLine DetectLine(const QString& link, int address, const QString& name, int result, const tagCtrlTypeInfo* info,
                      const LineTexts& texts)
{
    if (result == kNoAnswer)
        return {CtrlLineText(43), {}, 0, record_frame::kUnchanged, 0, {link, address, name}};
    // After an error info is not looked at, and the line below reports that error's code rather
    // than kUnknownModel.
    const QString model = result < 0 ? QString() : ModelName(info);
    if (result < 0 || model.isEmpty())
        return {CtrlLineText(41), {}, result < 0 ? result : kUnknownModel, record_frame::kRed, 0, {link, address, name}};
    QVariantList args{link,
                      address,
                      name,
                      model,
                      VersionText(info->versionA),
                      VersionText(info->versionB),
                      info->reportedCapacity * kCapacityScale,
                      info->capacity * kCapacityScale,
                      info->reportedValue};
    if (uint32_t(info->type) == kLiftType) {
        // Variants 1 and 2 have names, at index 0 and 1; another value gives an empty text, so the
        // flag list keeps its place as the twelfth argument.
        const int variant = info->highNibble;
        args << info->lowNibble << (variant == 1 || variant == 2 ? texts.liftVariant[variant - 1] : QString())
             << LiftFlagList(*info);
        return {CtrlLineText(66), {}, 0, record_frame::kGreen, 0, args};
    }
    // Without a fingerprint capacity an empty text still fills the tenth argument.
    args << (info->fingerprintCapacity > 0 ? Fmt(texts.extraCapacity, info->fingerprintCapacity * kCapacityScale)
                                           : QString());
    return {CtrlLineText(42), {}, 0, record_frame::kGreen, 0, args};
}

QString ClockText(const SystemTime& time, const LineTexts& texts)
{
    // A day outside the list gives an empty name instead of reading past its end.
    const QString weekday = time.dayOfWeek < texts.weekdays.size() ? texts.weekdays[time.dayOfWeek] : QString();
    return Fmt(QStringLiteral("%04d-%02d-%02d %02d:%02d:%02d %s"), time.year, time.month, time.day, time.hour,
               time.minute, time.second, weekday);
}

SystemTime LocalTime()
{
    // One reading serves both date and time, so they cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime clock = now.time();
    SystemTime time{};
    time.year = uint16_t(date.year());
    time.month = uint16_t(date.month());
    // Qt counts Monday as 1 up to Sunday as 7; the remainder turns Sunday into 0 and leaves the
    // other days as they are.
    time.dayOfWeek = uint16_t(date.dayOfWeek() % 7);
    time.day = uint16_t(date.day());
    time.hour = uint16_t(clock.hour());
    time.minute = uint16_t(clock.minute());
    time.second = uint16_t(clock.second());
    time.milliseconds = uint16_t(clock.msec());
    return time;
}

} // namespace ctrl_lines
