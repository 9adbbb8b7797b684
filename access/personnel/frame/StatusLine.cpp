/*
 * Turns status lines kept as values into display text and picks the closing line of a walk.
 * StatusLineText looks up the format in the current language and hands it to FormatStatusLine,
 * which fills in the arguments and appends any error text. The id builders set just the ids their
 * kind of walk uses; the rest keep their defaults, and finalLine reads a zero anyUnknown as "no
 * such text".
 */
#include "access/personnel/frame/StatusLine.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"

namespace record_frame {

TextIds ListTextIds(unsigned section)
{
    TextIds ids;
    ids.section = section;
    ids.begin = 7;
    ids.done = 8;
    ids.anyFailed = 9;
    return ids;
}

TextIds DeleteTextIds(unsigned section, unsigned logRemoved)
{
    TextIds ids;
    ids.section = section;
    ids.begin = 17;
    ids.done = 18;
    ids.anyFailed = 19;
    ids.itemFailed = 20;
    ids.itemDone = 21;
    ids.logChanged = logRemoved;
    return ids;
}

TextIds SaveTextIds(unsigned section, unsigned logAdded, unsigned logChanged, unsigned unchanged)
{
    TextIds ids;
    ids.section = section;
    ids.begin = 10;
    ids.done = 11;
    ids.itemDone = 12;
    ids.unchanged = unchanged;
    ids.itemFailed = 14;
    ids.anyFailed = 15;
    ids.logAdded = logAdded;
    ids.logChanged = logChanged;
    return ids;
}

std::vector<FormatArg> FormatArgs(const QVariantList& values)
{
    std::vector<FormatArg> args;
    for (const QVariant& value : values) {
        // Types other than text and the two unsigned ones go through the signed conversion, where
        // a value that cannot be converted becomes 0.
        if (value.typeId() == QMetaType::QString)
            args.emplace_back(value.toString());
        else if (value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong)
            args.emplace_back(value.toULongLong());
        else
            args.emplace_back(value.toLongLong());
    }
    return args;
}

StatusLine finalLine(bool stopped, bool failed, int lastError, const TextIds& ids, bool onlyUnknown)
{
    // The stop is tested first, so it wins over failures: with stopped false, failed true and
    // lastError -53 the line is still the stopped one.
    if (stopped || lastError == kStopped)
        return {ids.stopped, {}, 0, kRed};
    if (failed && onlyUnknown && ids.anyUnknown != 0)
        return {ids.text(ids.anyUnknown), {}, 0, kRed};
    if (failed)
        return {ids.text(ids.anyFailed), {}, 0, kRed};
    return {ids.text(ids.done), {}, 0, kBlack};
}

QString StatusLineText(const StatusLine& line)
{
    QString format;
    // With a negative type, or no language loaded, the format stays empty.
    if (line.text.type >= 0)
        if (CLanguage* language = GetGlobalLanguage())
            language->GetString(line.text.type, line.text.mainId, line.text.stringId, format);
    return FormatStatusLine(format, line);
}

QString FormatStatusLine(const QString& format, const StatusLine& line)
{
    QString text;
    if (line.text.type >= 0) {
        text = format;
        // The first filled field decides: args, then second, then number, then name. For example,
        // name "A" with number 3 formats both, but if second is "B" the 3 is ignored. A count of 0
        // cannot be shown through number; it has to go into args. A text with a percent sign is
        // formatted even when the name is empty.
        if (!line.args.isEmpty())
            text = FormatText(text, FormatArgs(line.args));
        else if (!line.second.isEmpty())
            text = Fmt(text, line.name, line.second);
        else if (line.number != 0)
            text = Fmt(text, line.name, line.number);
        else if (!line.name.isEmpty() || text.contains(QLatin1Char('%')))
            text = Fmt(text, line.name);
    }
    if (line.error != 0) {
        QString error = HarbixGetErrorMessage(line.error, line.errorMask);
        // The line ends where the error's text ends: no empty line after it in the report.
        while (error.endsWith(u'\n'))
            error.chop(1);
        // For example, text "Not saved" with error "No access\n" gives "Not saved----No access";
        // with type -1 the result is "No access" alone.
        text = line.text.type >= 0 ? text + QStringLiteral("----") + error : error;
    }
    return text;
}

} // namespace record_frame
