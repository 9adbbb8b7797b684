#pragma once

#include "controller/HostName.h"

#include <QString>
#include <cstdint>

// Bytes from hexadecimal text (either case), two characters per byte, high nibble first. An empty
// text gives 0; a text of other than exactly two characters per asked byte gives -1, and so does a
// character that is not a hexadecimal digit (the bytes before it stay written); otherwise `count`
// bytes are written and `count` is returned.
int HexStringToBytes(const QString& text, int count, uint8_t* out);
// The inverse: two upper-case hexadecimal characters per byte, high nibble first.
QString BytesToHexString(const uint8_t* bytes, int count);
