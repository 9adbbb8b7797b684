#include "communication/CommSite.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/WaitStopThread.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/ReportLog.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QMenu>
#include <QPixmap>
#include <QThread>
#include <QTimerEvent>

namespace {

constexpr int kImageSize = 16;
constexpr int kStopPicture = 497;
constexpr unsigned kStopBoxStyle = MB_OKCANCEL | MB_ICONWARNING;                 // 49
constexpr unsigned kBusyBoxStyle = MB_ICONWARNING;                              // 48
constexpr unsigned kSaveBoxStyle = MB_SAVECHANGES | MB_ICONWARNING;             // 55
constexpr unsigned kNotSavedBoxStyle = MB_OKCANCEL | MB_ICONERROR;              // 17

// Layout of the default docking: each pane's share of the area it splits.
constexpr double kPageRatio = 0.25;
constexpr double kHelpRatio = 0.3;
constexpr double kListRatio = 0.35;
constexpr double kReportRatio = 0.25;

}  // namespace

QIcon CommTreeImage(int index)
{
    static QList<QIcon> images;
    if (images.isEmpty()) {
        QString folder;
        g_language.GetProgramDirectory(folder);
        QImage strip(folder + QStringLiteral("AcList.bmp"));
        if (!strip.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(strip);
            pixmap.setMask(QBitmap::fromImage(strip.createMaskFromColor(qRgb(0xFF, 0x00, 0xFF), Qt::MaskInColor)));
            for (int x = 0; x + kImageSize <= pixmap.width(); x += kImageSize)
                images.append(QIcon(pixmap.copy(x, 0, kImageSize, kImageSize)));
        }
    }
    return index >= 0 && index < images.size() ? images[index] : QIcon();
}

void SendContextHelp(QWidget* from, unsigned topic)
{
    QWidget* main = from ? from->window() : nullptr;
    if (main == nullptr || main->metaObject()->indexOfMethod("OnContextHelp(uint)") < 0)
        return;
    QMetaObject::invokeMethod(main, "OnContextHelp", Qt::DirectConnection, Q_ARG(unsigned, topic));
}

namespace {

// The presses that ask for a pane's help: left and right buttons, on the pane or its children.
bool IsHelpPress(const QEvent* e)
{
    if (e->type() != QEvent::MouseButtonPress)
        return false;
    const auto button = static_cast<const QMouseEvent*>(e)->button();
    return button == Qt::LeftButton || button == Qt::RightButton;
}

}  // namespace

void ReportText(CDockReportPane* pane, const QString& text, ColorRef color)
{
    const QString line = text + QLatin1Char('\n');
    SendReportLine(pane, &line, color);
}

QString FailureLine(const QString& itemText, int code)
{
    return itemText + QStringLiteral("----") + HarbixGetErrorMessage(code);
}

// ---- site ----

CCommSite::CCommSite() = default;

CCommSite::~CCommSite() = default;

int CCommSite::OnCreate()
{
    m_help.Create(this, LangText(1, 5, 0), kHelpPaneId, 1);
    m_report.Create(this, LangText(1, 3, 0), kReportPaneId, 1);
    Page().Create(this, PageTitle(), kPageId, 1);
    if (Page().OnCreate() < 0)
        return 0;
    ListPane().SetPage(&Page());
    Page().SetListPane(&ListPane());
    if (ListPane().Build(this, ListTitle()) < 0)
        return 0;
    SetReportPane(&m_report);
    SetHelpWebPane(&m_help);
    m_help.EnableToolBar(1);
    if (!LoadLayout())
        DockAllPane();
    OnPanesPlaced();
    QString folder;
    g_language.GetLanguageDirectory(g_language.GetCurrentLanguage(), folder);
    m_help.Navigate(folder + HelpPage(), 4);
    return 1;
}

void CCommSite::DockAllPane()
{
    CDockPane& page = Page();
    page.DockToSite(this, nullptr, kPageRatio, 1, 0, 0);
    m_help.DockToSite(this, page.Area(), kHelpRatio, 1, 0, 0);
    ListPane().DockToSite(this, page.Area(), kListRatio, 1, 1, 0);
    m_report.DockToSite(this, page.Area()->parent, kReportRatio, 0, 0, 1);
}

void CCommSite::ResetLayout()
{
    DetachAllPane();
    DockAllPane();
}

void CCommSite::DisableForOp(int disable)
{
    Page().DisableForOp(disable);
    ListPane().DisableForOp(disable);
}

int CCommSite::OnSwitching()
{
    CPaneWorker& worker = ListPane().Worker();
    if (worker.Exists() && worker.StopValue() != 1) {
        ExMessageBox(LangText(1, 2, 52), kBusyBoxStyle);
        return 0;
    }
    if (worker.Exists())
        WaitStopThreadNoDeadLock(worker.ThreadVariable());
    Page().PropList().EndEditItem(true);
    return Page().OnListNotify(kNotifySelChanging) == 0 ? 1 : 0;
}

// ---- list pane ----

CCommListPane::CCommListPane()
{
    AddCommand(kCmdStop, [this] { OnStop(); });
    AddUpdate(kCmdStop, [this](CCmdUI& ui) { ui.Enable(CanStop() ? 1 : 0); });
    AddCommand(kCmdSelectAll, [this] { m_tree->SelectAll(true); });
    AddCommand(kCmdSelectInvert, [this] { m_tree->SelectInvert(); });
}

CCommListPane::~CCommListPane()
{
    EndWorker();
}

void CCommListPane::EndWorker()
{
    // A worker may be inside a blocking call to this thread: keep serving it until it ends.
    m_slot.endNow();
}

int CCommListPane::Build(CCommSite* site, const QString& title)
{
    m_site = site;
    m_slot.setSiteDisable([this](int disable) { m_site->DisableForOp(disable); });
    m_slot.setCollected([this] { OnWorkerDeleted(); });
    if (!Create(site, title, CCommSite::kListPaneId, 1))
        return -1;
    m_toolBar = new CPaneToolBar(this);
    m_toolBar->SetToolTipSection(ToolTipSection());
    m_toolBar->SetOwner(this);
    m_toolBar->Create(this, QRect(), 1);
    AddToolButtons(*m_toolBar);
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
    // Presses on the tool bar's background reach the pane itself.
    installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    LayoutChildren();
    return 0;
}

bool CCommListPane::eventFilter(QObject* watched, QEvent* e)
{
    if (IsHelpPress(e))
        SendContextHelp(this, HelpTopic());
    return CDockPane::eventFilter(watched, e);
}

void CCommListPane::AddToolButtons(CPaneToolBar& bar)
{
    bar.AddButton(0, kStopPicture, 0, kCmdStop, 0);
}

void CCommListPane::FillMenu(QMenu& menu) const
{
    menu.addAction(QStringLiteral("Select All"))->setData(kCmdSelectAll);
    menu.addAction(QStringLiteral("Invert Select"))->setData(kCmdSelectInvert);
}

QMenu* CCommListPane::CreatePopupMenu()
{
    if (!m_tree->isEnabled() || (!MenuAfterRefusedClick() && m_tree->IsRightClickVetoed()))
        return nullptr;
    auto* menu = new QMenu(this);
    FillMenu(*menu);
    HarbixChangeMenu(menu, MenuSection(), 0, 0);
    AttachPopupMenu(menu);
    return menu;
}

void CCommListPane::LayoutChildren()
{
    const QRect area = contentsRect();
    const int bar = m_toolBar ? std::min(kToolBarHeight, area.height()) : 0;
    if (m_toolBar)
        m_toolBar->setGeometry(area.left(), area.top(), area.width(), bar);
    if (m_tree)
        m_tree->setGeometry(area.left(), area.top() + bar, area.width(), std::max(area.height() - bar, 0));
}

void CCommListPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    LayoutChildren();
}

void CCommListPane::DisableForOp(int disable)
{
    m_tree->setEnabled(disable == 0);
    m_toolBar->DisableForOp(disable ? kCmdStop : 0, disable);
    m_toolBar->RunIdleUpdate();
}

int CCommListPane::OnTreeNotify(CMultiTree*, int code)
{
    return m_page ? m_page->OnListNotify(code) : 0;
}

int CCommListPane::StartWorker(std::function<void()> body)
{
    const int r = m_slot.start(std::move(body));
    if (r < 0)
        ReportText(Report(), LangText(0, 0, 7), kReportFailure);
    m_toolBar->RunIdleUpdate();
    return r;
}

void CCommListPane::OnStop()
{
    const bool stopped = m_slot.askStop([] { return ExMessageBox(LangText(1, 2, 51), kStopBoxStyle) == IDOK; },
                                        WorkerSlot::WhileAsking::HoldAtGate);
    if (stopped) {
        m_toolBar->DisableForOp(0, 1);
        m_toolBar->RunIdleUpdate();
    }
}

// ---- page ----

CCommPage::CCommPage() = default;

CCommPage::~CCommPage() = default;

int CCommPage::InitPropList()
{
    PropList().MarkModifiedProperties(true, true);
    // Presses on the tool bar's background reach the page itself; the grid reports its own.
    installEventFilter(this);
    return 0;
}

bool CCommPage::eventFilter(QObject* watched, QEvent* e)
{
    if (IsHelpPress(e))
        SendContextHelp(this, HelpTopic());
    return CDockPropPane::eventFilter(watched, e);
}

void CCommPage::OnContextHelp(uint32_t propId)
{
    SendContextHelp(this, RowHelpTopic(propId));
}

int CCommPage::OnListNotify(int code)
{
    if (code == kNotifySelChanged) {
        ChangeItem(&m_listPane->Tree());
        return 0;
    }
    if (code == kNotifySelChanging)
        return AskSaveOrDiscard();
    return 0;
}

int CCommPage::AskSaveOrDiscard()
{
    if (!IsModified())
        return 0;
    int refuse = 0;
    const int answer = ExMessageBox(LangText(1, 2, 20), kSaveBoxStyle);
    bool discard = answer == IDNO;
    if (answer == IDYES) {
        OnSave();
        WaitStopThreadNoDeadLock(m_listPane->Worker().ThreadVariable());
        if (IsModified()) {
            discard = ExMessageBox(LangText(1, 2, 21), kNotSavedBoxStyle) != IDCANCEL;
            refuse = discard ? 0 : 1;
        }
    } else if (answer != IDNO) {
        refuse = 1;
    }
    if (discard) {
        PropList().CommitModifiedValues(false);
        ClearModify();
    }
    m_listPane->Tree().setFocus();
    return refuse;
}

void CCommPage::CommitSaved()
{
    PropList().CommitModifiedValues(true);
    ClearModify();
}

void CCommPage::ReportLine(const QString& text, ColorRef color) const
{
    ReportText(m_listPane->Report(), text, color);
}

void CCommPage::LoadRow(CProperty* row, const PropVariant* value, bool mixed, bool show, bool enable)
{
    row->SetMultiValue(mixed);
    if (value != nullptr)
        row->SetOriginalValue(*value);
    row->ResetOriginalValue();
    row->Show(show, false);
    row->Enable(enable);
}
