#pragma once

// A configuration site opened as the program does for one test, with the program's texts, a
// fresh database, a profile of the test's own, and what the site tests ask of it: its report
// lines, an option chosen as the grid does it, and whether a command is enabled.
// The profile first: the property grid's headers hide the name of its rectangle type.
#include "core/PropertiesManager.h"

#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"
#include "controller/ControllerData.h"

#include "communication/tests/CommTestSupport.h"

#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QTemporaryDir>

#include <vector>

struct ReportLine {
    QString text;
    uint32_t colour;
    bool operator==(const ReportLine&) const = default;
};

// A network controller of a type, stored with its doors and readers; no test reaches it.
inline void StoreController(const char* name, uint32_t type, int doors, int port)
{
    CControllerData c;
    c.CtrlName = QString::fromLatin1(name);
    c.CtrlType = type;
    c.DoorNum = doors;
    c.CommMode = 1;
    c.CommString = QStringLiteral("127.0.0.1");
    c.CommData1 = -1;
    c.CommData2 = port;
    c.CommAddress = 1;
    CAcServer server;
    ASSERT_EQ(server.CtrlAdd(c), 0);
}

template <class Pane, class Page>
class ConfigSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiProfile(&profile);
        ASSERT_TRUE(profileDir.isValid());
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
    }
    void TearDown() override
    {
        // Edits left on the page are dropped, so that closing the site asks nothing.
        if (fixture.page)
            fixture.page->ClearModify();
        fixture.Close();
        g_property.Uninitialize();
        SetUiProfile(nullptr);
    }

    void Open(int site)
    {
        fixture.Open(site);
        pane = fixture.pane;
        page = fixture.page;
    }
    bool Idle() { return commtest::WaitUntil([this] { return !pane->Slot().busy(); }); }
    // The report's lines from the last one that starts with `first`, oldest first, without
    // their time stamps.
    std::vector<ReportLine> LinesFrom(const QString& first) const
    {
        const CReportLog& log = fixture.site->ReportPane()->Log();
        std::vector<ReportLine> lines;
        for (int i = log.LineCount() - 1; i >= 0; --i) {
            const QString line = log.Line(i);
            if (line.isEmpty())
                continue;
            const int text = line.indexOf(QStringLiteral("] : "));
            lines.push_back({text < 0 ? line : line.mid(text + 4), log.LineColor(i).value});
        }
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].text.startsWith(first))
                return {lines.begin() + long(i), lines.end()};
        return {};
    }
    // Gives an option row one of its options as the grid does.
    void ChooseOption(CProperty* row, uint32_t data)
    {
        row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
        row->SetCurOptionItemData(data);
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    static bool Enabled(CCommandTarget& target, unsigned id)
    {
        CCmdUI ui(id);
        target.OnUpdateCmdMsg(ui);
        return ui.Enabled() != 0;
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    QTemporaryDir profileDir;
    RecordSiteFixture<Pane, Page> fixture;
    Pane* pane = nullptr;
    Page* page = nullptr;
};
