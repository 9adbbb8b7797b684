/*
 * Builds a dock pane with a tool bar on top and a property list filling the rest, and ties the
 * bar's Group, Sort and Save commands to the list. OnCreate makes both children and registers the
 * commands; the other methods work on those children, many of them checking first that they exist.
 * Save goes through _OnSave, which closes the row being edited before OnSave runs. Changes to
 * m_modified are followed by UpdateCommandUI, so that the Save button's state is worked out again.
 */
#include "ui/propgrid/DockPropPane.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/ContextHelp.h"

#include <QApplication>
#include <QWheelEvent>

namespace {

// Where the buttons' faces lie in the skin picture.
constexpr int kGroupImageX = 359;
constexpr int kSortImageX = 382;
constexpr int kSaveImageX = 474;
// "<row>: <typed> cannot be stored there. Nothing was saved. ..."
constexpr unsigned kRefusedRowText = 24;

} // namespace

// The result is -1 for a command that has no button in this pane, and callers test for that before
// they ask the bar for a button. Save moves from index 2 to 0 when the view buttons are absent,
// and the separator is not counted.
int CDockPropPane::ButtonIndex(unsigned id) const
{
    // Buttons in the order they are added: Group, Sort, Save; or Save alone.
    const bool views = HasViewButtons();
    switch (id) {
    case kCmdGroup:
        return views ? 0 : -1;
    case kCmdSort:
        return views ? 1 : -1;
    case kCmdSave:
        return views ? 2 : 0;
    default:
        return -1;
    }
}

// ---- pane ----

CDockPropPane::CDockPropPane() = default;

CDockPropPane::~CDockPropPane() = default;

int CDockPropPane::OnCreate()
{
    // A list that exists means the pane is already built, so a repeated call adds no second set of
    // commands and children.
    if (m_propList != nullptr)
        return 0;
    if (HasViewButtons()) {
        AddCommand(kCmdGroup, [this] { OnGroup(); });
        AddCommand(kCmdSort, [this] { OnSort(); });
    }
    AddCommand(kCmdSave, [this] { _OnSave(); });
    AddUpdate(kCmdSave, [this](CCmdUI& ui) { ui.Enable(IsModified() != 0); });
    m_toolBar = new CPaneToolBar(this);
    m_toolBar->SetToolTipSection(kToolTipSection);
    m_toolBar->SetOwner(this);
    // On failure the list is not created and m_propList stays null, the case the other methods
    // check for.
    if (!m_toolBar->Create(this, QRect(), kToolBarId))
        return -1;
    if (HasViewButtons()) {
        m_toolBar->AddButton(ButtonIndex(kCmdGroup), kGroupImageX, 0, kCmdGroup, 1);
        m_toolBar->AddButton(ButtonIndex(kCmdSort), kSortImageX, 0, kCmdSort, 1);
        m_toolBar->AddSeparator(ButtonIndex(kCmdSort));
    }
    m_toolBar->AddButton(ButtonIndex(kCmdSave), kSaveImageX, 0, kCmdSave, 0);
    // Grouped is the starting view. In a pane without view buttons this does nothing, as
    // ButtonIndex gives -1.
    SetButtonCheck(kCmdGroup, true);
    m_toolBar->show();
    m_propList = new CPropList(this, kPropListId);
    m_propList->SetOwner(this);
    m_propList->show();
    LayoutChildren();
    UpdateCommandUI();
    // Comes last, when the list exists, has its owner and has been laid out.
    InitPropList();
    return 0;
}

// The open edit has to end first, so that OnSave does not run while a row still holds a value it
// refused. If the edit cannot end, the method returns without saving, even when there is no
// current row or editor to report.
void CDockPropPane::_OnSave()
{
    if (m_propList != nullptr && !m_propList->EndEditForCommand()) {
        // The row keeps a value it refused: the operator is told which row, nothing is saved, and
        // the typing goes on in the row.
        if (const CProperty* row = m_propList->GetCurSel(); row != nullptr && row->GetEditor() != nullptr) {
            // For a password row the typed text is left out of the message, so it does not appear
            // on screen.
            ExMessageBox(Fmt(LangText(1, 2, kRefusedRowText), row->GetName(),
                             row->IsPassword() ? QString() : row->GetEditor()->ShownText().trimmed()),
                         MB_ICONERROR);
            // The editor is asked for again after the message box, not kept from before it, so one
            // that has gone in the meantime is not used.
            if (IInPlaceEditor* editor = row->GetEditor())
                editor->SetFocus();
        }
        return;
    }
    OnSave();
}

// The bar gets its fixed height, or less in a pane lower than that, and the list gets what
// remains. The lower bounds of 0 keep a very small pane from producing negative sizes.
void CDockPropPane::LayoutChildren()
{
    const QRect area = contentsRect();
    const int cx = std::max(0, area.width());
    const int cy = std::max(0, area.height());
    if (m_toolBar != nullptr)
        m_toolBar->setGeometry(area.left(), area.top(), cx, std::min(kToolBarHeight, cy));
    if (m_propList != nullptr)
        m_propList->setGeometry(area.left(), area.top() + kToolBarHeight, cx, std::max(cy - kToolBarHeight, 0));
}

// May arrive before OnCreate has made the children; LayoutChildren skips those that are null.
void CDockPropPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    LayoutChildren();
}

void CDockPropPane::wheelEvent(QWheelEvent* e)
{
    // A wheel the grid leaves would come back here from it: it goes there once.
    if (m_propList == nullptr || m_forwardingWheel) {
        CDockPane::wheelEvent(e);
        return;
    }
    QWidget* rows = m_propList->viewport();
    // A wheel event carries a position relative to its receiver, so a new one is built with the
    // point mapped to the list's viewport; the global position and the rest are passed on as they
    // came.
    QWheelEvent toGrid(rows->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(), e->angleDelta(),
                       e->buttons(), e->modifiers(), e->phase(), e->inverted(), e->source());
    // sendEvent returns only after delivery, so the flag covers the whole trip. If the list
    // ignores the event and it comes up to this pane again, the flag sends it to the base class
    // instead of round in a loop.
    m_forwardingWheel = true;
    QApplication::sendEvent(rows, &toGrid);
    m_forwardingWheel = false;
}

// The pane's topic is not given for the list's rows; elsewhere IsPaneHelpInput decides whether the
// event asks for it.
int CDockPropPane::PageHelpTopic(const QWidget& target, const QEvent& e, unsigned topic) const
{
    if (m_propList != nullptr && IsWithin(&target, m_propList->viewport()))
        return kNoHelpTopic;
    return IsPaneHelpInput(*this, e) ? int(topic) : kNoHelpTopic;
}

void CDockPropPane::DisableForOp(int disable)
{
    if (m_propList != nullptr)
        m_propList->setEnabled(disable == 0);
    if (m_toolBar != nullptr)
        m_toolBar->DisableForOp(0, disable);
    UpdateCommandUI();
}

int CDockPropPane::OnPropertyModified(int controlId, CProperty* row)
{
    (void)controlId;
    m_modified = row != nullptr && row->IsModified() ? 1 : 0;
    UpdateCommandUI();
    return 0;
}

void CDockPropPane::SetModify()
{
    m_modified = 1;
    UpdateCommandUI();
}

void CDockPropPane::ClearModify()
{
    m_modified = 0;
    UpdateCommandUI();
}

int CDockPropPane::ChangeItem(CMultiTree*, QTreeWidgetItem*)
{
    return 0;
}

// The bar must exist by the time this is called for a command that has a button; OnCreate calls it
// only after the bar is created.
void CDockPropPane::SetButtonCheck(unsigned id, bool checked)
{
    if (CExButton* button = ButtonIndex(id) >= 0 ? m_toolBar->GetButton(ButtonIndex(id)) : nullptr)
        button->SetCheck(checked ? 1 : 0);
}

// A missing bar or button counts as not checked.
bool CDockPropPane::IsButtonChecked(unsigned id) const
{
    const CExButton* button = m_toolBar != nullptr && ButtonIndex(id) >= 0 ? m_toolBar->GetButton(ButtonIndex(id)) : nullptr;
    return button != nullptr && button->GetCheck() != 0;
}

bool CDockPropPane::IsButtonEnabled(unsigned id) const
{
    const CExButton* button = m_toolBar != nullptr && ButtonIndex(id) >= 0 ? m_toolBar->GetButton(ButtonIndex(id)) : nullptr;
    return button != nullptr && button->isEnabled();
}

// The Sort button's state tells which view is on, so it has to be read before the two checks are
// changed; read afterwards it would be off and the list would not switch. Pressing Group while
// already grouped leaves the list alone. Both checks are then set outright, so exactly one button
// stays pressed.
void CDockPropPane::OnGroup()
{
    if (IsButtonChecked(kCmdSort))
        m_propList->SetAlphabeticMode(false);
    SetButtonCheck(kCmdGroup, true);
    SetButtonCheck(kCmdSort, false);
}

// The mirror of OnGroup, with the same order: the Group button's state is read first, then both
// checks are set.
void CDockPropPane::OnSort()
{
    if (IsButtonChecked(kCmdGroup))
        m_propList->SetAlphabeticMode(true);
    SetButtonCheck(kCmdSort, true);
    SetButtonCheck(kCmdGroup, false);
}

// Can be called before the bar exists, and then does nothing; SetModify and ClearModify rely on
// this.
void CDockPropPane::UpdateCommandUI()
{
    if (m_toolBar != nullptr)
        m_toolBar->OnUpdateCmdUI(this, 1);
}
