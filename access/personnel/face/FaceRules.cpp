/*
 * Holds the checks and the field table behind the terminal page and its dialogs, without any
 * widget. TerminalFields ties each property id to a member of the terminal record, and
 * TerminalChangeMask goes through the same ids to find what a save changes. The text checks build
 * on each other: the network check uses the mask check, which uses the dotted-address check.
 */
#include "access/personnel/face/FaceRules.h"

#include <QStringList>

#include <type_traits>

using namespace record_frame;

namespace face {

namespace {

// Builds the reader and writer of a field from one member pointer. Both use the member's own type,
// so a value put in by the reader comes out of the QVariant unconverted.
template <class Member>
FieldRow<CMirovDeviceData> Row(int id, Member member)
{
    return {id, FieldCompare::Exact, [member](const CMirovDeviceData& t) { return QVariant::fromValue(t.*member); },
            [member](CMirovDeviceData& t, const QVariant& v) {
                t.*member = v.value<std::remove_reference_t<decltype(t.*member)>>();
            }};
}

constexpr int kIPv4Parts = 4;
constexpr int kMaxPart = 255;

} // namespace

const FieldTable<CMirovDeviceData>& TerminalFields()
{
    using T = CMirovDeviceData;
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const FieldTable<CMirovDeviceData> fields({
        Row(kName, &T::BioName),
        Row(kUseType, &T::UseType),
        Row(kAddress, &T::IPAddress),
        Row(kPort, &T::IPPort),
        Row(kPassword, &T::BioPassWord),
        Row(kReaderProtocol, &T::ReaderProtocol),
        Row(kVoice, &T::Voice),
        Row(kDisplayName, &T::DisplayName),
        Row(kCompany, &T::Company),
        Row(kScreen, &T::Screen),
        Row(kMask, &T::IPMask),
        Row(kGateway, &T::IPGate),
        Row(kDns, &T::DNS),
    });
    return fields;
}

uint32_t TerminalChangeMask(const CMirovDeviceData& stored, const CMirovDeviceData& written, bool singleNew)
{
    if (singleNew)
        return ~uint32_t(0);
    uint32_t mask = 0;
    const FieldTable<CMirovDeviceData>& fields = TerminalFields();
    for (int id : {kName, kUseType, kAddress, kPort, kPassword, kReaderProtocol, kVoice, kDisplayName, kCompany, kScreen,
                   kMask, kGateway, kDns}) {
        // Each field is tried alone: a record built for just this bit is compared with the stored
        // one. A new name (bit 1) and a new address (bit 3) give 2 + 8 = 10.
        const uint32_t bit = FieldTable<CMirovDeviceData>::bitOf(id);
        if (!fields.nothingChanged(stored, fields.recordToWrite(stored, written, bit)))
            mask |= bit;
    }
    return mask;
}

QString AddressText(const CMirovDeviceData& terminal)
{
    return QStringLiteral("%1:%2").arg(terminal.IPAddress).arg(terminal.IPPort);
}

bool IsDottedIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != kIPv4Parts)
        return false;
    for (const QString& part : parts) {
        // Splitting keeps empty parts, so 1..2.3 has four parts and is refused here. At most three
        // digits also means toInt cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > kMaxPart)
            return false;
    }
    return true;
}

bool IsContiguousMask(const QString& text)
{
    if (!IsDottedIPv4(text))
        return false;
    uint32_t mask = 0;
    for (const QString& part : text.split(QLatin1Char('.')))
        mask = mask << 8 | uint32_t(part.toInt());
    // Ones from the top, then zeros: the inverse plus one is a power of two.
    const uint32_t hostBits = ~mask;
    return mask != 0 && (hostBits & (hostBits + 1)) == 0;
}

bool IsValidNetworkSettings(const QString& address, const QString& mask, const QString& gateway, const QString& dns)
{
    return IsDottedIPv4(address) && IsContiguousMask(mask) && IsDottedIPv4(gateway) && IsDottedIPv4(dns);
}

bool IsHexText(const QString& text)
{
    for (QChar c : text) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

} // namespace face
