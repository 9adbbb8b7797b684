#pragma once

// The door PIN is a secret that must still reach the controllers: it is stored protected and
// recoverable, with a keyed hash beside it so that the owner of a keyed PIN can be found without
// reading every PIN back. The hash key is derived from the installation key, so that the hashes
// hold wherever the installation key goes and need nothing else: a lost profile does not touch
// them, and a database moved to another installation matches again once that installation has
// the key file the PINs were sealed with.

#include "core/HarbixApi.h"

#include <QString>

class CDataBase;

struct StoredPin {
    QString protectedText; // column Password: empty for no PIN
    QString key;           // column PinKey: empty for no PIN
};

// The stored form of a clear PIN; an empty PIN stays empty. An empty protectedText with a
// non-empty PIN means the installation key could not be used.
HARBIX_API StoredPin StorePin(const QString& pin);
// The clear PIN of a stored value (a value stored before protection reads as it is); empty when
// it cannot be read.
HARBIX_API QString ReadPin(const QString& stored);
// The keyed hash a PIN is found by; empty when the installation key cannot be used.
HARBIX_API QString PinLookupKey(const QString& pin);

struct PinKeyRefresh {
    int updated = 0;     // employees whose PinKey was written
    int unreadable = 0;  // stored PINs this installation's key cannot open (their PinKey is left)
};
// Sets the PinKey of every employee to the hash of his stored PIN under this installation's key
// (empty for no PIN), where it differs: after an upgrade that added the column, after the
// lookup key changed, after a database came from elsewhere. Runs on the caller's open connection,
// inside its transaction when it has one: 0 or the database error.
HARBIX_API int RefreshPinKeys(CDataBase& db, PinKeyRefresh* result = nullptr);
