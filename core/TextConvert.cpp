/*
 * Converts between UTF-16 pointers, strings and QString, reads hexadecimal digits and cuts text
 * without splitting surrogate pairs.
 */
#include "core/TextConvert.h"

QString FromUtf16Ptr(const char16_t* text)
{
    if (text == nullptr)
        return QString();
    return QString::fromUtf16(text);
}

std::u16string ToU16String(const QString& text)
{
    // The size is passed, so embedded nulls are kept.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString LeftWhole(const QString& text, qsizetype length)
{
    if (length < 0 || text.size() <= length)
        return text;
    // Cutting a lone surrogate pair to 1 gives an empty text.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}
