#pragma once

// The secrets the system database keeps sealed under the installation key (PINs, face-terminal
// and mail passwords). A database that comes from another installation carries them sealed under
// that installation's key, which stays with it: such values can be read only once that key file
// is brought over. These tell when that is so, and what to bring.

#include "core/HarbixApi.h"

#include <QString>

class CDataBase;

// The sealed values in the database that this installation's key cannot open: 0 or more, or the
// database error. Values stored before sealing (clear text) are readable.
HARBIX_API int CountUnreadableSecrets(CDataBase& db);

// The notice for the operator: how many stored secrets cannot be read, and which key file to put
// where; empty for 0.
HARBIX_API QString UnreadableSecretsNotice(int unreadable);
