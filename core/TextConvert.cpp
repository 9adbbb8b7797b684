#include "core/TextConvert.h"

QString FromUtf16Ptr(const char16_t* text)
{
    if (text == nullptr)
        return QString();
    return QString::fromUtf16(text);
}

std::u16string ToU16String(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}
