// LAN discovery: datagrams that claim to be replies of controllers and converters.
#include "protocol/LanDiscovery.h"

using namespace pellogen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> datagram(data, size);
    tagDeviceItem item{};
    char16_t mac[18];
    char16_t version[8];
    DescribeDiscoveryReply(datagram, item, mac, version, [](uint8_t modelByte) { return modelByte == 140 ? 0x10222 : -1; });
    IsControllerChangeIpAck(datagram);
    IsConverterMessage(datagram, 0);
    return 0;
}
