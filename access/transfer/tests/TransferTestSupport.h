#pragma once

// The transfer sites as the program opens them (site 17 download, 18 event upload, 19 alarm
// upload), over the real service or a fake one: waits, the report's lines, selecting controllers
// as the operator does, and the panes' commands.

#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/shell/AcSites.h"
#include "access/transfer/TransferPanes.h"
#include "communication/tests/CommTestSupport.h"

#include "ui/UiServices.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace transfer_test {

constexpr int kDownloadSite = 17;
constexpr int kEventUploadSite = 18;
constexpr int kAlarmUploadSite = 19;

// A report line as the operator reads it: its text after the time stamp, and its colour.
struct Line {
    QString text;
    uint32_t colour;
    bool operator==(const Line&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Line& l)
{
    return out << l.text.toStdString() << " #" << std::hex << l.colour << std::dec;
}

class TransferSite {
public:
    ~TransferSite() { Close(); }

    // Opens the site; with a service, its controller pane uses it. Waits for the first listing
    // unless told not to.
    void Open(int siteId, std::shared_ptr<ITransferService> service = {}, bool waitForLoad = true)
    {
        if (service) {
            SetAcPaneMaker([service](const QString& name) -> std::unique_ptr<CDockPane> {
                if (name == QLatin1String("CAcDockDownloadPane"))
                    return std::make_unique<CAcDockDownloadPane>(service);
                if (name == QLatin1String("CAcDockEventUploadPane"))
                    return std::make_unique<CAcDockEventUploadPane>(service);
                if (name == QLatin1String("CAcDockAlarmUploadPane"))
                    return std::make_unique<CAcDockAlarmUploadPane>(service);
                return nullptr;
            });
        }
        SetUiProfile(&m_profile);
        site = CreateAcSite(siteId);
        ASSERT_TRUE(site);
        site->resize(1000, 640);
        ASSERT_EQ(site->Create(nullptr, siteId), 1);
        pane = dynamic_cast<ControllerTreePane*>(site->Pane(1));
        page = dynamic_cast<CAcDockUploadPage*>(site->Pane(2));
        ASSERT_TRUE(pane);
        if (waitForLoad) {
            ASSERT_TRUE(Idle());
        }
    }
    void Close()
    {
        if (site)
            site->DestroySite();
        site.reset();
        pane = nullptr;
        page = nullptr;
        SetAcPaneMaker({});
        SetUiProfile(nullptr);
    }
    // Waits until the pane's worker has been collected.
    bool Idle(int timeoutMs = commtest::kWaitMs)
    {
        return commtest::WaitUntil([this] { return !pane->Slot().busy(); }, timeoutMs);
    }
    QStringList Names() const { return RecordNames(*pane); }
    // Selects the named controllers as the operator does (the tree tells the pane).
    void Select(const QStringList& names) { SelectRecords(*pane, names); }
    void Command(unsigned id) { pane->OnCmdMsg(id); }
    bool Enabled(unsigned id)
    {
        CCmdUI ui(id);
        pane->OnUpdateCmdMsg(ui);
        return ui.Enabled() != 0;
    }
    // The report's lines, oldest first, without their time stamps.
    std::vector<Line> Report() const
    {
        std::vector<Line> lines;
        const CReportLog& log = site->ReportPane()->Log();
        for (int i = log.LineCount() - 1; i >= 0; --i) {
            const QString text = log.Line(i);
            if (text.isEmpty())
                continue;
            const int stamp = text.indexOf(QStringLiteral("] : "));
            lines.push_back({stamp >= 0 ? text.mid(stamp + 4) : text, log.LineColor(i).value});
        }
        return lines;
    }
    // Lines from here on are the new ones.
    void MarkReport() { m_reportStart = Report().size(); }
    std::vector<Line> NewLines() const
    {
        const std::vector<Line> all = Report();
        return std::vector<Line>(all.begin() + long(std::min(m_reportStart, all.size())), all.end());
    }
    // The page's rows as texts.
    std::vector<QStringList> Rows() const
    {
        std::vector<QStringList> rows;
        CExListCtrl* list = page ? page->List() : nullptr;
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < list->GetColumnCount(); ++column)
                texts << list->GetItemText(row, column);
            rows.push_back(texts);
        }
        return rows;
    }

    std::unique_ptr<CAcSite> site;
    ControllerTreePane* pane = nullptr;
    CAcDockUploadPage* page = nullptr;

private:
    CMemoryProfile m_profile;
    size_t m_reportStart = 0;
};

} // namespace transfer_test
