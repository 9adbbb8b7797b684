/*
 * Holds the single settings record and the version text, and gives callers pointers to both.
 */
#include "core/VersionControl.h"

namespace {
CVersionControl g_versionControl;
const QString g_appVersion = QStringLiteral("V2.0.00258");
} // namespace

CVersionControl* GetVersionControl()
{
    return &g_versionControl;
}

int GetDBType()
{
    return g_versionControl.m_nDBType;
}

const QString* GetAppVersion()
{
    return &g_appVersion;
}
