#pragma once

#include "core/HarbixApi.h"

#include <QChar>
#include <QString>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// One argument of FormatText: text, a signed or unsigned integer, a floating-point number or a
// character. Integers remember their width in bits, so that %u and %x of a negative value wrap
// as the C library would.
class HARBIX_API FormatArg {
public:
    enum class Kind { Text, Signed, Unsigned, Double, Char };

    FormatArg(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(QStringView text) : m_kind(Kind::Text), m_text(text.toString()) {}
    FormatArg(const char* utf8) : m_kind(Kind::Text), m_text(QString::fromUtf8(utf8)) {}
    FormatArg(char* utf8) : FormatArg(static_cast<const char*>(utf8)) {}
    FormatArg(const std::string& utf8) : m_kind(Kind::Text), m_text(QString::fromStdString(utf8)) {}
    FormatArg(const char16_t* text)
        : m_kind(Kind::Text), m_text(text != nullptr ? QString::fromUtf16(text) : QString()) {}
    FormatArg(char16_t* text) : FormatArg(static_cast<const char16_t*>(text)) {}
    FormatArg(QChar c) : m_kind(Kind::Char), m_char(c.unicode()) {}

    template <std::integral T>
    FormatArg(T value) : m_bits(int(sizeof(T) * 8))
    {
        if constexpr (std::is_same_v<T, bool>) {
            m_kind = Kind::Signed;
            m_signed = value ? 1 : 0;
        } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>
                             || std::is_same_v<T, wchar_t>) {
            m_kind = Kind::Char;
            m_char = char32_t(std::make_unsigned_t<T>(value));
        } else if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_signed = value;
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = value;
        }
    }
    template <typename E>
        requires std::is_enum_v<E>
    FormatArg(E value) : FormatArg(std::underlying_type_t<E>(value))
    {
    }
    template <std::floating_point T>
    FormatArg(T value) : m_kind(Kind::Double), m_double(double(value))
    {
    }
    // Pointers other than text would print addresses or crash in C; refuse them at compile time.
    template <typename T>
    FormatArg(T*) = delete;

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }
    int64_t signedValue() const { return m_signed; }
    uint64_t unsignedValue() const { return m_unsigned; }
    double doubleValue() const { return m_double; }
    char32_t charValue() const { return m_char; }
    int bits() const { return m_bits; }

private:
    Kind m_kind = Kind::Text;
    QString m_text;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    double m_double = 0;
    char32_t m_char = 0;
    int m_bits = 64;
};

// Markers put in place of a conversion that cannot be carried out:
inline constexpr char16_t kFormatMissingArg[] = u"<?>";  // the argument list ran out
inline constexpr char16_t kFormatBadArg[] = u"<!>";      // text for a number, an unknown conversion

// printf-style formatting with the conversions of the language texts:
//   %[flags][width][.precision][size]conversion
//   flags - + space # 0; width and precision as digits or *; size I64 I32 I ll l h hh L j z t w
//   (they only decide how far %u %x %X %o wrap a negative value); conversions
//   s S c C d i u x X o f F e E g G, and %% for a percent sign.
// It never reads past its arguments or misreads one:
//   - a missing argument gives "<?>"; surplus arguments are ignored;
//   - %s shows any argument as its plain text (numbers in decimal);
//   - integers and characters serve each other's conversions (%d of 'A' is 65, %c of 65 is A);
//     an integer given to %f is converted; a floating-point number given to %d, %x or %c and a
//     character given to %f show as their plain text;
//   - text given to any conversion but %s, a character code beyond Unicode, %n, %p and unknown
//     conversions give "<!>";
//   - a lone % at the end, or an unfinished conversion, stays as it stands;
//   - widths and precisions are bounded to 1024.
HARBIX_API QString FormatText(const QString& format, const std::vector<FormatArg>& args);

template <typename... Args>
QString Fmt(const QString& format, const Args&... args)
{
    return FormatText(format, std::vector<FormatArg>{FormatArg(args)...});
}
