#pragma once

// What the widget tests of the alarm, lift and e-mail sites share: the program's texts, skin and a
// fresh database, a profile of the test's own, the report lines of a site and the update state of
// a command.
// The profile first: the property grid's headers hide the name of its rectangle type.
#include "core/PropertiesManager.h"

#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/shell/AcSites.h"
#include "communication/tests/CommTestSupport.h"
#include "ui/UiServices.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <type_traits>
#include <vector>

struct ReportedLine {
    QString text;
    uint32_t colour;
    bool operator==(const ReportedLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReportedLine& l)
{
    return out << l.text.toStdString() << " [" << std::hex << l.colour << std::dec << "]";
}

// The report's lines of a site from the oldest, without their time stamps.
inline std::vector<ReportedLine> ReportedLines(CAcSite& site)
{
    const CReportLog& log = site.ReportPane()->Log();
    std::vector<ReportedLine> lines;
    for (int i = log.LineCount() - 1; i >= 0; --i) {
        const QString line = log.Line(i);
        if (line.isEmpty())
            continue;
        const int text = line.indexOf(QStringLiteral("] : "));
        lines.push_back({(text < 0 ? line : line.mid(text + 4)).trimmed(), log.LineColor(i).value});
    }
    return lines;
}

// The lines from the last one whose text is `first`; none when there is no such line.
inline std::vector<ReportedLine> ReportedLinesFrom(CAcSite& site, const QString& first)
{
    std::vector<ReportedLine> lines = ReportedLines(site);
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].text == first)
            return {lines.begin() + long(i), lines.end()};
    return {};
}

inline bool CommandEnabled(CCommandTarget& target, unsigned command)
{
    CCmdUI ui(command);
    target.OnUpdateCmdMsg(ui);
    return ui.Enabled() != 0;
}

class ConfigSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiProfile(&profile);
        ASSERT_TRUE(m_dir.isValid());
        g_property.Initialize(m_dir.filePath(QStringLiteral("profile.xml")));
    }
    void TearDown() override
    {
        g_property.Uninitialize();
        SetUiProfile(nullptr);
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    QTemporaryDir m_dir;
};

// A site with its list pane and page (or NoPage), opened by Open; edits left on the page are
// dropped before the site closes, so that closing asks nothing.
template <class Pane, class Page>
class ConfigSiteTestOf : public ConfigSiteTest {
protected:
    void TearDown() override
    {
        if constexpr (!std::is_same_v<Page, NoPage>) {
            if (page)
                page->OnCommitModified();
        }
        fixture.Close();
        ConfigSiteTest::TearDown();
    }
    void Open(int siteId)
    {
        fixture.Open(siteId);
        pane = fixture.pane;
        page = fixture.page;
    }
    // Until the pane's worker has been collected.
    bool Idle() { return commtest::WaitUntil([this] { return !pane->Slot().busy(); }); }

    RecordSiteFixture<Pane, Page> fixture;
    Pane* pane = nullptr;
    Page* page = nullptr;
};
