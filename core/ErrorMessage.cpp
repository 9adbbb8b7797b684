#include "core/ErrorMessage.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/db/DbFault.h"

namespace {

struct CodeText {
    int code;
    uint32_t stringId;
};

// Codes whose texts sit under another number than their own: the shared codes and those of the
// controller protocol library.
constexpr CodeText kSharedTexts[] = {
    {-1, 3},      {-2, 2518},   {-3, 1},      {-4, 2519},   {-51, 1},     {-52, 2},     {-53, 3},
    {-54, 4},     {-101, 2032}, {-102, 2039}, {-103, 2010}, {-104, 2011}, {-105, 2020}, {-106, 2021},
    {-107, 2034}, {-108, 2036}, {-110, 2003}, {-111, 2001}, {-112, 2031}, {-113, 2004}, {-114, 2005},
    {-115, 2006}, {-116, 2038}, {-301, 2503}, {-302, 2504}, {-303, 2510},
};

// Controller refusals -601..-625 share a block of texts from 2521; -603 and -622 keep their own.
constexpr int kRefusalFirst = -625;
constexpr int kRefusalLast = -601;
constexpr uint32_t kRefusalTextBase = 1920;

const QString kBuiltInFormat = QStringLiteral("No Description Error:%d\n");

// The database codes whose failures have a file and a cause (see DbError).
constexpr int kErrDbStatement = -3001;
constexpr int kErrDbOpen = -3004;
constexpr int kErrDbTransaction = -3005;

} // namespace

uint32_t ErrorStringId(int code)
{
    for (const CodeText& entry : kSharedTexts) {
        if (entry.code == code)
            return entry.stringId;
    }
    if (code >= kRefusalFirst && code <= kRefusalLast && code != -603 && code != -622)
        return uint32_t(-code) + kRefusalTextBase;
    return uint32_t(0) - uint32_t(code);
}

QString ErrorMessageFrom(const ErrorTextLookup& lookup, int code, uint32_t detailMask)
{
    const uint32_t id = ErrorStringId(code);
    QString text;
    if (!lookup(kErrorTextMainId, id, text)) {
        QString format;
        text = lookup(kErrorTextMainId, 0, format) ? Fmt(format, id) : Fmt(kBuiltInFormat, id);
    }
    if (code == kErrInvalidFields) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (!(detailMask & (1u << bit)))
                continue;
            QString field;
            text += lookup(kErrorFieldMainId, bit, field) ? field : Fmt(QStringLiteral("%d\n"), bit);
        }
    }
    return text;
}

QString HarbixGetErrorMessage(int code, uint32_t detailMask)
{
    const auto lookup = [](uint32_t mainId, uint32_t stringId, QString& text) {
        return g_language.GetString(0, mainId, stringId, text) != 0;
    };
    QString text = ErrorMessageFrom(lookup, code, detailMask);
    // A database failure says which file and why in a sentence of its own, on the same line:
    // callers put the text inside report lines of one line.
    if (code == kErrDbStatement || code == kErrDbOpen || code == kErrDbTransaction) {
        if (const QString cause = DbFaultText(LastDbFault(code)); !cause.isEmpty()) {
            if (!text.endsWith(u'\n') && !text.endsWith(u' '))
                text += u' ';
            text += cause;
        }
    }
    return text;
}
