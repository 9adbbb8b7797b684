/*
 * Checks that ProgramFolder falls back to the executable's folder when the override is empty, and
 * that an override comes back with a trailing slash.
 */
#include "core/ProgramFolder.h"

#include <gtest/gtest.h>

TEST(ProgramFolder, DefaultsToTheExecutablesFolderWithTrailingSlash)
{
    SetProgramFolder(QString());
    const QString folder = ProgramFolder();
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/tests/"))) << folder.toStdString();
}

TEST(ProgramFolder, OverrideIsNormalised)
{
    SetProgramFolder(QStringLiteral("/tmp/korvel-x"));
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/tmp/korvel-x/"));
    SetProgramFolder(QString());
}
