/*
 * Shows the single global attendance rule as rows of a property grid and saves the edited ones on
 * the page's worker. The rule is loaded into m_model, the rows are built once from a table with
 * the model's values, and each edit goes back into the model, which answers which other rows moved
 * and which are shown and enabled. Saving reads the stored rule again and lays only the marked
 * properties over it. Property ids serve both as row data and as bit numbers of the 32-bit
 * modified mask.
 */
#include "attendance/ui/rules/AtDockGRegularProp.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"

using namespace global_rule;
using namespace record_frame;

namespace {

constexpr unsigned kGlobalSavedText = 51;
constexpr unsigned kGlobalFailedText = 52;
constexpr unsigned kLogSaved = 101;
constexpr int kUnusedId = 11;

QString GlobalRuleText(unsigned id) { return LangText(1, CAtDockGRegularProp::kSection, id); }

enum class GlobalRowKind { Number, List, Rate };

struct RowDef {
    int id;            // -1: a group
    unsigned label;
    GlobalRowKind kind;
    int min, max;      // spin range of a number
};

// The rows in display order; a group row starts each group.
const RowDef kRows[] = {
    {-1, 60, GlobalRowKind::List, 0, 0},
    {kMode, 61, GlobalRowKind::List, 0, 0},
    {kOTLimit, 84, GlobalRowKind::Number, 5, 1440},
    {-1, 62, GlobalRowKind::List, 0, 0},
    {kFault1, 63, GlobalRowKind::Number, 0, 1440},
    {kFault2, 64, GlobalRowKind::Number, 0, 1440},
    {kFault3, 65, GlobalRowKind::Number, 0, 1440},
    {kAbsentMode, 66, GlobalRowKind::List, 0, 0},
    {kAbsentMode2, 85, GlobalRowKind::List, 0, 0},
    {kDefaultTimes, 86, GlobalRowKind::Number, 0, 1440},
    {-1, 67, GlobalRowKind::List, 0, 0},
    {kShiftDayFlag, 68, GlobalRowKind::List, 0, 0},
    {kShiftDayRate, 69, GlobalRowKind::Rate, 0, 0},
    {kRestDayFlag, 70, GlobalRowKind::List, 0, 0},
    {kRestDayRate, 71, GlobalRowKind::Rate, 0, 0},
    {kHolidayFlag, 72, GlobalRowKind::List, 0, 0},
    {kHolidayRate, 73, GlobalRowKind::Rate, 0, 0},
};

// An id without a row counts as a number, so callers always get a usable kind.
GlobalRowKind GlobalRowKindOf(int id)
{
    for (const RowDef& def : kRows)
        if (def.id == id)
            return def.kind;
    return GlobalRowKind::Number;
}

} // namespace

CAtDockGRegularProp::CAtDockGRegularProp() : SettingsPageBase(kPageTopic) {}

CProperty* CAtDockGRegularProp::Row(int id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

// Property 0 has topic 132 and the others follow by id, so id 3 gives 135. Group rows, whose ids
// start at 0x100, and the gap at kUnusedId fall back to the page's own topic.
unsigned CAtDockGRegularProp::RowHelpTopic(uint32_t id) const
{
    return id <= uint32_t(kLastProp) && id != uint32_t(kUnusedId) ? 132 + id : kPageTopic;
}

int CAtDockGRegularProp::InitPropList()
{
    CGlobalRegular rule;
    GetGlobalRegular(rule);
    m_model.Load(rule);
    PropList().MarkModifiedProperties(true, true);
    return 0;
}

void CAtDockGRegularProp::OnPaneCreated()
{
    SettingsPageBase::OnPaneCreated();
    // Building only while m_rows is empty keeps a second call from adding every row twice; without
    // a property list there is nothing to build into.
    if (m_rows.empty() && m_propList)
        BuildRows();
}

void CAtDockGRegularProp::BuildRows()
{
    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    const CGlobalRegular& rule = m_model.Rule();
    CProperty* group = nullptr;
    for (const RowDef& def : kRows) {
        if (def.id < 0) {
            // The offset keeps group ids clear of the property ids: label 60 becomes 0x13C.
            // OnPropertyModified then finds no entry in m_rows for a group.
            group = new CProperty(GlobalRuleText(def.label), uint32_t(0x100 + def.label), false);
            grid.AddProperty(group, false, false);
            continue;
        }
        const int value = ValueOf(rule, def.id);
        CProperty* row = nullptr;
        switch (def.kind) {
        case GlobalRowKind::Number:
            row = new CProperty(GlobalRuleText(def.label), PropVariant::Int(value), QString(), uint32_t(def.id));
            row->EnableSpinControl(true, def.min, def.max);
            break;
        case GlobalRowKind::Rate:
            // A rate is typed as digits into a mask with a fixed point, so the row holds text and
            // RowValue has to convert it back with RateFromDigits.
            row = new CPropDPointD(GlobalRuleText(def.label), PropVariant::Bstr(RateDigits(value)), QString(), uint32_t(def.id),
                                   QStringLiteral("d d"), QStringLiteral("_._"), QStringLiteral("0123456789 "),
                                   QString());
            break;
        case GlobalRowKind::List:
            row = new CProperty(GlobalRuleText(def.label), PropVariant::Bstr(QString()), QString(), uint32_t(def.id));
            if (def.id == kMode)
                AddOptions(row, {{GlobalRuleText(80), 0}, {GlobalRuleText(81), 1}});
            else if (def.id == kAbsentMode || def.id == kAbsentMode2)
                AddOptions(row, {{GlobalRuleText(82), 0}, {GlobalRuleText(83), 1}});
            else
                AddOptions(row, {{LangText(0, 0, 4), 0}, {LangText(0, 0, 5), 1}});
            ShowOption(row, uint32_t(value));
            // The row was created with an empty text and got its option afterwards; without a new
            // original value the loaded option would look like an edit.
            row->SetOriginalValue(row->GetValue());
            break;
        }
        group->AddSubItem(row);
        m_rows[def.id] = row;
    }
    ApplyStates();
    grid.setUpdatesEnabled(true);
}

void CAtDockGRegularProp::ApplyStates()
{
    // Every row exists all the time and is only hidden or disabled, so a row that comes back still
    // has its value.
    for (const auto& [id, row] : m_rows) {
        row->Show(m_model.Shown(id), false);
        row->Enable(m_model.Enabled(id));
    }
    PropList().AdjustLayout();
    PropList().viewport()->update();
}

// Reads the option's data for a list, not its text, which depends on the language. The id must
// have a row, since the pointer is used unchecked.
int CAtDockGRegularProp::RowValue(int id) const
{
    const CProperty* row = Row(id);
    switch (GlobalRowKindOf(id)) {
    case GlobalRowKind::List: return int(row->GetCurOptionItemData());
    case GlobalRowKind::Rate: return RateFromDigits(row->GetValue().ToString());
    case GlobalRowKind::Number: break;
    }
    return row->GetValue().ToString().toInt();
}

int CAtDockGRegularProp::OnPropertyModified(int, CProperty* row)
{
    const int id = int(row->GetData());
    // Comparing the pointer as well as the id keeps group rows away from the model.
    if (Row(id) == row) {
        // The model may move other properties along with the edited one. They are shown through
        // ShowOption, so they have to be list rows, and they are flagged by hand so that the mask
        // below includes them.
        for (int moved : m_model.Edit(id, RowValue(id))) {
            CProperty* flag = Row(moved);
            ShowOption(flag, uint32_t(ValueOf(m_model.Rule(), moved)));
            flag->SetModifiedFlag();
        }
        ApplyStates();
    }
    // The mask is built anew from all rows instead of adding one bit, so it follows the rows'
    // present marks. Rows 0 and 2 modified give 0b101, which is 5, before the model trims it.
    uint32_t marks = 0;
    for (const auto& [rowId, r] : m_rows)
        if (r->IsModified())
            marks |= uint32_t(1) << rowId;
    m_modifiedMask = m_model.TrimMask(marks);
    UpdateCommandUI();
    return 0;
}

void CAtDockGRegularProp::OnSave()
{
    if (!SaveEnabled())
        return;
    // Question 0 means there is nothing to ask. Any answer but OK leaves the page and its edits as
    // they are.
    if (const unsigned question = m_model.SaveQuestion();
        question != 0 && ExMessageBox(GlobalRuleText(question), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    std::atomic<int>* stop = Slot().stopFlag();
    SettingsSave<CGlobalRegular> steps;
    // A missing row reads as the defaults, as the page showed them.
    steps.read = [](CGlobalRegular& stored) {
        const int r = ReadGlobalRegular(stored);
        return r == AtError::RuleMissing ? 0 : r;
    };
    // Copies just the marked properties onto the freshly read rule, so the rest keeps its stored
    // values. A mask of 6 copies ids 1 and 2.
    steps.layChanges = [](CGlobalRegular& stored, const CGlobalRegular& page, uint32_t changed) {
        for (int id = 0; id <= kLastProp; ++id)
            if ((changed >> id) & 1u)
                SetValue(stored, id, ValueOf(page, id));
    };
    steps.write = [stop](CGlobalRegular& written) { return CAtServer(stop).SaveGlobalRegular(written); };
    steps.section = kSection;
    steps.savedText = kGlobalSavedText;
    steps.failedText = kGlobalFailedText;
    steps.afterWrite = [](StatusSink& sink) { sink.operatorLog({0, 3, kLogSaved}, {}); };
    // The written rule becomes the model's new base, and the rows are set from it, because it may
    // hold stored values the page had not shown.
    steps.saved = [this](const CGlobalRegular& written) {
        m_model.Load(written);
        ShowRule();
    };
    StartSettingsSave(m_model.Rule(), std::move(steps));
}

void CAtDockGRegularProp::ShowRule()
{
    const CGlobalRegular& rule = m_model.Rule();
    for (const auto& [id, row] : m_rows) {
        const int value = ValueOf(rule, id);
        switch (GlobalRowKindOf(id)) {
        case GlobalRowKind::List: ShowOption(row, uint32_t(value)); break;
        case GlobalRowKind::Rate: row->SetValue(PropVariant::Bstr(RateDigits(value))); break;
        case GlobalRowKind::Number: row->SetValue(PropVariant::Int(value)); break;
        }
    }
    // Committing has to come after all rows have their values, so that these are what later edits
    // are measured against.
    PropList().CommitModifiedValues(true);
    ApplyStates();
}
