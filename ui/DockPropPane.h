#pragma once

#include "core/HarbixApi.h"
#include "ui/PropList.h"
#include "ui/dock/DockPane.h"

#include <QMap>
#include <functional>

class CMultiTree;
class QAction;
class QToolBar;
class QTreeWidgetItem;

// The small tool bar of a property page: check buttons and plain buttons with their command
// ids, tool tips from the language, and an operation state that disables every button.
// A plain tool bar of the toolkit stands behind it until the framework's pane tool bar is in.
class HARBIX_API CPropPaneBar {
public:
    explicit CPropPaneBar(QWidget* parent);
    QWidget* Widget() const;
    void SetToolTipSection(int section) { m_toolTipSection = section; }
    // A button whose face is cut from the skin picture at (imageX, imageY).
    void AddButton(int imageX, int imageY, unsigned id, bool check, std::function<void()> onClick);
    void AddSeparator();
    void SetCheck(unsigned id, bool checked);
    bool IsChecked(unsigned id) const;
    void EnableButton(unsigned id, bool enable);
    bool IsButtonEnabled(unsigned id) const;
    // While set, every button is disabled whatever its own state.
    void SetOperation(bool running) { m_opRunning = running; }
    bool IsOpRunning() const { return m_opRunning; }

    static constexpr int kButtonWidth = 23;
    static constexpr int kButtonHeight = 22;

private:
    QToolBar* m_bar;
    QMap<unsigned, QAction*> m_actions;
    int m_toolTipSection = -1;
    bool m_opRunning = false;
};

// The dockable pane of a property page: a tool bar (group view, sorted view, save) over a
// property grid, with the page's unsaved-changes mark. Every property page derives from it.
class HARBIX_API CDockPropPane : public CDockPane, public IPropListOwner {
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
    void _OnSave() { OnSave(); }
    // Enables Save while the page holds unsaved changes and no operation runs.
    void UpdateCommandUI();

    CPropList& PropList() { return *m_propList; }
    CPropPaneBar& ToolBar() { return *m_toolBar; }

protected:
    void resizeEvent(QResizeEvent* e) override;

    int m_modified = 0;
    CPropPaneBar* m_toolBar = nullptr;
    CPropList* m_propList = nullptr;

private:
    void LayoutChildren();
};
