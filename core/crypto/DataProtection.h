#pragma once

#include "core/HarbixApi.h"

#include <QString>

// Recoverable protection of secrets that must be sent on to a device or a server
// (communication, terminal and mail passwords). A secret is sealed with AES-256-GCM
// under a random key of this installation, kept in a file readable only by its owner
// and created on first use. The stored form is "$enc1$" + Base64(nonce | ciphertext | tag).

// The installation key file. Defaults to "datakey.bin" in the program folder; an empty
// path restores the default. Tests point it at a folder of their own.
HARBIX_API QString DataProtectionKeyFile();
HARBIX_API void SetDataProtectionKeyFile(const QString& path);

// A key of its own for one purpose (HMAC-SHA-256 of the purpose under the installation key), so
// that what it protects moves with the installation key and with nothing else. The installation
// key is created when there is none. Empty when it cannot be read or created.
HARBIX_API QByteArray DerivedInstallationKey(const QByteArray& purpose);

// The stored form of a clear secret; an empty string when the key cannot be read or
// created (the caller must then keep what it had).
HARBIX_API QString ProtectSecret(const QString& clear);

// The clear secret of a stored value. A value without the "$enc1$" prefix is an older
// clear-text value and is returned as it is. False (and *clear untouched) when the value
// is damaged, was altered, or was sealed under another key.
HARBIX_API bool UnprotectSecret(const QString& stored, QString* clear);
