#pragma once

// The property page of a record site: it edits the records selected in its list pane. The
// modified mask has one bit per property id; Save writes the modified properties into every
// selected record on the pane's worker. PropertyPage<Record> (PropertyPage.h) adds the record
// type and the field table; a page derives from it (see README.md).

#include "access/personnel/frame/StatusLine.h"
#include "access/shell/AcSitePane.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/ListPaneShell.h"

#include <cstdint>
#include <functional>

class RecordPaneBase;

namespace record_frame {

// The boxes of the unsaved-edits question: the record pages' Yes, No and Cancel, and the
// shell's Save, Discard and Cancel that the attendance pages ask with; both with the warning icon.
inline constexpr unsigned kYesNoCancelSaveQuestion = MB_YESNOCANCEL | MB_ICONWARNING;
inline constexpr unsigned kSaveChangesQuestion = MB_SAVECHANGES | MB_ICONWARNING;

struct PropertyPageSpec {
    TextIds save;                   // the save walk's texts (section, 10..15, log ids)
    unsigned helpTopic = 0;
    // The help topic of a property id; the page's topic when it returns 0.
    std::function<unsigned(uint32_t)> rowHelpTopic;
    unsigned saveQuestionStyle = kYesNoCancelSaveQuestion;
};

} // namespace record_frame

class PropertyPageBase : public CListPageShell, public IAcSitePane {
    Q_OBJECT
public:
    explicit PropertyPageBase(record_frame::PropertyPageSpec spec);
    ~PropertyPageBase() override;

    const record_frame::PropertyPageSpec& PageSpec() const { return m_spec; }
    RecordPaneBase* Pane() const { return m_pane; }
    void SetPane(RecordPaneBase* pane);

    // The records shown were saved or removed by the pane: the grid's values are the stored ones.
    virtual void OnCommitModified() { CommitSaved(); }

    // Modified tracking: bit (id mod width) follows the row's own mark.
    int OnPropertyModified(int controlId, CProperty* row) override;
    int IsModified() const override { return m_modifiedMask != 0 ? 1 : 0; }
    void ClearModify() override;
    uint64_t ModifiedMask() const { return m_modifiedMask; }
    // Every property counts as modified (a new record).
    void MarkAllModified();
    // Width of the mask: 32, or 64 for pages with more properties.
    virtual int MaskBits() const { return 32; }

    unsigned HelpTopic() const override { return m_spec.helpTopic; }
    unsigned RowHelpTopic(uint32_t propId) const override;
    unsigned QuestionStyle(unsigned question) const override;

    // The site's view.
    void CancelMode() override { PropList().EndEditItem(true); }
    int AskLeave() override { return OnSelChanging(); }
    void Save() override { OnSave(); }
    void WaitWorker() override;
    // The page's walks run on its list pane's worker.
    void EndWorkers() override;
    void SetPeer(IAcSitePane* peer) override;

protected:
    uint64_t m_modifiedMask = 0;

private:
    record_frame::PropertyPageSpec m_spec;
    RecordPaneBase* m_pane = nullptr;
};
