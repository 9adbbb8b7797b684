#include "tests/system/RoadDriver.h"

#include "core/User.h"
#include "ui/ExMessageBox.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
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

bool CopyFolder(const QString& from, const QString& to, bool top)
{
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

ProgramCopy::ProgramCopy() : m_previous(ProgramFolder())
{
    m_valid = m_dir.isValid() && CopyFolder(TestProgramDir(), m_dir.path(), true);
    SetProgramFolder(m_dir.path());
}

ProgramCopy::~ProgramCopy()
{
    SetProgramFolder(m_previous);
}

ModalAnswers::ModalAnswers()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(10);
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

bool ChooseFile(QWidget* modal, const QString& path)
{
    auto* files = qobject_cast<QFileDialog*>(modal);
    if (!files)
        return false;
    const QFileInfo info(path);
    files->setDirectory(info.absolutePath());
    // selectFile() leaves the name field alone while it has the focus: type the name, as an operator does.
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(info.fileName());
    else
        files->selectFile(info.fileName());
    static_cast<QDialog*>(files)->accept();
    return !files->isVisible();
}

void ModalAnswers::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        m_current = nullptr;
        return;
    }
    if (modal == m_current)
        return;
    // Message boxes go by the framework's class; other windows by their own.
    const QString name = dynamic_cast<CExMessageBox*>(modal) ? QStringLiteral("CExMessageBox")
                                                             : QString::fromLatin1(modal->metaObject()->className());
    const auto it = m_answers.find(name);
    if (it == m_answers.end()) {
        m_current = modal;
        QStringList texts{name, modal->windowTitle()};
        for (QLabel* label : modal->findChildren<QLabel*>())
            texts << label->text();
        unexpected << texts.join(u' ');
        modal->close();
        return;
    }
    // The answer is asked again at the next tick until it says the window is done with.
    Answer answer = it->second;
    if (answer(modal)) {
        m_current = modal;
        // The window may already be gone; its answer is used up either way.
        const auto again = m_answers.find(name);
        if (again != m_answers.end())
            m_answers.erase(again);
    }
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
    return Command(List(), id) && WaitIdle();
}

bool Operator::WaitIdle() const
{
    return WaitUntil([this] {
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
    CProperty* row = Row(rowId);
    ASSERT_NE(row, nullptr) << rowId;
    bool found = false;
    const QString text = row->GetOptionByData(data, &found);
    ASSERT_TRUE(found) << rowId << " has no option " << data;
    row->SetValue(PropVariant::Bstr(text));
    row->SetCurOptionItemData(data);
    row->SetModifiedFlag();
    Page()->OnPropertyModified(Page()->PropList().GetDlgCtrlID(), row);
}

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
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

} // namespace road
