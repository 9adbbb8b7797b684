/*
 * Drives the program under test the way a person would, from a private copy of its folder to the
 * pictures taken of its window. ProgramCopy must exist before a ProgramRun starts in it, and
 * ModalAnswers needs its answers queued before the action that raises the window. Operator then
 * sends commands to the frame, looks up panes of the active site afresh at each call, and polls
 * until the list workers are idle. Page edits go through the property grid, so the page's own
 * change handling runs. Failures come back as false, null or an empty list, or as gtest
 * assertions.
 */
#include "tests/system/RoadDriver.h"

#include "core/User.h"
#include "ui/ExMessageBox.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSet>

namespace road {

namespace {

// What a run of the program leaves in its folder; the copy starts without it.
bool LeftByARun(const QString& name)
{
    static const QStringList kRunData = {QStringLiteral("Database"), QStringLiteral("Photos"),
                                         QStringLiteral("Snapshots"), QStringLiteral("Maps"),
                                         QStringLiteral("profile.xml")};
    return kRunData.contains(name);
}

// Copies recursively and stops at the first failure, leaving what was already copied. The run data
// is skipped only at the top level: a folder "Maps" directly under the root is left out, while
// "x/Maps" is copied, because the recursion passes false for top.
bool CopyFolder(const QString& from, const QString& to, bool top)
{
    // mkpath also succeeds for a folder that already exists, as the temporary root does.
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top && LeftByARun(entry.fileName()))
            continue;
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target, false) : !QFile::copy(entry.filePath(), target))
            return false;
        if (entry.isFile())
            QFile::setPermissions(target, entry.permissions());
    }
    return true;
}

} // namespace

// The previous folder is remembered before the switch. The switch happens even when the copy
// failed, so callers check IsValid() before starting the program.
ProgramCopy::ProgramCopy() : m_previous(ProgramFolder())
{
    m_valid = m_dir.isValid() && CopyFolder(TestProgramDir(), m_dir.path(), true);
    SetProgramFolder(m_dir.path());
}

// Runs before the members are destroyed, so the program folder points away from the temporary
// directory before that is removed.
ProgramCopy::~ProgramCopy()
{
    SetProgramFolder(m_previous);
}

ModalAnswers::ModalAnswers()
    : m_windows("a modal window of the road", [](QWidget*) { return true; }, [this](QWidget* modal) { return Hand(modal); },
                testsupport::ModalAnswer::kEvery, kWaitMs)
{
}

void ModalAnswers::Expect(const char* className, Answer answer)
{
    m_answers.emplace(QString::fromLatin1(className), std::move(answer));
}

QStringList ModalAnswers::Pending() const
{
    QStringList pending;
    for (const auto& [name, answer] : m_answers)
        pending << name;
    return pending;
}

// True means the window has been dealt with, false asks for another call. Equal keys of a multimap
// keep their insertion order, so two answers for one class are used first in, first out.
bool ModalAnswers::Hand(QWidget* modal)
{
    // Message boxes go by the framework's class; other windows by their own.
    const QString name = dynamic_cast<CExMessageBox*>(modal) ? QStringLiteral("CExMessageBox")
                                                             : QString::fromLatin1(modal->metaObject()->className());
    const auto it = m_answers.lower_bound(name);
    // lower_bound gives the first key not below the name, which may be another class: with only
    // "CExMessageBox" queued, a search for "CDlgLogin" lands on it.
    if (it == m_answers.end() || it->first != name) {
        QStringList texts{name, modal->windowTitle()};
        for (QLabel* label : modal->findChildren<QLabel*>())
            texts << label->text();
        unexpected << texts.join(u' ');
        modal->close();
        return true;
    }
    // Asked again at the next tick until it says the window is done with.
    Answer answer = it->second;
    // The call works on a copy and the map is searched again afterwards, since an answer may
    // change the queue while it runs. State that must last between ticks has to be shared, as the
    // fingerprint step does with its shared_ptr flag.
    if (!answer(modal))
        return false;
    // The window may already be gone; its answer is used up either way.
    const auto again = m_answers.lower_bound(name);
    if (again != m_answers.end() && again->first == name)
        m_answers.erase(again);
    return true;
}

ProgramRun::ProgramRun(const QString& folder)
    : m_app(std::make_unique<CKorvelApp>(
          m_runtime, QStringList{QStringLiteral("Velmora"), QStringLiteral("Quentil")}, folder))
{
}

ProgramRun::~ProgramRun()
{
    ShutDown();
}

void ProgramRun::ShutDown()
{
    if (m_down)
        return;
    // Set before closing, so a second call, including the destructor's, does nothing.
    m_down = true;
    if (m_app->Frame())
        m_app->Frame()->close();
    m_app->ExitInstance();
}

void Operator::Switch(int subsystemId)
{
    m_run.Frame()->OnCmdMsg(unsigned(subsystemId));
    QApplication::processEvents();
}

CDockSiteBase* Operator::Open(int site)
{
    m_run.Frame()->OnCmdMsg(kSiteCommandBase + unsigned(site));
    QApplication::processEvents();
    if (!Site())
        return nullptr;
    WaitIdle();
    return Site();
}

CDockSiteBase* Operator::Site() const
{
    CSubSystem* active = m_run.App().ActiveSubSystem();
    return active ? active->Site() : nullptr;
}

CListPaneShell* Operator::List() const
{
    return PaneOf<CListPaneShell>();
}

CListPageShell* Operator::Page() const
{
    return PaneOf<CListPageShell>();
}

CDockPane* Operator::PaneNamed(const char* className) const
{
    if (CDockSiteBase* site = Site())
        for (CDockPane* pane : site->Panes())
            if (qstrcmp(pane->metaObject()->className(), className) == 0)
                return pane;
    return nullptr;
}

// The update handler is asked first, and a disabled or removed command is never sent. A null
// target gives false, so a pane lookup can be passed in directly.
bool Operator::Command(CCommandTarget* target, unsigned id)
{
    if (!target)
        return false;
    CCmdUI ui(id);
    target->OnUpdateCmdMsg(ui);
    if (!ui.Enabled() || ui.Removed())
        return false;
    return target->OnCmdMsg(id) != 0;
}

bool Operator::ListCommand(unsigned id)
{
    // A refused command returns at once without waiting; false can also mean that the wait timed
    // out.
    return Command(List(), id) && WaitIdle();
}

bool Operator::WaitIdle() const
{
    return WaitUntil([this] {
        // The site is read at each poll because it may change meanwhile; no site counts as idle.
        CDockSiteBase* site = Site();
        if (!site)
            return true;
        for (CDockPane* pane : site->Panes())
            if (auto* list = dynamic_cast<CListPaneShell*>(pane); list && list->Slot().busy())
                return false;
        return true;
    });
}

void Operator::Select(const QStringList& names, int column)
{
    CMultiTree& tree = List()->Tree();
    // A nonzero reply vetoes the change and leaves the selection as it was. Otherwise the items
    // change silently between the two notifications, so listeners hear of one change, not one per
    // item.
    if (tree._SendSelChangingNotify() != 0)
        return;
    for (QTreeWidgetItem* item : tree.VisibleItems())
        tree.SetSelectSilence(item, names.contains(item->text(column)));
    tree._SendSelChangeNotify();
    QApplication::processEvents();
}

QStringList Operator::ItemTexts() const
{
    QStringList texts;
    for (QTreeWidgetItem* item : List()->Tree().VisibleItems())
        texts << item->text(0);
    return texts;
}

CProperty* Operator::Row(int rowId) const
{
    CListPageShell* page = Page();
    return page ? page->PropList().FindItemByData(uint32_t(rowId)) : nullptr;
}

// Needs an open site with a list page. A failed ASSERT leaves only this function, so the caller
// carries on.
void Operator::Type(int rowId, const QString& text)
{
    CPropList& grid = Page()->PropList();
    CProperty* row = Row(rowId);
    ASSERT_NE(row, nullptr) << rowId;
    grid.SetCurSel(row);
    ASSERT_TRUE(grid.EditItem(row, nullptr)) << rowId;
    ASSERT_NE(row->GetEditor(), nullptr) << rowId;
    row->GetEditor()->SetText(text);
    grid.EndEditItem(true);
}

void Operator::Choose(int rowId, uint32_t data)
{
    ASSERT_NE(Page(), nullptr);
    ChooseOption(*Page(), rowId, data);
}

// An unmodified page gives false, so true means there was something to save and the page no longer
// counts as modified.
bool Operator::Save()
{
    CListPageShell* page = Page();
    if (!page || !page->IsModified())
        return false;
    page->OnSave();
    return WaitIdle() && !page->IsModified();
}

QStringList Operator::ReportLines() const
{
    QStringList lines;
    CDockSiteBase* site = Site();
    if (!site || !site->ReportPane())
        return lines;
    const CReportLog& log = site->ReportPane()->Log();
    for (int i = 0; i < log.LineCount(); ++i)
        lines << log.Line(i);
    return lines;
}

QImage Operator::Shot(const QString& name) const
{
    const QString folder = TestOutputDir() + QStringLiteral("/road");
    QDir().mkpath(folder);
    const QImage picture = m_run.Frame()->grab().toImage();
    EXPECT_TRUE(picture.save(folder + u'/' + name)) << name.toStdString();
    return picture;
}

int ColourCount(const QImage& picture)
{
    // Every third pixel in each direction is sampled: 1280 by 800 gives 427 by 267 looks. Colours
    // found only between them are not counted, and an empty picture gives 0.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

void ChooseOption(CDockPropPane& page, int rowId, uint32_t data)
{
    CProperty* row = page.PropList().FindItemByData(uint32_t(rowId));
    ASSERT_NE(row, nullptr) << rowId;
    bool found = false;
    const QString text = row->GetOptionByData(data, &found);
    ASSERT_TRUE(found) << rowId << " has no option " << data;
    row->SetValue(PropVariant::Bstr(text));
    row->SetCurOptionItemData(data);
    row->SetModifiedFlag();
    // Told last, so the page's handler finds the row's text, option data and modified flag already
    // in place.
    page.OnPropertyModified(page.PropList().GetDlgCtrlID(), row);
}

} // namespace road
