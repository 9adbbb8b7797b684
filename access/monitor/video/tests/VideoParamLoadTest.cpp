// The access plug-in reads the stored recorder link while its library loads, before the globals
// of the library's other files are made: the link is read whole all the same.
#include "access/monitor/video/VideoParam.h"
#include "ui/UiServices.h"

#include <gtest/gtest.h>

namespace {

DvrLinkParam g_linkReadAtLoad;

// Read as the plug-in reads it, from a static of this file.
[[maybe_unused]] const int g_linkRead = [] {
    CMemoryProfile profile;
    profile.FindContainer(QStringLiteral("VideoParam"), 1);
    profile.SetProperty(QStringLiteral("VideoSystem"), kVideoDvr);
    profile.SetProperty(QStringLiteral("Port"), 8001);
    profile.SetProperty(QStringLiteral("DVRAddress"), QStringLiteral("10.0.0.7"));
    profile.SetProperty(QStringLiteral("UserName"), QStringLiteral("keeper"));
    profile.SetProperty(QStringLiteral("HasDevice"), 1);
    g_linkReadAtLoad.NoDevice = 1;
    LoadVideoParam(&profile, g_linkReadAtLoad);
    return 1;
}();

} // namespace

TEST(VideoParamAtLoad, TheStoredLinkIsReadWhileTheLibraryLoads)
{
    EXPECT_EQ(g_linkReadAtLoad.DVRAddress, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(g_linkReadAtLoad.Port, 8001);
    EXPECT_EQ(g_linkReadAtLoad.UserName, QStringLiteral("keeper"));
    EXPECT_EQ(g_linkReadAtLoad.NoDevice, 0);
}
