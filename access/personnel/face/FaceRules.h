#pragma once

// The rules of the face sites that need no widget: text sections, item images, the address
// and password checks of the terminal dialogs, the terminal page's fields and change mask, and
// when a capture dialog offers Skip.

#include "access/personnel/frame/FieldTable.h"
#include "access/service/AccessRecords.h"

#include <QString>

#include <cstdint>

namespace face {

constexpr unsigned kTerminalSection = 0xD0000035;   // terminal pane and its status lines (S)
constexpr unsigned kTerminalPageSection = 0xD0000034;
constexpr unsigned kFaceSection = 0xD0000036;       // face pane, capture dialogs, downloads (D)
constexpr unsigned kPasswordCheckSection = 0xD0000028;

constexpr int kEnrolmentImage = 35;
constexpr int kAccessImage = 7;
constexpr int kAccessUse = 2;   // UseType of an ordinary terminal; 0 or 1 mark the enrolment one

// Property ids of the terminal page (the change-mask bit of each is 1 << id).
enum TerminalProperty : int {
    kName = 1,
    kUseType = 2,
    kAddress = 3,
    kPort = 4,
    kPassword = 5,
    kReaderProtocol = 6,
    kVoice = 7,
    kDisplayName = 8,
    kCompany = 9,
    kScreen = 10,
    kMask = 12,
    kGateway = 13,
    kDns = 14,
};
constexpr int kNameMaxLength = 30;
constexpr int kCompanyMaxLength = 101;
constexpr int kNetworkTextMax = 255;

inline int TerminalImage(int useType) { return useType == kAccessUse ? kAccessImage : kEnrolmentImage; }
inline bool IsEnrolmentUse(int useType) { return useType != kAccessUse; }

// The terminal page's fields.
const record_frame::FieldTable<CMirovDeviceData>& TerminalFields();
// The change mask of a terminal to write: the bits of the fields in which written differs from
// stored; all bits for a single new terminal.
uint32_t TerminalChangeMask(const CMirovDeviceData& stored, const CMirovDeviceData& written, bool singleNew);
// "address:port" as the detect lines show a terminal.
QString AddressText(const CMirovDeviceData& terminal);

// Dotted IPv4 text: four decimal parts of 0..255, no blanks, no leading "+".
bool IsDottedIPv4(const QString& text);
// A dotted IPv4 subnet mask whose one bits are contiguous from the top (0.0.0.0 is not one).
bool IsContiguousMask(const QString& text);
// The texts of the address dialog, checked before anything is sent.
bool IsValidNetworkSettings(const QString& address, const QString& mask, const QString& gateway, const QString& dns);
// Only the digits 0-9, a-f and A-F.
bool IsHexText(const QString& text);

// The capture dialogs offer Skip for an employee who is not the last of several selected.
inline bool SkipOffered(int selectedCount, int position) { return selectedCount > 1 && position < selectedCount - 1; }

} // namespace face
