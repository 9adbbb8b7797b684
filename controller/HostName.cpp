#include "controller/HostName.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

namespace {

// The name the lookup is asked for: the text in the local code page, or for an empty text the
// local host's own name.
QByteArray LookupName(const QString& host)
{
    if (host.isEmpty()) {
        char name[HOST_NAME_MAX + 1] = {};
        return gethostname(name, sizeof name - 1) == 0 ? QByteArray(name) : QByteArray();
    }
    return host.trimmed().toLocal8Bit();
}

} // namespace

uint32_t ResolveHostIP(const QString& host)
{
    const QByteArray name = LookupName(host);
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
