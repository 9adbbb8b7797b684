/*
 * Turns a message that a dialog's rules chose into the text to show. Text and Error store just
 * ids, codes and arguments, and Render looks the words up when it is called, so they come in the
 * language set at that moment.
 */
#include "ui/dialogs/DlgMessage.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/FrameworkMessages.h"

DlgMessage DlgMessage::Text(int type, unsigned mainId, unsigned stringId, unsigned boxType, QStringList args)
{
    DlgMessage m;
    m.kind = Kind::Text;
    m.type = type;
    m.mainId = mainId;
    m.stringId = stringId;
    m.boxType = boxType;
    m.args = std::move(args);
    return m;
}

DlgMessage DlgMessage::Error(int code, uint32_t mask)
{
    DlgMessage m;
    m.kind = Kind::Error;
    m.errorCode = code;
    m.errorMask = mask;
    m.boxType = MB_ICONERROR;
    return m;
}

DlgMessage DlgMessage::Plain(const QString& text, unsigned boxType)
{
    DlgMessage m;
    m.kind = Kind::Plain;
    m.plain = text;
    m.boxType = boxType;
    return m;
}

QString DlgMessage::Render() const
{
    QString text;
    switch (kind) {
    case Kind::Text:
        text = FormatLangText(type, mainId, stringId, args);
        break;
    case Kind::Error:
        text = HarbixGetErrorMessage(errorCode, errorMask);
        break;
    case Kind::Plain:
        text = plain;
        break;
    case Kind::None:
        return {};
    }
    // A text that already ends in a line break gets no second one, so the detail follows without a
    // blank line between.
    if (!detail.isEmpty())
        text += (text.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + detail;
    return text;
}

QString FormatLangText(int type, unsigned mainId, unsigned stringId, const QStringList& args)
{
    const QString format = LangText(type, mainId, stringId);
    // Without arguments the text goes out unformatted, so a percent sign in it stays as written.
    if (args.isEmpty())
        return format;
    std::vector<FormatArg> values;
    for (const QString& a : args)
        values.emplace_back(a);
    return FormatText(format, values);
}
