#pragma once

// The page's side of the selection hand-shake with its list pane: before the selection
// changes (-450) a value typed that its row refuses keeps the selection, and a page with unsaved
// edits asks whether to save them; after it changed (-451)
// a discarded new record goes and the page shows the new selection. The questions, the save
// and the grid are the page's own; this class holds only the order of the steps.

#include "core/HarbixApi.h"

enum class PageAnswer { Yes, No, Ok, Cancel };

class HARBIX_API PageHandshake {
public:
    virtual ~PageHandshake() = default;

    // -450: nonzero vetoes the change. Also what the site asks when the operator leaves it.
    int OnSelChanging();
    // -451.
    void OnSelChanged();

    // The questions, language texts (1, 2, n): "Save the changes?" with Yes, No and Cancel;
    // "The changes were not saved. Discard them?" with OK and Cancel.
    static constexpr unsigned kSaveQuestion = 20;
    static constexpr unsigned kDiscardQuestion = 21;

protected:
    virtual bool HasUnsavedEdits() const = 0;
    virtual PageAnswer Ask(unsigned question) = 0;
    // Starts the save worker and returns once it has been collected (the page stays modified
    // when the save failed).
    virtual void SaveAndWait() = 0;
    // The grid's values go back to the stored ones and the modified mask is cleared.
    virtual void DiscardEdits() = 0;
    // Exactly one record is shown and it was never saved.
    virtual bool ShowsOneNewRecord() const { return false; }
    // The pane removes that record's item at the next selection change.
    virtual void SetPendingRemoval() {}
    // The pane removes the pending item and its record, if any.
    virtual void RemovePending() {}
    // Ends the grid's open editor with its value; false when its row refuses the value (the
    // editor stays open on it, and the selection does not change).
    virtual bool EndEdit() { return true; }
    virtual void FocusTree() {}
    // Shows the pane's selection.
    virtual void ShowSelection() = 0;

private:
    void discard();
};
