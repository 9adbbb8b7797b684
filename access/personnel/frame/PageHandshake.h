#pragma once

// The page's side of the selection hand-shake with its list pane: before the selection
// changes (-450) a page with unsaved edits asks whether to save them; after it changed (-451)
// a discarded new record goes and the page shows the new selection. The questions, the save
// and the grid are the page's own; this class holds only the order of the steps.

#include "access/personnel/frame/StatusLine.h"

namespace record_frame {

enum class Answer { Yes, No, Ok, Cancel };

class PageHandshake {
public:
    virtual ~PageHandshake() = default;

    // -450: nonzero vetoes the change. Also what the site asks when the operator leaves it.
    int OnSelChanging();
    // -451.
    void OnSelChanged();

    // "Save the changes?" (1, 2, 20) with Yes, No and Cancel.
    static inline const TextRef kSaveQuestion{1, 2, 20};
    // "The changes were not saved. Discard them?" (1, 2, 21) with OK and Cancel.
    static inline const TextRef kDiscardQuestion{1, 2, 21};

protected:
    virtual bool IsModified() const = 0;
    virtual Answer Ask(const TextRef& question) = 0;
    // Starts the save worker and returns once it has been collected (the page stays modified
    // when the save failed).
    virtual void SaveAndWait() = 0;
    // The grid's values go back to the stored ones and the modified mask is cleared.
    virtual void DiscardEdits() = 0;
    // Exactly one record is shown and it was never saved.
    virtual bool ShowsOneNewRecord() const = 0;
    // The pane removes that record's item at the next selection change.
    virtual void SetPendingRemoval() = 0;
    // The pane removes the pending item and its record, if any.
    virtual void RemovePending() = 0;
    virtual void EndEdit() {}
    virtual void FocusTree() {}
    // Shows the pane's selection; the result is always 0.
    virtual int ChangeItem() = 0;

private:
    void discard();
};

} // namespace record_frame
