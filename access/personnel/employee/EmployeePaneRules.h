#pragma once

// The employee pane's rules that need no widget: which of its commands are enabled for the
// selection, the image of an employee's item, and the counts its walks keep.

#include "access/service/AccessRecords.h"

namespace employee_pane {

// Commands of the pane.
namespace Command {
constexpr int Refresh = 11, Stop = 14, Filter = 23;
constexpr int SelectAll = 32785, InvertSelect = 32786, Add = 32787, Delete = 32788, Import = 32789,
              DownloadSetup = 32790, Left = 32885, Return = 32887;
} // namespace Command

constexpr int kHelpTopic = 1191;
constexpr int kMenuResource = 6011;
constexpr int kPageSizeCap = 10000;
constexpr int kPresentImage = 16;
constexpr int kLeftImage = 37;

inline int ItemImage(const CEmployeeData& e) { return e.Left ? kLeftImage : kPresentImage; }

// The selected employees: all of them, the present ones (the new one included) and the left
// ones; whether the only one selected is new; whether the page holds unsaved edits.
struct Selection {
    int selected = 0;
    int present = 0;
    int left = 0;
    bool onlyNew = false;
    bool pageModified = false;

    // Counts of a selection of records (the new one counts as present).
    template <class Records>
    static Selection Of(const Records& records, bool pageModified)
    {
        Selection s;
        s.pageModified = pageModified;
        for (const CEmployeeData* e : records) {
            ++s.selected;
            e->Left ? ++s.left : ++s.present;
        }
        s.onlyNew = s.selected == 1 && records.front()->EmployeeID == -1;
        return s;
    }
    // A walk changed one employee's state.
    void Moved(bool nowLeft)
    {
        present += nowLeft ? -1 : 1;
        left += nowLeft ? 1 : -1;
    }
    void Removed(bool wasLeft) { (wasLeft ? left : present) -= 1, --selected; }
};

// Delete: a left employee among them, or only the new one.
inline bool CanDelete(const Selection& s) { return s.left > 0 || s.onlyNew; }
// Left: a present one, and no unsaved edits.
inline bool CanLeave(const Selection& s) { return s.present > 0 && !s.pageModified; }
// Return: a left one, and no unsaved edits.
inline bool CanReturn(const Selection& s) { return s.left > 0 && !s.pageModified; }

} // namespace employee_pane
