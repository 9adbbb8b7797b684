/*
 * Lists this computer's fixed IPv4 addresses by joining two system views: getifaddrs gives adapter
 * names and addresses, and a netlink dump tells which addresses carry a lifetime. GetLocalIP asks
 * the current source, drops leased and zero entries and appends the rest with their dotted text.
 * The source is one process-wide pointer, where null stands for the built-in system source.
 * Addresses stay in network byte order all the way, so both views compare as plain integers.
 */
#include "controller/LocalInterfaces.h"

#include <QSet>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kNetlinkBufferBytes = 16384;
// Bounds each recv. On a timeout recv fails with an errno other than EINTR, which ends the read
// loop with the addresses gathered so far.
constexpr int kNetlinkTimeoutSeconds = 2;

// NLMSG_OK without its comparison of the signed remaining length with the unsigned message length.
bool MessageFits(const nlmsghdr* header, int remaining)
{
    // The order matters: nlmsg_len may be read only once a whole header is known to lie in the
    // buffer, and from then on remaining is positive, so the unsigned cast keeps its value.
    return remaining >= int(sizeof(nlmsghdr)) && header->nlmsg_len >= sizeof(nlmsghdr)
        && header->nlmsg_len <= unsigned(remaining);
}

// The IPv4 addresses that carry a lease: the kernel marks an address permanent only when
// it was configured without a lifetime, and DHCP clients always give one. An unreadable
// table yields no dynamic addresses, so no address is lost.
QSet<quint32> LeasedAddresses()
{
    QSet<quint32> leased;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return leased;
    const timeval timeout{kNetlinkTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct
    {
        nlmsghdr header;
        ifaddrmsg message;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = RTM_GETADDR;
    // A dump returns the whole table, possibly over several datagrams, so the reader loops until
    // NLMSG_DONE.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ifa_family = AF_INET;
    if (::send(fd, &request, request.header.nlmsg_len, 0) < 0) {
        ::close(fd);
        return leased;
    }

    // Aligned because the bytes are read in place through nlmsghdr pointers.
    alignas(nlmsghdr) char buffer[kNetlinkBufferBytes];
    for (bool done = false; !done;) {
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            break;
        int remaining = int(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); MessageFits(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            if (header->nlmsg_type != RTM_NEWADDR)
                continue;
            const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
            // This header field has only 8 bits; an IFA_FLAGS attribute, when present, replaces it
            // with the full 32-bit flags.
            quint32 flags = message->ifa_flags;
            quint32 address = 0;
            bool haveAddress = false;
            int attributesLength = int(IFA_PAYLOAD(header));
            for (auto* attribute = IFA_RTA(message); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type == IFA_FLAGS && RTA_PAYLOAD(attribute) >= sizeof(quint32))
                    flags = *static_cast<const quint32*>(RTA_DATA(attribute));
                // IFA_LOCAL is the address itself; IFA_ADDRESS differs from it only on
                // point-to-point links, where it names the peer.
                if ((attribute->rta_type == IFA_LOCAL || (attribute->rta_type == IFA_ADDRESS && !haveAddress))
                    && RTA_PAYLOAD(attribute) >= sizeof(quint32)) {
                    address = *static_cast<const quint32*>(RTA_DATA(attribute));
                    haveAddress = true;
                }
            }
            if (haveAddress && !(flags & IFA_F_PERMANENT))
                leased.insert(address);
        }
    }
    ::close(fd);
    return leased;
}

class SystemAddressSource : public ILocalAddressSource
{
public:
    int ListAddresses(QList<LocalAddress>& addresses) override
    {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0)
            return errno == ENOMEM ? kLocalIpOutOfMemory : kLocalIpListFailed;
        const QSet<quint32> leased = LeasedAddresses();
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // getifaddrs may list an adapter without an address, so the null test must come before
            // the family is read.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK))
                continue;
            const quint32 address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
            addresses.append({QString::fromLocal8Bit(entry->ifa_name), address, leased.contains(address)});
        }
        ::freeifaddrs(list);
        return 0;
    }
};

SystemAddressSource g_systemSource;
std::atomic<ILocalAddressSource*> g_source{nullptr};

QString DottedText(quint32 address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{};
    value.s_addr = address;
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace

ILocalAddressSource::~ILocalAddressSource() = default;

void SetLocalAddressSource(ILocalAddressSource* source)
{
    g_source = source;
}

int GetLocalIP(QList<tagNetInterface>& interfaces)
{
    // Loaded once, so the null test and the call see the same pointer even if the source is
    // replaced in between.
    ILocalAddressSource* source = g_source.load();
    QList<LocalAddress> addresses;
    const int result = (source ? source : &g_systemSource)->ListAddresses(addresses);
    if (result < 0)
        return result;
    for (const LocalAddress& entry : addresses) {
        // Only fixed addresses serve: a controller must find the service where it was told.
        if (entry.dynamic || entry.address == 0)
            continue;
        // Appends without clearing: entries the caller already had stay in front, and on an error
        // the list is untouched.
        interfaces.append({entry.adapter, DottedText(entry.address), entry.address});
    }
    // Also the result when no fixed address was found, so callers must check the list itself.
    return 0;
}
