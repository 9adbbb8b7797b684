/*
 * Connects a Qt line edit to a mask engine that holds the working text and selection and decides
 * what a key, paste, cut or assignment may do. An edit runs in a fixed order: SyncSelection copies
 * the widget's selection into the engine, the engine changes its own state, Show writes the result
 * back, and RingIfRefused rings if the engine's beep count moved. Text that reaches the widget by
 * another way arrives in OnTextChanged, where the engine accepts it or the old text is put back.
 * m_updating keeps Show's own writes from being taken for such outside changes.
 */
#include "ui/maskedit/MaskEdit.h"
#include "ui/MouseButtons.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Keys without an entry become Other, which keyPressEvent treats as text when it is printable and
// typed without Ctrl. SelectAll has no entry because it is recognised by its key sequence, not by
// one key code.
CMaskEngine::Key KeyOf(int key)
{
    using K = CMaskEngine::Key;
    switch (key) {
    case Qt::Key_Backspace: return K::Backspace;
    case Qt::Key_Delete: return K::Delete;
    case Qt::Key_Home: return K::Home;
    case Qt::Key_End: return K::End;
    case Qt::Key_Left: return K::Left;
    case Qt::Key_Right: return K::Right;
    case Qt::Key_Up: return K::Up;
    case Qt::Key_Down: return K::Down;
    case Qt::Key_Insert: return K::Insert;
    case Qt::Key_Shift: return K::Shift;
    default: return K::Other;
    }
}

}  // namespace

CMaskEdit::CMaskEdit(QWidget* parent) : QLineEdit(parent), m_engine(this)
{
    // Whatever else changes the text (a drop, the context menu, an input method, setText)
    // takes the same check as the control's own edits.
    connect(this, &QLineEdit::textChanged, this, &CMaskEdit::OnTextChanged);
}

CMaskEdit::~CMaskEdit() = default;

// An accepted mask replaces the engine's value with the bare template, so the widget has to be
// rewritten from the engine afterwards.
void CMaskEdit::EnableMask(const QString& mask, const QString& inputTemplate, QChar placeholder)
{
    m_engine.EnableMask(mask, inputTemplate, placeholder);
    Show();
}

// The engine keeps its value when the mask goes, so the displayed text still matches and no Show
// is needed.
void CMaskEdit::DisableMask()
{
    m_engine.DisableMask();
}

void CMaskEdit::SetValidChars(const QString& chars)
{
    m_engine.SetValidChars(chars);
}

void CMaskEdit::SetInvalidChars(const QString& chars)
{
    m_engine.SetInvalidChars(chars);
}

void CMaskEdit::EnableGetMaskedCharsOnly(bool enable)
{
    m_engine.EnableGetMaskedCharsOnly(enable);
}

void CMaskEdit::EnableSetMaskedCharsOnly(bool enable)
{
    m_engine.EnableSetMaskedCharsOnly(enable);
}

void CMaskEdit::EnableSelectByGroup(bool enable)
{
    m_engine.EnableSelectByGroup(enable);
}

void CMaskEdit::EnableHomeEndWhole(bool enable)
{
    m_engine.EnableHomeEndWhole(enable);
}

void CMaskEdit::SetCaseMode(CMaskEngine::CaseMode mode)
{
    m_engine.SetCaseMode(mode);
}

void CMaskEdit::SetDigitsOnly(bool digitsOnly)
{
    m_engine.SetDigitsOnly(digitsOnly);
}

void CMaskEdit::SetLimitText(int limit)
{
    m_engine.SetLimitText(limit);
}

bool CMaskEdit::SetValue(const QString& text, bool withLiterals)
{
    // A refused text leaves the engine's value alone, so the early return has nothing to show.
    if (!m_engine.SetValue(text, withLiterals))
        return false;
    Show();
    return true;
}

bool CMaskEdit::SetWindowText(const QString& text)
{
    if (!m_engine.SetWindowText(text))
        return false;
    // A text set anew puts the caret at its start with nothing selected, as the platform's edit
    // does: a selection of the old text would take the first key typed into the new one.
    m_engine.SetSelection(0, 0, false);
    Show();
    return true;
}

void CMaskEdit::SelectGroup(int position)
{
    m_engine.SelectGroup(position);
    Show();
}

bool CMaskEdit::IsMaskedChar(QChar c, QChar maskCode) const
{
    // The qualified name is essential: m_engine's own override calls back into this method, so a
    // plain virtual call would recurse without end.
    return m_engine.CMaskEngine::IsMaskedChar(c, maskCode);
}

void CMaskEdit::SyncSelection()
{
    // Without a selection the caret stands for both ends, as selectionStart() would give -1. A
    // caret at the start of a selection is passed on so that the next Shift+arrow moves that end
    // and not the other.
    const bool selected = hasSelectedText();
    const int start = selected ? selectionStart() : cursorPosition();
    const int end = selected ? selectionEnd() : start;
    m_engine.SetSelection(start, end, selected && cursorPosition() == start);
}

void CMaskEdit::Show(bool asEdit)
{
    // Must be set before the first write: setText, del and insert emit textChanged, and
    // OnTextChanged would otherwise handle a half-written text as an outside change.
    m_updating = true;
    const QString shown = QLineEdit::text();
    const QString& value = m_engine.GetValue();
    // setText clears the undo history, which suits an assignment. An operator's edit takes the
    // other branch so that Undo can still step back through it.
    if (shown != value && !asEdit) {
        QLineEdit::setText(value);
    } else if (shown != value) {
        // Only the stretch that changed is replaced, on the edit's undo list.
        int head = 0;
        while (head < shown.length() && head < value.length() && shown[head] == value[head])
            ++head;
        // Both limits subtract head so that the common start and common end can't overlap. From
        // "12##" to "123#", head is 2 and tail is 1, so one '#' is replaced by "3".
        int tail = 0;
        while (tail < shown.length() - head && tail < value.length() - head
               && shown[shown.length() - 1 - tail] == value[value.length() - 1 - tail])
            ++tail;
        const int removed = int(shown.length()) - head - tail;
        if (removed > 0)
            setSelection(head, removed);
        else
            setCursorPosition(head);
        const QString inserted = value.mid(head, value.length() - head - tail);
        if (inserted.isEmpty())
            del();
        else
            insert(inserted);
    }
    // The selection is set after the text because writing the text moves the caret. A negative
    // length makes Qt leave the caret at the left: for 2 to 5, setSelection(5, -3) selects the
    // same characters with the caret at 2.
    const int s = m_engine.SelStart();
    const int e = m_engine.SelEnd();
    if (s == e)
        setCursorPosition(s);
    else if (m_engine.CaretAtStart())
        setSelection(e, s - e);
    else
        setSelection(s, e - s);
    m_updating = false;
}

// Compares the engine's count with the one taken before the edit, so several refusals within one
// edit ring once and emit one signal.
void CMaskEdit::RingIfRefused(int beepsBefore)
{
    if (m_engine.BeepCount() != beepsBefore) {
        QApplication::beep();
        emit inputRefused();
    }
}

void CMaskEdit::DoPaste()
{
    if (isReadOnly())
        return;
    const QString clip = QApplication::clipboard()->text();
    m_engine.Paste(clip);
}

void CMaskEdit::DoCut()
{
    // With another echo mode, such as a password box, the text must not reach the clipboard, so
    // nothing is cut either.
    if (isReadOnly() || echoMode() != QLineEdit::Normal)
        return;
    const QString cut = m_engine.CutOrClear();
    // An empty result means that nothing was selected; the clipboard then keeps what it had.
    if (!cut.isEmpty())
        QApplication::clipboard()->setText(cut);
}

// The beep count has to be read before the edit runs, and the selection synced before that, since
// the edit works on the engine's selection alone.
void CMaskEdit::RunEdit(const std::function<void()>& edit)
{
    SyncSelection();
    const int beeps = m_engine.BeepCount();
    edit();
    Show(true);
    RingIfRefused(beeps);
}

void CMaskEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu is a child of the edit, which may go while the menu is up: it deletes itself when
    // it closes, as the standard edit's does.
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard items carry their key after a tab; Delete, which has none, follows Paste.
    const auto keyOf = [](const QAction* action) { return action->text().section(u'\t', 1); };
    // The items are matched by the shortcut shown in their text, because the label in front of it
    // changes with the language.
    const QString cutKey = QKeySequence(QKeySequence::Cut).toString(QKeySequence::NativeText);
    const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const QList<QAction*> actions = menu->actions();
    // The standard edit would change the text first and check it only afterwards.
    const auto reroute = [this](QAction* action, std::function<void()> edit) {
        // Drops the standard slot as well; left connected, it would edit the text a second time
        // next to RunEdit.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // With this as context object the connection ends with the edit, so a menu item can't call
        // into a destroyed control.
        connect(action, &QAction::triggered, this, [this, edit = std::move(edit)] { RunEdit(edit); });
    };
    for (int i = 0; i < actions.size(); ++i) {
        const QString key = keyOf(actions[i]);
        if (key == cutKey) {
            reroute(actions[i], [this] { DoCut(); });
        } else if (key == pasteKey) {
            reroute(actions[i], [this] { DoPaste(); });
            if (i + 1 < actions.size() && !actions[i + 1]->isSeparator() && keyOf(actions[i + 1]).isEmpty())
                reroute(actions[i + 1], [this] {
                    if (!isReadOnly())
                        m_engine.CutOrClear();
                });
        }
    }
    // popup returns at once, unlike exec, so no code here is still waiting on the edit while the
    // menu is open.
    menu->popup(e->globalPos());
}

void CMaskEdit::keyPressEvent(QKeyEvent* e)
{
    // These go to QLineEdit or on to the parent, for instance to a dialog's default button, and
    // don't touch the engine.
    if (isReadOnly() || e->matches(QKeySequence::Copy) || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter
        || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    SyncSelection();
    const int beeps = m_engine.BeepCount();
    const CMaskEngine::KeyState state{(e->modifiers() & Qt::ShiftModifier) != 0,
                                      (e->modifiers() & Qt::ControlModifier) != 0,
                                      (e->modifiers() & Qt::AltModifier) != 0};
    CMaskEngine::KeyAction action;
    if (e->matches(QKeySequence::Paste)) {
        action = CMaskEngine::KeyAction::Paste;
    } else if (e->matches(QKeySequence::Cut)) {
        action = CMaskEngine::KeyAction::Cut;
    } else if (e->matches(QKeySequence::SelectAll)) {
        action = m_engine.OnKeyDown(CMaskEngine::Key::SelectAll, state);
    } else {
        const CMaskEngine::Key key = KeyOf(e->key());
        const QString text = e->text();
        // Tests the first full code point, so that a character made of a surrogate pair also
        // counts as printable.
        const bool printable = !text.isEmpty() && QChar::isPrint(text.toUcs4().value(0));
        // Shortcuts such as Undo end here. If one changes the text, textChanged brings it to
        // OnTextChanged, and the engine takes it over from there.
        if (key == CMaskEngine::Key::Other && (!printable || state.ctrl)) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        // The first character goes along so that the engine can recognise a group separator, which
        // it handles as a move to the next group.
        action = m_engine.OnKeyDown(key, state, text.isEmpty() ? QChar() : text[0]);
        if (action == CMaskEngine::KeyAction::PassChar)
            m_engine.OnTypedText(text);
    }
    switch (action) {
    case CMaskEngine::KeyAction::Cut: DoCut(); break;
    case CMaskEngine::KeyAction::Copy: copy(); break;
    case CMaskEngine::KeyAction::Paste: DoPaste(); break;
    // Returns before Show, which would put the engine's old selection over whatever QLineEdit has
    // just done.
    case CMaskEngine::KeyAction::PassDefault: QLineEdit::keyPressEvent(e); return;
    case CMaskEngine::KeyAction::Done:
    case CMaskEngine::KeyAction::PassChar: break;
    }
    Show(true);
    RingIfRefused(beeps);
    e->accept();
}

void CMaskEdit::focusInEvent(QFocusEvent* e)
{
    // Runs first because QLineEdit may select the text itself on focus by Tab; the engine's choice
    // below then replaces that selection.
    QLineEdit::focusInEvent(e);
    // The keys come back from a menu (its own context menu): the caret and the selection stay,
    // so that the menu's Paste goes where the operator left them.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    // Stays -1 for focus by keyboard or with the pointer outside the box; the engine then picks
    // the first group in group mode.
    int underMouse = -1;
    if (e->reason() == Qt::MouseFocusReason) {
        const QPoint local = mapFromGlobal(QCursor::pos());
        if (rect().contains(local))
            underMouse = cursorPositionAt(local);
    }
    // If the engine finds no group to select, the selection read here is what Show puts back.
    SyncSelection();
    m_engine.OnFocusIn(underMouse);
    Show();
}

void CMaskEdit::mousePressEvent(QMouseEvent* e)
{
    if (IsControlButton(e->button()))
        QLineEdit::mousePressEvent(e);
}

void CMaskEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (IsControlButton(e->button()))
        QLineEdit::mouseDoubleClickEvent(e);
}

void CMaskEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (!IsControlButton(e->button()))
        return;
    QLineEdit::mouseReleaseEvent(e);
    // A right click leaves the selection as it is, ready for the context menu.
    if (e->button() != Qt::LeftButton)
        return;
    SyncSelection();
    m_engine.OnMouseUp();
    Show();
}

void CMaskEdit::OnTextChanged(const QString& text)
{
    if (m_updating)
        return;
    // A text from outside is taken like an assignment; refused, the old text comes back.
    const int beeps = m_engine.BeepCount();
    // The text is tried whole with its literals first, then by the SetWindowText rule: with digit
    // codes, "1234" fails against "__.__" at the dot but fits when only input characters are
    // expected. Neither call counts a beep, so the bell is rung here.
    if (text != m_engine.GetValue() && !m_engine.SetValue(text, true) && !m_engine.SetWindowText(text))
        QApplication::beep();
    // The refused text may have been longer than the one that comes back, so the caret is limited
    // to the engine's value.
    const int caret = std::min(int(m_engine.GetValue().length()), cursorPosition());
    m_engine.SetSelection(caret, caret);
    Show();
    RingIfRefused(beeps);
}

#include "moc_MaskEdit.cpp"
