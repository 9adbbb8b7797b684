#pragma once

// A property grid in a shown window, with an owner that records what the grid tells it and one
// more focusable widget outside the grid, for widget tests of the grid.

#include "ui/propgrid/PropEditors.h"
#include "ui/propgrid/PropList.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace propgrid_test {

class RecordingOwner : public QWidget, public IPropListOwner {
public:
    int OnPropertyModified(int controlId, CProperty* row) override
    {
        modified.push_back({controlId, row});
        return 0;
    }
    void OnContextHelp(uint32_t data) override { help.push_back(data); }
    std::vector<std::pair<int, CProperty*>> modified;
    std::vector<uint32_t> help;
};

// A grid that refuses every typed value, as a derived page may.
class RefusingGrid : public CPropList {
public:
    using CPropList::CPropList;
    bool ValidateItemData(CProperty*) override { return !refuse; }
    bool refuse = true;
};

// A window with the grid and one more focusable widget outside it.
template <typename Grid = CPropList>
struct Window {
    Window()
    {
        owner.resize(360, 420);
        auto* layout = new QVBoxLayout(&owner);
        grid = new Grid(&owner, 2);
        outside = new QLineEdit(&owner);
        layout->addWidget(grid);
        layout->addWidget(outside);
        owner.show();
        QApplication::setActiveWindow(&owner);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner, korvtest::kHangMs));
    }
    void Settle() { QApplication::processEvents(); QApplication::processEvents(); }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    PropEditorWidgets* Editor(CProperty* row) const { return dynamic_cast<PropEditorWidgets*>(row->GetEditor()); }
    void Open(CProperty* row)
    {
        grid->setFocus();
        ASSERT_TRUE(grid->EditItem(row, nullptr));
        Settle();
        ASSERT_TRUE(row->IsInPlaceEditing()) << row->GetName().toStdString();
    }
    void LeaveGrid()
    {
        outside->setFocus();
        Settle();
    }
    RecordingOwner owner;
    Grid* grid = nullptr;
    QLineEdit* outside = nullptr;
};

} // namespace propgrid_test
