/*
 * Runs a pane that lists items in a tree, together with the page that edits the selected ones.
 * BuildShell makes the bar and the tree, and StartWorker puts longer work on the pane's worker
 * slot, whose callbacks disable the site and announce the end. A selection change travels from the
 * tree through OnTreeNotify to the page's OnListNotify, whose non-zero answer to the asking code
 * refuses it. The page waits for its save on the same slot, so SetPageShell and SetListShell must
 * link the two.
 */
#include "ui/panes/ListPaneShell.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSite.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/skin/FrameworkBitmaps.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {

constexpr unsigned kStopBoxStyle = MB_OKCANCEL | MB_ICONWARNING;                 // 49
constexpr unsigned kSaveBoxStyle = MB_SAVECHANGES | MB_ICONWARNING;             // 55
constexpr unsigned kNotSavedBoxStyle = MB_OKCANCEL | MB_ICONERROR;              // 17

PageAnswer AnswerOf(int id)
{
    switch (id) {
    case IDYES:
        return PageAnswer::Yes;
    case IDNO:
        return PageAnswer::No;
    case IDOK:
        return PageAnswer::Ok;
    // IDCANCEL and the ids not listed end here, so an unexpected id is not taken for consent.
    default:
        return PageAnswer::Cancel;
    }
}

}  // namespace

QIcon PaneImage(int index)
{
    static QList<QIcon> images;
    // The strip is cut once and shared by later calls; if it yields no images, the next call tries
    // the file again. The folder text must end in a separator, since the file name is joined
    // straight to it.
    if (images.isEmpty()) {
        QString folder;
        g_language.GetProgramDirectory(folder);
        images = StripImages(QImage(folder + QStringLiteral("AcList.bmp")));
    }
    return index >= 0 && index < images.size() ? images[index] : QIcon();
}

void ReportText(CDockReportPane* pane, const QString& text, ColorRef color)
{
    // The send gets the address of this local text, so it must be done with it before it returns.
    const QString line = text + QLatin1Char('\n');
    SendReportLine(pane, &line, color);
}

QString FailureLine(const QString& itemText, int code)
{
    return itemText + QStringLiteral("----") + HarbixGetErrorMessage(code);
}

// ---- list pane ----

CListPaneShell::CListPaneShell(unsigned stopCommand) : m_stopCommand(stopCommand)
{
    AddCommand(m_stopCommand, [this] { OnStop(); });
    AddUpdate(m_stopCommand, [this](CCmdUI& ui) { ui.Enable(CanStop() ? 1 : 0); });
    AddCommand(kCmdSelectAll, [this] { m_tree->SelectAll(true); });
    AddCommand(kCmdSelectInvert, [this] { m_tree->SelectInvert(); });
    m_slot.setSiteDisable([this](int disable) { DisableHomeForOp(disable); });
    // A width fit that came due during the work was put off because the slot was busy, so the end
    // of the worker tries it again.
    m_slot.setCollected([this] {
        OnWorkerDeleted();
        WidenToItemsWhenDue();
    });
}

CListPaneShell::~CListPaneShell()
{
    EndWorker();
}

void CListPaneShell::EndWorker()
{
    // A worker may be inside a blocking call to this thread: keep serving it until it ends.
    m_slot.endNow();
}

int CListPaneShell::BuildShell()
{
    if (m_tree)
        return 0;
    m_bar = MakeToolBar();
    // m_tree is still null here, so IsBuilt stays false and a later call can try again.
    if (!m_bar)
        return -1;
    m_tree = new CMultiTree(this, 0);
    m_tree->SetOwner(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setFont(UiFont());
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = CreatePopupMenu()) {
            menu->exec(m_tree->viewport()->mapToGlobal(at));
            delete menu;
        }
    });
    m_tree->show();
    LayoutChildren();
    return 0;
}

CPaneBarBase* CListPaneShell::MakeToolBar()
{
    auto* bar = new CPaneToolBar(this);
    bar->SetToolTipSection(ToolTipSection());
    bar->SetOwner(this);
    // The empty rectangle is provisional: LayoutChildren places the bar.
    bar->Create(this, QRect(), 1);
    AddToolButtons(*bar);
    return bar;
}

void CListPaneShell::AddToolButtons(CPaneToolBar& bar)
{
    bar.AddButton(0, kStopPicture, 0, m_stopCommand, 0);
}

int CListPaneShell::ToolBarHeight(int)
{
    return kToolBarHeight;
}

int CListPaneShell::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e) ? int(HelpTopic()) : kNoHelpTopic;
}

void CListPaneShell::FillMenu(QMenu& menu) const
{
    // The data holds the command id that the constructor registered, so the action does not depend
    // on its text.
    menu.addAction(QStringLiteral("Select All"))->setData(kCmdSelectAll);
    menu.addAction(QStringLiteral("Invert Select"))->setData(kCmdSelectInvert);
}

QMenu* CListPaneShell::CreatePopupMenu()
{
    if (!m_tree || !m_tree->isEnabled() || (m_tree->IsRightClickVetoed() && RefusedRightClickHidesMenu()))
        return nullptr;
    auto* menu = new QMenu(this);
    FillMenu(*menu);
    HarbixChangeMenu(menu, MenuSection(), 0, 0);
    AttachPopupMenu(menu);
    return menu;
}

void CListPaneShell::LayoutChildren()
{
    const QRect area = contentsRect();
    const int bar = m_bar ? std::min(ToolBarHeight(area.width()), area.height()) : 0;
    if (m_bar)
        m_bar->setGeometry(area.left(), area.top(), area.width(), bar);
    // At 200 pixels high the bar takes 25 and the tree 175. At 10 the bar takes all 10 and the
    // tree keeps its old place, as nothing is left for it.
    if (m_tree && area.width() > 0 && area.height() > bar)
        m_tree->setGeometry(area.left(), area.top() + bar, area.width(), area.height() - bar);
}

void CListPaneShell::FitWidthToItems()
{
    m_fitDue = true;
    // Once the layout has reached the windows (the listing may have ended already).
    QTimer::singleShot(0, this, [this] { WidenToItemsWhenDue(); });
}

void CListPaneShell::WidenToItemsWhenDue()
{
    // A hidden pane's tree has not been laid out at its size yet: its showing asks again.
    if (!m_fitDue || !m_tree || !isVisible() || m_slot.busy())
        return;
    // Cleared before the checks below: a pane without a site or in list form uses up its request
    // without widening.
    m_fitDue = false;
    CDockSite* site = Site();
    if (!site || m_tree->IsListForm())
        return;
    // A widest item of 260 in a viewport of 200 asks for 60 more. A negative result means there is
    // room to spare, and the pane is not narrowed.
    const int extra = TreeItemsWidth(m_tree) - m_tree->viewport()->width();
    if (extra > 0)
        site->WidenGroupAcross(this, extra, kFitMostShare);
}

void CListPaneShell::showEvent(QShowEvent* e)
{
    CDockPane::showEvent(e);
    if (m_fitDue)
        QTimer::singleShot(0, this, [this] { WidenToItemsWhenDue(); });
}

void CListPaneShell::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    LayoutChildren();
}

void CListPaneShell::DisableForOp(int disable)
{
    if (!m_tree)
        return;
    m_tree->setEnabled(disable == 0);
    // While disabled, the bar is told which command stays usable; on release there is no exception
    // to name, hence 0.
    m_bar->DisableForOp(disable ? m_stopCommand : 0, disable);
    m_bar->RunIdleUpdate();
}

int CListPaneShell::OnTreeNotify(CMultiTree*, int code)
{
    // Without a page nobody can object, and 0 lets the change go on.
    return m_pageShell ? m_pageShell->OnListNotify(code) : 0;
}

CDockReportPane* CListPaneShell::Report() const
{
    CDockSiteBase* site = HomeSite();
    return site ? site->ReportPane() : nullptr;
}

int CListPaneShell::StartWorker(std::function<void()> body)
{
    const int r = m_slot.start(std::move(body));
    if (r < 0)
        ReportText(Report(), LangText(0, 0, 7), kReportFailure);
    // Done on success and failure alike, so that the Stop button follows CanStop at once.
    if (m_bar)
        m_bar->RunIdleUpdate();
    return r;
}

void CListPaneShell::OnStop()
{
    const bool stopped =
        m_slot.askStop([] { return ExMessageBox(LangText(1, 2, 51), kStopBoxStyle) == IDOK; });
    if (stopped && m_bar) {
        // Exempts no command this time, so Stop itself is locked too and cannot be pressed again
        // while the worker winds down.
        m_bar->DisableForOp(0, 1);
        m_bar->RunIdleUpdate();
    }
}

// ---- page ----

CListPageShell::CListPageShell() = default;

CListPageShell::~CListPageShell() = default;

int CListPageShell::InitPropList()
{
    PropList().MarkModifiedProperties(true, true);
    return 0;
}

int CListPageShell::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    return PageHelpTopic(target, e, HelpTopic());
}

void CListPageShell::OnContextHelp(uint32_t propId)
{
    SendContextHelp(this, RowHelpTopic(propId));
}

int CListPageShell::OnListNotify(int code)
{
    if (code == kNotifySelChanged) {
        OnSelChanged();
        return 0;
    }
    if (code == kNotifySelChanging)
        return OnSelChanging();
    return 0;
}

unsigned CListPageShell::QuestionStyle(unsigned question) const
{
    return question == kSaveQuestion ? kSaveBoxStyle : kNotSavedBoxStyle;
}

PageAnswer CListPageShell::Ask(unsigned question)
{
    return AnswerOf(ExMessageBox(LangText(1, 2, question), QuestionStyle(question)));
}

void CListPageShell::SaveAndWait()
{
    // The save runs on the list pane's worker; waiting for it lets the hand-shake see how it ended
    // before the selection moves.
    OnSave();
    if (m_listShell)
        m_listShell->Slot().waitForEnd();
}

void CListPageShell::DiscardEdits()
{
    PropList().ResetOriginalValues(false);
    ClearModify();
}

bool CListPageShell::EndEdit()
{
    return PropList().EndEditForCommand();
}

void CListPageShell::FocusTree()
{
    if (m_listShell && m_listShell->IsBuilt())
        m_listShell->Tree().setFocus();
}

void CListPageShell::CommitSaved()
{
    // The counterpart of DiscardEdits: the edited values become the originals instead of being
    // dropped.
    PropList().CommitModifiedValues(true);
    ClearModify();
}

void CListPageShell::ReportLine(const QString& text, ColorRef color) const
{
    ReportText(m_listShell ? m_listShell->Report() : nullptr, text, color);
}

void CListPageShell::LoadRow(CProperty* row, const PropVariant* value, bool mixed, bool show, bool enable)
{
    row->SetMultiValue(mixed);
    // Null keeps the original value the row already had; the reset below still drops a pending
    // edit.
    if (value != nullptr)
        row->SetOriginalValue(*value);
    row->ResetOriginalValue();
    row->Show(show, false);
    row->Enable(enable);
}

#include "moc_ListPaneShell.cpp"
