/*
 * Settles the page around a selection change: the open editor first, then unsaved edits, and
 * afterwards a discarded new record goes before the new selection is shown.
 */
#include "ui/panes/PageHandshake.h"

void PageHandshake::discard()
{
    // Read before DiscardEdits, so the answer describes the page as it stood with its edits.
    const bool newRecord = ShowsOneNewRecord();
    DiscardEdits();
    if (newRecord)
        SetPendingRemoval();
}

int PageHandshake::OnSelChanging()
{
    if (!EndEdit())
        return 1;
    int veto = 0;
    if (HasUnsavedEdits()) {
        switch (Ask(kSaveQuestion)) {
        case PageAnswer::Yes:
            SaveAndWait();
            if (HasUnsavedEdits()) {
                if (Ask(kDiscardQuestion) == PageAnswer::Ok)
                    discard();
                else
                    veto = 1;
            }
            break;
        case PageAnswer::No:
            discard();
            break;
        default:
            veto = 1;
            break;
        }
    }
    FocusTree();
    return veto;
}

void PageHandshake::OnSelChanged()
{
    RemovePending();
    ShowSelection();
}
