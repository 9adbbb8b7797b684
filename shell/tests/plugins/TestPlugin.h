#pragma once

// What the stand-in plug-ins of the shell tests share: a subsystem with one tab and one site, a
// log of the calls the shell made into the plug-in, and the entry points, exported as a real
// plug-in exports them. Each plug-in source sets its id and the entries it has.

#include "ui/frame/DockFrameWnd.h"
#include "ui/frame/SubSystem.h"
#include "ui/panes/DockWebPane.h"
#include "ui/dock/DockSiteBase.h"

#include <QtGlobal>
#include <string>

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace testplugin {

inline std::string& Log()
{
    static std::string log;
    return log;
}

// Nonzero: the plug-in's sites refuse to be left.
inline int& RefuseLeave()
{
    static int refuse = 0;
    return refuse;
}

// What ManageDatabase answers.
inline int& ManageResult()
{
    static int result = 0;
    return result;
}

inline void Record(const std::string& entry)
{
    Log() += Log().empty() ? entry : " " + entry;
}

// A site of one help pane that shows the site's name.
class LabelSite : public CDockSiteBase {
public:
    explicit LabelSite(QString text) : m_text(std::move(text)) {}
    int PersistsLayout() const override { return 0; }
    int OnSwitching() override { return RefuseLeave() ? 0 : 1; }

protected:
    int OnCreate() override
    {
        m_help.Create(this, QStringLiteral("Help"), 4, 0);
        m_help.Browser()->setHtml(QStringLiteral("<h3>%1</h3>").arg(m_text));
        m_help.DockToSite(this, nullptr, 1.0, 1, 1, 0);
        SetHelpWebPane(&m_help);
        RelayoutArea();
        return 1;
    }

private:
    QString m_text;
    CDockWebPane m_help;
};

class SubSystem : public CSubSystem {
public:
    explicit SubSystem(int id) : m_id(id) {}
    int GetSystemID() override { return m_id; }
    QString GetVersionText() override { return QStringLiteral("1.0"); }
    int GetRightTable(const int** table) override
    {
        *table = nullptr;
        return 0;
    }
    QString GetRightField() override { return m_id == kAccessSystemId ? QStringLiteral("AcRight") : QStringLiteral("AtRight"); }
    int HasRight(int, unsigned) override { return 1; }
    int GetTabCount() override { return 1; }
    void GetTabList(int* tabs, int size) override
    {
        if (size > 0)
            tabs[0] = 0;
    }
    void ChangeTab(int tab, int site) override
    {
        m_nCurTab = tab;
        if (m_pFrame)
            m_pFrame->OnTabChanged();
        ChangeSite(site < 0 ? 1 : site);
    }
    void ChangeSite(int site) override
    {
        if (m_pSite) {
            m_pSite->DestroySite();
            delete m_pSite;
        }
        auto* frame = dynamic_cast<CDockFrameWnd*>(m_pFrame);
        auto* s = new LabelSite(QStringLiteral("Site %1 of subsystem %2").arg(site).arg(m_id, 0, 16));
        s->Create(frame ? frame->Client() : nullptr, SiteWindowId(m_id, m_nCurTab, site));
        m_pSite = s;
        m_nCurSite = site;
        Record("site:" + std::to_string(site));
        if (m_pFrame)
            m_pFrame->OnSiteChanged();
    }
    int ManageDatabase() override
    {
        Record("manage");
        return ManageResult();
    }
    void OnActivate() override
    {
        Record("activate:" + std::to_string(m_id));
        CSubSystem::OnActivate();
    }
    void OnDeactivate() override
    {
        Record("deactivate:" + std::to_string(m_id));
        CSubSystem::OnDeactivate();
    }
    void TestDevParamModify() override { Record("testdev:" + std::to_string(m_id)); }

private:
    int m_id;
};

} // namespace testplugin

// The log of calls into this plug-in, and its reset.
#define TEST_PLUGIN_LOG_ENTRIES                                                                                   \
    TEST_PLUGIN_EXPORT const char* TestPluginLog() { return testplugin::Log().c_str(); }                            \
    TEST_PLUGIN_EXPORT void TestPluginReset() { testplugin::Log().clear(); }                                        \
    TEST_PLUGIN_EXPORT void TestPluginRefuseLeave(int refuse) { testplugin::RefuseLeave() = refuse; }            \
    TEST_PLUGIN_EXPORT void TestPluginManageResult(int result) { testplugin::ManageResult() = result; }

// A StartupHandler that records the bits it got and reports handled & bits.
#define TEST_PLUGIN_STARTUP_HANDLER(handled)                                                                      \
    TEST_PLUGIN_EXPORT quint64 StartupHandler(quint64 bits)                                                        \
    {                                                                                                            \
        testplugin::Record("startup:" + std::to_string(bits));                                                   \
        return bits & (handled);                                                                                 \
    }

// A GetSubSystem that records the call and gives the plug-in's one subsystem of this id.
#define TEST_PLUGIN_GET_SUBSYSTEM(id)                                                                             \
    TEST_PLUGIN_EXPORT CSubSystem* GetSubSystem()                                                                \
    {                                                                                                            \
        static testplugin::SubSystem subsystem(id);                                                              \
        testplugin::Record("get");                                                                               \
        return &subsystem;                                                                                       \
    }
