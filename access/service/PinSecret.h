#pragma once

// The door PIN is a secret that must still reach the controllers: it is stored protected and
// recoverable, with a keyed hash beside it so that the owner of a keyed PIN can be found without
// reading every PIN back.

#include <QString>

struct StoredPin {
    QString protectedText; // column Password: empty for no PIN
    QString key;           // column PinKey: empty for no PIN
};

// The stored form of a clear PIN; an empty PIN stays empty. An empty protectedText with a
// non-empty PIN means the installation key could not be used.
StoredPin StorePin(const QString& pin);
// The clear PIN of a stored value (a value stored before protection reads as it is); empty when
// it cannot be read.
QString ReadPin(const QString& stored);
// The keyed hash a PIN is found by.
QString PinLookupKey(const QString& pin);
