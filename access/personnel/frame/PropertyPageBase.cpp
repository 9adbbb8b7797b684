/*
 * Ties a property page to its list pane and keeps the mask that says whether the page has unsaved
 * edits. SetPeer builds the grid before it links the two sides, so the pane receives a page that
 * can already show records. Waiting for a walk or ending it goes through the pane's worker and
 * does nothing while no pane is linked.
 */
#include "access/personnel/frame/PropertyPageBase.h"
#include "access/personnel/frame/ModifiedMask.h"

#include "access/personnel/frame/RecordPaneBase.h"

PropertyPageBase::PropertyPageBase(record_frame::PropertyPageSpec spec) : m_spec(std::move(spec)) {}

PropertyPageBase::~PropertyPageBase() = default;

void PropertyPageBase::SetPane(RecordPaneBase* pane)
{
    m_pane = pane;
    SetListShell(pane);
}

void PropertyPageBase::SetPeer(IAcSitePane* peer)
{
    // The site links the two right after creating the page's window: the grid is built here.
    if (!m_propList)
        OnCreate();
    if (auto* pane = dynamic_cast<RecordPaneBase*>(peer)) {
        SetPane(pane);
        pane->SetPage(this);
    }
}

unsigned PropertyPageBase::RowHelpTopic(uint32_t propId) const
{
    const unsigned topic = m_spec.rowHelpTopic ? m_spec.rowHelpTopic(propId) : 0;
    return topic ? topic : m_spec.helpTopic;
}

unsigned PropertyPageBase::QuestionStyle(unsigned question) const
{
    if (question == kSaveQuestion)
        return m_spec.saveQuestionStyle;
    return CListPageShell::QuestionStyle(question);
}

int PropertyPageBase::OnPropertyModified(int, CProperty* row)
{
    m_modifiedMask = FollowRowMark(m_modifiedMask, row, unsigned(MaskBits()));
    UpdateCommandUI();
    return 0;
}

void PropertyPageBase::MarkAllModified()
{
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its own case. With 32
    // bits the result is 0xFFFFFFFF.
    m_modifiedMask = MaskBits() >= 64 ? ~uint64_t(0) : (uint64_t(1) << MaskBits()) - 1;
    UpdateCommandUI();
}

void PropertyPageBase::ClearModify()
{
    m_modifiedMask = 0;
    UpdateCommandUI();
}

void PropertyPageBase::WaitWorker()
{
    if (m_pane)
        m_pane->Slot().waitForEnd();
}

void PropertyPageBase::EndWorkers()
{
    if (m_pane)
        m_pane->EndWorkers();
}

#include "moc_PropertyPageBase.cpp"
