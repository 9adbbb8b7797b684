#pragma once

#include <QString>
#include <cstdint>

// The IPv4 address (host byte order) of a dotted address or host name, the first one the name
// lookup gives; 0xFFFFFFFF when the text cannot be resolved.
uint32_t ResolveHostIP(const QString& host);
constexpr uint32_t kUnresolvedHost = 0xFFFFFFFFu;

// Bytes from upper-case hexadecimal text, two characters per byte, high nibble first. An empty
// text gives 0; an odd length or fewer than two characters per asked byte gives -1; otherwise
// exactly `count` bytes are written and `count` is returned. Characters are not checked.
int HexStringToBytes(const QString& text, int count, uint8_t* out);
// The inverse: two upper-case hexadecimal characters per byte, high nibble first.
QString BytesToHexString(const uint8_t* bytes, int count);
