// The department save rule: which selected departments are added, renamed or left alone.
#include "access/personnel/department/DepartmentData.h"

#include <gtest/gtest.h>

namespace department {
namespace {

using record_frame::SaveKind;

TEST(DepartmentSavePlan, AddsTheNewOneAndRenamesOnlyRealChanges)
{
    // The modified mask holds one bit for each property, at the position given by the property's
    // id, so this is the bit that marks an edited name.
    constexpr uint32_t kNameBit = 1u << kNameProperty;
    struct Case {
        const char* what;
        int id;
        const char* stored;
        const char* page;
        uint32_t modified;
        int selected;
        SaveKind kind;
    };
    // An id of -1 gives Add even with mask 0 and an empty page name. For a stored department the
    // bit alone is not enough: "SALES" over "Sales" stays Unchanged with the bit set, because the
    // names differ only in letter case.
    const Case cases[] = {
        {"new, edited or not", -1, "New Department", "New Department", 0xFFFFFFFF, 1, SaveKind::Add},
        {"new, name not edited", -1, "New Department", "", 0, 1, SaveKind::Add},
        {"renamed", 4, "Sales", "Stores", kNameBit, 1, SaveKind::Update},
        {"letter case only", 4, "Sales", "SALES", kNameBit, 1, SaveKind::Unchanged},
        {"name not modified", 4, "Sales", "Stores", 0, 1, SaveKind::Unchanged},
        {"several selected, name not editable", 4, "Sales", "Stores", 0, 2, SaveKind::Unchanged},
    };
    for (const auto& c : cases) {
        CDepartmentData stored;
        stored.DepartmentID = c.id;
        stored.DepartmentName = QString::fromUtf8(c.stored);
        // The loop goes on after a mismatch, so the case text is what tells the failing row apart.
        EXPECT_EQ(SavePlan(stored, QString::fromUtf8(c.page), c.modified, c.selected), c.kind) << c.what;
    }
}

} // namespace
} // namespace department
