#pragma once

#include "core/HarbixApi.h"
#include "ui/frame/CommandTarget.h"
#include "ui/propgrid/PropList.h"
#include "ui/dock/DockPane.h"

class CMultiTree;
class CPaneToolBar;
class QTreeWidgetItem;

// The dockable pane of a property page: a tool bar (group view, sorted view, save; or save
// alone) over a property grid, with the page's unsaved-changes mark. Every property page derives
// from it.
class HARBIX_API CDockPropPane : public CDockPane, public CCommandTarget, public IPropListOwner {
public:
    static constexpr unsigned kCmdGroup = 7;
    static constexpr unsigned kCmdSort = 8;
    static constexpr unsigned kCmdSave = 9;
    static constexpr int kToolBarId = 1;
    static constexpr int kPropListId = 2;
    static constexpr int kToolBarHeight = 25;
    static constexpr int kToolTipSection = 4;

    CDockPropPane();
    ~CDockPropPane() override;

    // Builds the tool bar and the grid, then lets the page add its rows. 0, or -1 on failure.
    int OnCreate();

    void DisableForOp(int disable) override;

    // The grid's change notice: the page mark follows the changed row's own mark.
    int OnPropertyModified(int controlId, CProperty* row) override;
    virtual int IsModified() const { return m_modified; }
    virtual void SetModify();
    virtual void ClearModify();
    // Derived pages add their rows here.
    virtual int InitPropList() { return 0; }
    // Derived pages write their data, then clear the mark.
    virtual void OnSave() { ClearModify(); }
    // Derived pages load the item into the grid; the base shows nothing.
    virtual int ChangeItem(CMultiTree* tree, QTreeWidgetItem* item);

    // The commands of the tool bar.
    void OnGroup();
    void OnSort();
    // Save: the open editor gives its value first; a value its row refuses saves nothing.
    void _OnSave();
    // The update pass of the tool bar (also run when idle): Save follows IsModified.
    void UpdateCommandUI();

    CPropList& PropList() { return *m_propList; }
    CPaneToolBar& ToolBar() { return *m_toolBar; }
    // The tool bar's check state of a command's button.
    bool IsButtonChecked(unsigned id) const;
    bool IsButtonEnabled(unsigned id) const;

protected:
    // Whether the tool bar offers the grid's group and sorted views before Save (a page whose
    // records lie in a list grid has Save alone).
    virtual bool HasViewButtons() const { return true; }
    void resizeEvent(QResizeEvent* e) override;
    // The wheel anywhere on the page (its tool bar, a strip beside the grid) turns the grid's rows.
    void wheelEvent(QWheelEvent* e) override;
    // The help rule of a page: the frame's rule with topic on the page, its tool bar and the
    // grid's scroll bar; a press on the grid's rows asks for the row's own topic instead
    // (OnContextHelp).
    int PageHelpTopic(const QWidget& target, const QEvent& e, unsigned topic) const;

    int m_modified = 0;
    CPaneToolBar* m_toolBar = nullptr;
    CPropList* m_propList = nullptr;

private:
    // The button of a command on the tool bar; -1 when it has none.
    int ButtonIndex(unsigned id) const;
    void LayoutChildren();
    void SetButtonCheck(unsigned id, bool checked);

    bool m_forwardingWheel = false;
};
