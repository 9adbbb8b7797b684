#include "access/shell/tests/SiteTestSupport.h"

namespace sitetest {

QString& Rights()
{
    static QString rights;
    return rights;
}

QString RightsText(const std::set<int>& rights)
{
    CUser user;
    for (int r : rights)
        user.SetRight(r, 1);
    return user.m_strRight;
}

std::set<int> AllRightsBut(std::set<int> missing)
{
    std::set<int> rights;
    for (int r = 0; r < CUser::kRightCount; ++r)
        if (!missing.count(r))
            rights.insert(r);
    return rights;
}

TestFrame::TestFrame(CSubSystem& subsystem) : m_subsystem(subsystem)
{
    AddCommandRange(kSiteCommandBase, kSiteCommandBase + 0xFF, [this](unsigned id) {
        if (!m_subsystem.HasRight(CSubSystem::kRightMaskMode, id))
            return;
        if (CurrentSite() && !CurrentSite()->OnSwitching())
            return;
        m_subsystem.CSubSystem::ChangeSite(int(id - kSiteCommandBase));
        m_subsystem.ChangeSite(int(id - kSiteCommandBase));
    });
}

int TestFrame::OnContextHelp(unsigned topic)
{
    topics.push_back(int(topic));
    return 0;
}

} // namespace sitetest

#include "moc_SiteTestSupport.cpp"
