/*
 * Lets the operator describe a repeating pattern in a small property grid and pick one day rule
 * from a tree that a worker fills. Grid edits go into m_type and, once the pattern has positions,
 * on to the calendar page; the rule picked in the tree is kept in m_rule. With the employee pane
 * as peer, rule loading uses that pane's stop flag and busy state, so the peers should be set
 * before a load starts. The grid rows exist only after Build, which LoadRules calls itself.
 */
#include "attendance/ui/shift/AtDockTeamRegularPaneDay.h"

#include "attendance/engine/AtServer.h"
#include "attendance/ui/AtRecordTree.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/CountRules.h"
#include "attendance/ui/SystemAttendance.h"
#include "attendance/ui/shift/AtDockTeamRegularPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/propgrid/PropKinds.h"

#include <QMouseEvent>
#include <QPainter>

using namespace shift_plan;

namespace {

// The list shell's own Stop is not used: Stop (8) sets the employee pane's flag.
constexpr unsigned kUnusedStop = 0xFFFEu;
constexpr int kDayReloadPicture = 451;
constexpr int kDayRootImage = 0;
constexpr int kRuleImage = 28;
constexpr unsigned kDayDateFlags = 7;
constexpr int kDayLabelWidth = 100;
constexpr int kGridFrame = 4;
// Limits both the spin control and the clamp in OnPropertyModified, so that the two agree.
constexpr int kLengthMax = 365;
constexpr int kNameLimit = 30;
// The rule list's lines (1, 0xD0010001, n) and the bands' captions (1, 0xD0010003, n).
constexpr unsigned kRulesLoaded = 221;
constexpr unsigned kRulesLoading = 222;
constexpr unsigned kRulesFailed = 223;
constexpr unsigned kPatternBand = 33;
constexpr unsigned kRulesBand = 34;

QString DayPaneText(unsigned id)
{
    return LangText(1, kTexts, id);
}

} // namespace

// The pattern has values before the grid exists, and Build fills the date and length rows from
// them. Reload stays enabled at all times because Reload itself returns while a load is running.
CAtDockTeamRegularPaneDay::CAtDockTeamRegularPaneDay() : CAtBandedPane(kUnusedStop), m_type(DefaultPattern(AtToday()))
{
    AddCommand(kCmdReload, [this] { Reload(); });
    AddUpdate(kCmdReload, [](CCmdUI& ui) { ui.Enable(1); });
    AddCommand(kCmdStopRules, [this] { OnStopRules(); });
    AddUpdate(kCmdStopRules, [this](CCmdUI& ui) { ui.Enable(CanStop() ? 1 : 0); });
}

CAtDockTeamRegularPaneDay::~CAtDockTeamRegularPaneDay()
{
    // The worker's lambda captures this and adds to m_rules, so it must have ended before the
    // members are destroyed.
    EndWorker();
}

void CAtDockTeamRegularPaneDay::SetPeer(IAcSitePane* peer)
{
    // Both peers come through this one call, in either order, and either may be absent; the other
    // methods therefore test the pointers before use.
    if (auto* page = dynamic_cast<CAtDockTeamRegularPropCal*>(peer))
        m_page = page;
    else if (auto* employees = dynamic_cast<CAtDockTeamRegularPane*>(peer))
        m_employees = employees;
}

void CAtDockTeamRegularPaneDay::Build()
{
    // StartFirstLoad and LoadRules both call Build, so a repeated call must not add the rows
    // twice.
    if (IsBuilt())
        return;
    BuildBanded(kGridId, kDayLabelWidth);

    auto* unit = new CProperty(DayPaneText(kUnitRow), PropVariant::Bstr(DayPaneText(kUnitDays)), QString(), kUnit, QString(), QString(),
                               QString(), QStringLiteral("\"'"));
    unit->AddOption(DayPaneText(kUnitMonths), 0);
    unit->AddOption(DayPaneText(kUnitDays), 1);
    // The item data, not the list position, carries the meaning: 1 is days and 0 is months, the
    // same values as m_type.DayCycle.
    unit->SetCurOptionItemData(1);
    unit->AllowEdit(false);
    unit->SetSortList(false);
    auto* start = new CPropDateTime(DayPaneText(kStartRow), m_type.Start, QString(), kStart, kDayDateFlags);
    auto* end = new CPropDateTime(DayPaneText(kEndRow), m_type.End, QString(), kEnd, kDayDateFlags);
    auto* length = new CProperty(DayPaneText(kLengthRow), PropVariant::I4(m_type.CycleLength), QString(), kLength);
    length->EnableSpinControl(true, 1, kLengthMax);
    auto* name = new CProperty(DayPaneText(kNameRow), PropVariant::Bstr(DayPaneText(kPlanCaption)), QString(), kName, QString(), QString(),
                               QString(), QStringLiteral("\"'"));
    name->SetLimitText(kNameLimit);
    // The rows start disabled, and ShowMode enables all but the name row in pattern mode. The name
    // row only shows a caption for the mode.
    for (CProperty* row : {unit, static_cast<CProperty*>(start), static_cast<CProperty*>(end), length, name}) {
        m_grid->AddProperty(row);
        row->Enable(false);
    }
    m_grid->show();
    Tree().setIconSize(QSize(16, 16));
    // The tree stays disabled until DisableForOp is called with 0.
    Tree().setEnabled(false);
    PlaceControls();
}

void CAtDockTeamRegularPaneDay::AddToolButtons(CPaneToolBar& bar)
{
    bar.AddButton(0, kDayReloadPicture, 0, kCmdReload, 0);
    bar.AddSeparator(0);
    bar.AddButton(1, kStopPicture, 0, kCmdStopRules, 0);
}

CProperty* CAtDockTeamRegularPaneDay::RowOf(Row row) const
{
    // Finds a row by its data, so the order in the grid does not matter. Before Build there is no
    // grid and the result is null.
    return m_grid ? m_grid->FindItemByData(row) : nullptr;
}

void CAtDockTeamRegularPaneDay::ShowMode(Mode mode)
{
    if (!m_grid)
        return;
    RowOf(kName)->SetValue(PropVariant::Bstr(DayPaneText(mode == Mode::Pattern ? kPatternCaption : kPlanCaption)));
    for (Row row : {kUnit, kStart, kEnd, kLength})
        RowOf(row)->Enable(mode == Mode::Pattern);
    // Takes the unit from the row again on entering pattern mode, so m_type agrees with what the
    // grid shows even if the row was never edited.
    if (mode == Mode::Pattern)
        m_type.DayCycle = RowOf(kUnit)->GetCurOptionItemData() == 1 ? 1 : 0;
    m_grid->update();
}

// The row count must follow the number of rows that Build adds, or the grid is cut off or leaves a
// gap.
int CAtDockTeamRegularPaneDay::GridHeight() const
{
    // Five rows and the grid's frame.
    return 5 * RowHeight() + kGridFrame;
}

QString CAtDockTeamRegularPaneDay::GridBandText() const
{
    return LangText(1, kBandTexts, kPatternBand);
}

QString CAtDockTeamRegularPaneDay::TreeBandText() const
{
    return LangText(1, kBandTexts, kRulesBand);
}

int CAtDockTeamRegularPaneDay::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    // The rule tree has its own topic; the grid's rows send theirs after the pane's.
    const int topic = CAtBandedPane::ContextHelpTopic(target, e);
    // When the base finds no topic, that result is passed on even over the tree; the tree's own
    // topic replaces only a real one.
    return topic != kNoHelpTopic && IsWithin(&target, TreeWidget()) ? int(kTreeHelpTopic) : topic;
}

void CAtDockTeamRegularPaneDay::OnContextHelp(uint32_t data)
{
    // Row data 1 to 6 selects the topic that many places after the pane's: 3 gives kHelpTopic + 3,
    // while 0 or 7 gives kHelpTopic itself.
    SendContextHelp(this, data >= 1 && data <= 6 ? kHelpTopic + data : kHelpTopic);
}

void CAtDockTeamRegularPaneDay::DisableForOp(int op)
{
    if (!IsBuilt())
        return;
    // Operation 0 means that nothing is running and makes the tree and grid usable again. Only
    // rule loading passes the Stop command to the bar.
    Tree().setEnabled(op == 0);
    m_grid->setEnabled(op == 0);
    Bar().DisableForOp(op == kLoadingRules ? kCmdStopRules : 0, op != 0 ? 1 : 0);
    Bar().RunIdleUpdate();
}

int CAtDockTeamRegularPaneDay::OnPropertyModified(int, CProperty* row)
{
    if (!row)
        return 0;
    switch (row->GetData()) {
    case kUnit:
        m_type.DayCycle = row->GetCurOptionItemData() == 1 ? 1 : 0;
        // A pattern counted in months has a cycle length of 1, set in the row as well so that both
        // agree. Going back to days leaves it at 1.
        if (!m_type.DayCycle) {
            m_type.CycleLength = 1;
            RowOf(kLength)->SetValue(PropVariant::I4(1));
        }
        break;
    case kStart:
    case kEnd: {
        auto* start = static_cast<CPropDateTime*>(RowOf(kStart));
        auto* end = static_cast<CPropDateTime*>(RowOf(kEnd));
        const count_pane::DateRange entered{start->GetDate().date(), end->GetDate().date()};
        // KeepOrdered is told which date was edited and may return a different pair. The rows are
        // rewritten only in that case, and m_type takes the kept pair rather than the entered one.
        const count_pane::DateRange kept = count_pane::KeepOrdered(
            entered, row->GetData() == kStart ? count_pane::kStartDateRow : count_pane::kEndDateRow);
        if (kept != entered) {
            start->SetDate(QDateTime(kept.start, QTime(0, 0)));
            end->SetDate(QDateTime(kept.end, QTime(0, 0)));
        }
        m_type.Start = QDateTime(kept.start, QTime(0, 0));
        m_type.End = QDateTime(kept.end, QTime(0, 0));
        break;
    }
    case kLength:
        // The stored length stays within the range whatever is typed: 0 becomes 1 and 400 becomes
        // 365.
        m_type.CycleLength = std::clamp(int(row->GetValue().ToInt64()), 1, kLengthMax);
        break;
    default:
        return 0;
    }
    m_grid->update();
    // A pattern without an end position or without any positions is kept in m_type but not passed
    // to the page.
    if (EndPosition(m_type) > 0 && PositionCount(m_type) > 0 && m_page)
        m_page->OnPatternChanged();
    return 0;
}

// ---- the rule list ----

std::atomic<int>* CAtDockTeamRegularPaneDay::SharedStop()
{
    // Must choose the same owner as StopValue: otherwise Stop would set one flag while CanStop
    // reads another.
    return m_employees ? m_employees->Slot().stopFlag() : Slot().stopFlag();
}

int CAtDockTeamRegularPaneDay::StopValue() const
{
    return m_employees ? m_employees->StopValue() : Slot().worker().StopValue();
}

void CAtDockTeamRegularPaneDay::SetStop(int value)
{
    SharedStop()->store(value);
}

// Stop is offered only for a reload in progress, not for the first load, and not again once a stop
// has been asked for.
bool CAtDockTeamRegularPaneDay::CanStop() const
{
    return Slot().busy() && !Slot().firstLoad() && StopValue() == 0;
}

void CAtDockTeamRegularPaneDay::StartFirstLoad()
{
    Build();
    LoadRules();
}

void CAtDockTeamRegularPaneDay::Reload()
{
    if (Slot().busy())
        return;
    // Asked before the busy state is set, so a refusal leaves nothing marked as loading. During
    // the site's first loads the busy state keeps its value.
    if (m_page && m_page->AskLeave() != 0)
        return;
    if (m_employees && m_employees->BusyState() != kFirstLoads)
        m_employees->SetBusyState(kLoadingRules);
    LoadRules();
}

void CAtDockTeamRegularPaneDay::LoadRules()
{
    Build();
    if (Slot().busy())
        return;
    // The tree is emptied and given its root before the worker starts, since the worker's batches
    // are added through m_rules.
    QTreeWidgetItem* root = m_rules.Reset(Tree(), DayPaneText(kRuleRoot), GetAtImage(kDayRootImage));
    CDockReportPane* report = Report();
    SendReportLine(report, nullptr, kReportNormal);
    std::atomic<int>* stop = SharedStop();
    // Cleared before the worker starts; a stop left over from an earlier run would otherwise still
    // be set for this one.
    stop->store(0);
    // The stop flag and the report pane are looked up beforehand and captured by value, so the
    // worker does not go through the peer pointers for them.
    const int started = StartWorker([this, stop, report] {
        ReportText(report, LangText(1, kRuleTexts, kRulesLoading), kReportNormal);
        record_frame::RowSink<CDayRegular> rows(this, [this](std::vector<CDayRegular>&& batch) {
            m_rules.Add(std::move(batch), [](const CDayRegular& rule) { return rule.RegularName; },
                        GetAtImage(kRuleImage));
        });
        const int result = ListIntoTree(rows, [stop](auto callback, void* context) {
            return CAtServer(stop).DayRegularList(callback, context);
        });
        for (const count_pane::ReportLine& line :
             ListEndLines(result, LangText(1, kRuleTexts, kRulesLoaded), LangText(1, kRuleTexts, kRulesFailed)))
            ReportText(report, line.text, ColorRef{line.colour});
    });
    if (started == 0)
        Tree().SetItemState(root, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED, false);
    // The reset removed the item this rule came from, so no rule counts as picked until the next
    // selection.
    m_rule = CurrentRule{};
}

const CDayRegular* CAtDockTeamRegularPaneDay::RuleOf(QTreeWidgetItem* item) const
{
    return m_rules.Of(item);
}

int CAtDockTeamRegularPaneDay::OnTreeNotify(CMultiTree*, int code)
{
    if (code != CMultiTree::kSelChanged)
        return 0;
    // One rule at a time is picked: a click that selects more keeps the item clicked alone.
    QTreeWidgetItem* focused = Tree().GetFocusedItem();
    // With several items selected and the focused one among them, the selection is cut down to
    // that item and m_rule is left as it was in this pass.
    if (Tree().GetSelectedCount() > 1 && focused && Tree().IsSelected(focused)) {
        Tree().SelectOneItem(focused);
        return 0;
    }
    const CDayRegular* rule = nullptr;
    if (QTreeWidgetItem* selected = Tree().GetFirstSelectedItem(); selected && Tree().GetSelectedCount() == 1)
        rule = RuleOf(selected);
    // Name and id are copied, so m_rule does not depend on the list's record. No selection, or an
    // item without a rule, gives an empty one.
    m_rule = rule ? CurrentRule{rule->RegularName, rule->RegularID} : CurrentRule{};
    return 0;
}

void CAtDockTeamRegularPaneDay::OnStopRules()
{
    // The confirmed stop goes to the shared flag, the one the loading worker was given. The bar is
    // updated at once because CanStop turns false when that flag is set.
    Slot().askStop([] { return ExMessageBox(LangText(1, 2, 51), MB_OKCANCEL | MB_ICONWARNING) == IDOK; },
                   SharedStop());
    Bar().RunIdleUpdate();
}

#include "moc_AtDockTeamRegularPaneDay.cpp"
