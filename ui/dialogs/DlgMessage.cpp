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

QString DlgMessage::Render() const
{
    switch (kind) {
    case Kind::Text:
        return FormatLangText(type, mainId, stringId, args);
    case Kind::Error:
        return HarbixGetErrorMessage(errorCode, errorMask);
    case Kind::None:
        break;
    }
    return {};
}

QString FormatLangText(int type, unsigned mainId, unsigned stringId, const QStringList& args)
{
    const QString format = LangText(type, mainId, stringId);
    if (args.isEmpty())
        return format;
    std::vector<FormatArg> values;
    for (const QString& a : args)
        values.emplace_back(a);
    return FormatText(format, values);
}
