/*
 * Settles unsaved edits before a selection change, then lets the change happen. A discarded new
 * record is only marked in the first step; the second removes it before showing the new selection.
 */
#include "access/personnel/frame/PageHandshake.h"

namespace record_frame {

void PageHandshake::discard()
{
    // Asked before the edits go, while the page's state is still untouched.
    const bool newRecord = ShowsOneNewRecord();
    DiscardEdits();
    if (newRecord)
        SetPendingRemoval();
}

int PageHandshake::OnSelChanging()
{
    EndEdit();
    int veto = 0;
    if (IsModified()) {
        switch (Ask(kSaveQuestion)) {
        case Answer::Yes:
            SaveAndWait();
            // Still being modified is the only sign of a failed save.
            if (IsModified()) {
                if (Ask(kDiscardQuestion) == Answer::Ok)
                    discard();
                else
                    veto = 1;
            }
            break;
        case Answer::No:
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
    ChangeItem();
}

} // namespace record_frame
