/*
 * Converts between bytes and hexadecimal text; decoding checks the length before it writes and
 * each digit pair as it goes.
 */
#include "access/service/HostAddress.h"

#include "core/TextConvert.h"

int HexStringToBytes(const QString& text, int count, uint8_t* out)
{
    if (text.isEmpty())
        return 0;
    if (text.size() % 2 != 0 || count < 0 || text.size() != qsizetype(count) * 2)
        return -1;
    for (int i = 0; i < count; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return -1;
        // The digits 3 and F give 3 << 4 | 15, the byte 0x3F.
        out[i] = uint8_t(high << 4 | low);
    }
    return count;
}

QString BytesToHexString(const uint8_t* bytes, int count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), count).toHex().toUpper());
}
