#include "access/service/HostAddress.h"

#include "core/TextConvert.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

uint32_t ResolveHostIP(const QString& host)
{
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty())
        return kUnresolvedHost;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return kUnresolvedHost;
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const uint32_t ip = ntohl(address->sin_addr.s_addr);
    freeaddrinfo(found);
    return ip;
}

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
        out[i] = uint8_t(high << 4 | low);
    }
    return count;
}

QString BytesToHexString(const uint8_t* bytes, int count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), count).toHex().toUpper());
}
