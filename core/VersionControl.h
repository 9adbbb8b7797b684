#pragma once

#include "core/HarbixApi.h"

#include <QString>

// The global settings record; fields are read and written directly by the whole program.
class HARBIX_API CVersionControl {
public:
    int m_bExpertMode = 1;          // non-zero shows the expert functions
    int m_nDBType = 0;              // database kind for every open: 0 file, 1 Excel, 2 server
    int m_nCardFormat = 0;          // non-zero shows facility code and number
    int m_nMaxCtrlID = 0x1FFFFFFF;  // upper bound of controller ids
};

HARBIX_API CVersionControl* GetVersionControl();
HARBIX_API int GetDBType();
HARBIX_API const QString* GetAppVersion();
