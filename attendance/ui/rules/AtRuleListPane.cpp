/*
 * Turns a table of differences into the full description of a rule list pane, and adds what the
 * day rule pane needs of the global rule. That pane reads the global rule before its list starts
 * loading, so BasicMode is settled when NewRecord asks for it.
 */
#include "attendance/ui/rules/AtRuleListPane.h"

using namespace record_frame;

RecordPaneSpec RuleListSpec(const RuleListDiffs& d)
{
    RecordPaneSpec spec;
    spec.section = d.section;
    spec.menuSection = d.menuSection;
    spec.toolTipSection = int(d.section);
    spec.helpTopic = d.helpTopic;
    spec.rootText = {1, d.section, d.rootText};
    spec.recordImage = d.itemImage;
    spec.newRecordText = {1, d.section, d.newName};
    spec.logRemoved = d.logDeleted;
    // With no question, as in kHolidayList, the spec's question fields keep their defaults.
    if (d.deleteQuestion != 0) {
        spec.deleteQuestion = {1, d.section, d.deleteQuestion};
        spec.deleteQuestionStyle = 0x01;   // OK / Cancel
    }
    spec.menu = {{32785, "Select All"}, {32786, "Invert Select"}, {0, ""},
                 {d.addCommand, d.addCaption}, {d.deleteCommand, d.deleteCaption}};
    spec.addCommandId = d.addCommand;
    spec.deleteCommandId = d.deleteCommand;
    spec.listTexts = TextIds{d.section, d.loading, d.loaded, d.loadFailed};
    spec.deleteTexts = TextIds{d.section, d.deleting, d.deleteDone, d.deleteErrors, d.deleted, d.deleteFailed, 0, 0,
                               d.logDeleted};
    return spec;
}

void CAtDockDayRegularPane::StartFirstLoad()
{
    // Resetting first drops the values of an earlier load before the rule is read again.
    m_global = CGlobalRegular{};
    GetGlobalRegular(m_global);
    CAtRuleListPane::StartFirstLoad();
}

CDayRegular CAtDockDayRegularPane::NewRecord(const QString& name) const
{
    CDayRegular rule = CAtRuleListPane::NewRecord(name);
    if (BasicMode())
        rule.ValidRecRight = MakeClock(23, 59);
    return rule;
}
