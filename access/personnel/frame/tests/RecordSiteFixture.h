#pragma once

// A record site as the program opens it (the access site class of the site number, its panes
// made by MakeAcPane), for the widget tests of record panes and pages: waits, items by name,
// and selecting as the operator does.

#include "access/personnel/frame/RecordPaneBase.h"
#include "access/service/DataService.h"
#include "access/shell/AcSitePane.h"
#include "access/shell/AcSites.h"
#include "communication/tests/CommTestSupport.h"
#include "core/db/DataBase.h"
#include "tests/support/HelpTopicHost.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

// The Page of a site whose list pane has no property page (the list-control panes).
struct NoPage {};

// The system database of the program folder: a statement that must succeed, and the first column
// of a query's rows ("NULL" for a null, "<failed>" when the query failed).
inline void ExecSystem(const QString& sql, const QVariantList& params = {})
{
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    ASSERT_EQ(db.Excute(sql, params), 0) << sql.toStdString();
}

inline QStringList SystemColumn(const QString& sql, const QVariantList& params = {})
{
    CDataBase db;
    QStringList values;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0 || db.Query(sql, params) < 0)
        return {QStringLiteral("<failed>")};
    for (; db.HasData(); db.MoveNext())
        values << (db.IsNullField(0) ? QStringLiteral("NULL") : db.GetField(0).toString());
    return values;
}

// The record item of a name, the names in tree order, and selecting the named items as the
// operator does (the page, when there is one, is asked first, then told).
inline QTreeWidgetItem* RecordItem(RecordPaneBase& pane, const QString& name)
{
    for (int i = 0; i < pane.Root()->childCount(); ++i)
        if (pane.Root()->child(i)->text(0) == name)
            return pane.Root()->child(i);
    return nullptr;
}
inline QStringList RecordNames(RecordPaneBase& pane)
{
    QStringList names;
    for (int i = 0; i < pane.Root()->childCount(); ++i)
        names << pane.Root()->child(i)->text(0);
    return names;
}
inline void SelectRecords(RecordPaneBase& pane, const QStringList& names)
{
    ASSERT_EQ(pane.Tree()._SendSelChangingNotify(), 0);
    for (QTreeWidgetItem* item : pane.Tree().VisibleItems())
        pane.Tree().SetSelectSilence(item, item != pane.Root() && names.contains(item->text(0)));
    pane.Tree()._SendSelChangeNotify();
}

// Makes the sites' panes of these two classes in their attendance form, as the attendance
// program does (install with SetAcPaneMaker; every other pane is made as usual).
template <class Pane, class Page>
AcPaneMaker AttendanceForm(const char* paneClass, const char* pageClass)
{
    return [paneClass, pageClass](const QString& name) -> std::unique_ptr<CDockPane> {
        if (name == QLatin1String(paneClass))
            return std::make_unique<Pane>(ServiceFlavour::Attendance);
        if (name == QLatin1String(pageClass))
            return std::make_unique<Page>(ServiceFlavour::Attendance);
        return nullptr;
    };
}

template <class Pane, class Page>
class RecordSiteFixture {
public:
    ~RecordSiteFixture() { Close(); }

    // Opens the site; with waitForLoad, until its first load has ended.
    void Open(int siteId, bool waitForLoad = true)
    {
        site = CreateAcSite(siteId);
        ASSERT_TRUE(site);
        site->resize(1000, 640);
        ASSERT_EQ(site->Create(nullptr, siteId), 1);
        pane = dynamic_cast<Pane*>(site->Pane(1));
        ASSERT_TRUE(pane);
        if constexpr (!std::is_same_v<Page, NoPage>) {
            page = dynamic_cast<Page*>(site->Pane(2));
            ASSERT_TRUE(page);
            ASSERT_EQ(static_cast<RecordPaneBase*>(pane)->Page(), page);
        }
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
    }
    // Waits until the pane's worker has been collected, and a worker its end queued (a list read
    // again after a save) as well.
    bool Idle()
    {
        for (int round = 0; round < 10; ++round) {
            if (!commtest::WaitUntil([this] { return !pane->Slot().busy(); }))
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (!pane->Slot().busy())
                return true;
        }
        return false;
    }
    QTreeWidgetItem* Item(const QString& name) const { return RecordItem(*pane, name); }
    QStringList Names() const { return RecordNames(*pane); }
    void Select(const QStringList& names) { SelectRecords(*pane, names); }
    // The lines of the site's report pane, oldest first, with their time stamps.
    QStringList ReportLines() const
    {
        QStringList lines;
        const CReportLog& log = site->ReportPane()->Log();
        for (int i = log.LineCount() - 1; i >= 0; --i)
            if (!log.Line(i).isEmpty())
                lines << log.Line(i);
        return lines;
    }
    // Shows the open site in a main window of the test's own, which records the help topics its
    // panes ask for.
    HelpTopicHost& ShowInHelpHost()
    {
        helpHost = std::make_unique<HelpHostFor>(*site);
        return helpHost->Host();
    }

    std::unique_ptr<CAcSite> site;
    std::unique_ptr<HelpHostFor> helpHost;
    Pane* pane = nullptr;
    Page* page = nullptr;
};
