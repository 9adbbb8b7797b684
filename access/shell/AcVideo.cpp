#include "access/shell/AcVideo.h"

#include "ui/UiServices.h"

#include <array>

namespace {

int g_videoSystem = kVideoDvr;

} // namespace

int NormalVideoSystem(int stored)
{
    return stored >= kVideoDvr && stored <= kVideoTvt ? stored : kVideoDvr;
}

void LoadVideoParam()
{
    CUiProfile* profile = UiProfile();
    int value = kVideoDvr;
    if (profile && profile->FindContainer(QStringLiteral("VideoParam"), 0) > 0)
        profile->GetProperty(QStringLiteral("VideoSystem"), value);
    g_videoSystem = value;
}

int VideoSystemSetting()
{
    return g_videoSystem;
}

void SetVideoSystemSetting(int value)
{
    g_videoSystem = value;
}

CVideoManage* GetVideoManage()
{
    static std::array<CVideoManage, 3> adapters;
    g_videoSystem = NormalVideoSystem(g_videoSystem);
    return &adapters[size_t(g_videoSystem - kVideoDvr)];
}
