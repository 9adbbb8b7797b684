#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// A message that a dialog's rules ask the dialog to show: a language text (with the arguments
// of its format) or the text of an error code, and the message box type (buttons and icon).
// The rules say which message; the dialog shows it and acts on the answer.
struct HARBIX_API DlgMessage {
    enum class Kind { None, Text, Error, Plain };
    Kind kind = Kind::None;
    int type = 0;
    unsigned mainId = 0;
    unsigned stringId = 0;
    QStringList args;
    int errorCode = 0;
    uint32_t errorMask = 0;
    unsigned boxType = 0;
    QString detail;  // a line of its own after the text: what went wrong, in the system's words
    QString plain;   // Plain: a text made elsewhere in the current language

    static DlgMessage Text(int type, unsigned mainId, unsigned stringId, unsigned boxType, QStringList args = {});
    static DlgMessage Error(int code, uint32_t mask = 0);
    static DlgMessage Plain(const QString& text, unsigned boxType);

    bool IsNone() const { return kind == Kind::None; }
    bool IsText(int t, unsigned m, unsigned s) const
    {
        return kind == Kind::Text && type == t && mainId == m && stringId == s;
    }
    // The text in the current language, with the detail line.
    QString Render() const;
    DlgMessage WithDetail(const QString& line) const
    {
        DlgMessage message = *this;
        message.detail = line;
        return message;
    }
};

// The language text (type, main id, string id) formatted with text arguments (%s in order).
HARBIX_API QString FormatLangText(int type, unsigned mainId, unsigned stringId, const QStringList& args);
