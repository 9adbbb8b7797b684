#include "access/service/HostAddress.h"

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

namespace {
int Nibble(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' ? (u - u'A' + 10) & 0xF : (u - u'0') & 0xF;
}
} // namespace

int HexStringToBytes(const QString& text, int count, uint8_t* out)
{
    if (text.isEmpty())
        return 0;
    if (text.size() % 2 != 0 || count < 0 || text.size() < qsizetype(count) * 2)
        return -1;
    for (int i = 0; i < count; ++i)
        out[i] = uint8_t(Nibble(text[2 * i]) << 4 | Nibble(text[2 * i + 1]));
    return count;
}

QString BytesToHexString(const uint8_t* bytes, int count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), count).toHex().toUpper());
}
