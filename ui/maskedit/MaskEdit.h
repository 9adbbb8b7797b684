#pragma once

// An edit box that restricts typed, pasted and assigned text to a pattern (see CMaskEngine).
// Without a mask it is a plain edit that may still refuse characters through its valid or
// invalid lists; the pane tool bars and the grid editors use it so.
//
// Assign text with SetWindowText (or QLineEdit::setText, which takes the same check) and read
// it with GetWindowText: by default reading returns only the characters at input positions.
// QLineEdit::text() shows the whole value, literals included.

#include "core/HarbixApi.h"
#include "ui/maskedit/MaskEngine.h"

#include <QLineEdit>

#include <functional>

class HARBIX_API CMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMaskEdit(QWidget* parent = nullptr);
    ~CMaskEdit() override;

    void EnableMask(const QString& mask, const QString& inputTemplate, QChar placeholder);
    void DisableMask();
    void SetValidChars(const QString& chars);
    void SetInvalidChars(const QString& chars);
    void EnableGetMaskedCharsOnly(bool enable);
    void EnableSetMaskedCharsOnly(bool enable);
    void EnableSelectByGroup(bool enable);
    void EnableHomeEndWhole(bool enable);
    // Upper or lower case for typed characters.
    void SetCaseMode(CMaskEngine::CaseMode mode);
    // A numbers-only box: only digits can be typed.
    void SetDigitsOnly(bool digitsOnly);
    // Plain editing stops at limit characters (0: none).
    void SetLimitText(int limit);

    QString GetValue() const { return m_engine.GetValue(); }
    QString GetMaskedValue() const { return m_engine.GetMaskedValue(); }
    bool SetValue(const QString& text, bool withLiterals);
    QString GetWindowText() const { return m_engine.GetWindowText(); }
    // false leaves the control unchanged.
    bool SetWindowText(const QString& text);

    bool IsListChar(QChar c) const { return m_engine.IsListChar(c); }
    bool CheckChar(QChar c, int position) const { return m_engine.CheckChar(c, position); }
    void GetGroupBounds(int& start, int& end, int position, bool forward) const
    {
        m_engine.GetGroupBounds(start, end, position, forward);
    }
    void SelectGroup(int position);

    // Owners may accept other characters for an input code.
    virtual bool IsMaskedChar(QChar c, QChar maskCode) const;

    const CMaskEngine& Engine() const { return m_engine; }

signals:
    // A key, a paste or a cut was refused (besides the bell): owners may say why where the
    // operator looks.
    void inputRefused();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    // Only the left and right buttons act on the edit: another one neither moves the caret nor
    // pastes.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // The standard menu, whose Cut, Paste and Delete edit as the keys do (mask, lists, limit).
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Asks the control's own IsMaskedChar, so that owners' overrides take effect.
    class HookedEngine : public CMaskEngine {
    public:
        explicit HookedEngine(const CMaskEdit* edit) : m_edit(edit) {}
        bool IsMaskedChar(QChar c, QChar maskCode) const override { return m_edit->IsMaskedChar(c, maskCode); }

    private:
        const CMaskEdit* m_edit;
    };

    // Selection and caret of the widget into the engine, and the engine's text back out.
    void SyncSelection();
    // asEdit: the operator's own change, which Undo takes back as the platform's edit does;
    // otherwise an assignment, after which there is nothing to undo.
    void Show(bool asEdit = false);
    void RingIfRefused(int beepsBefore);
    void DoPaste();
    void DoCut();
    // An edit of the control's own (paste, cut, clear) shown as the operator's change.
    void RunEdit(const std::function<void()>& edit);
    void OnTextChanged(const QString& text);

    HookedEngine m_engine;
    bool m_updating = false;  // set while the control itself writes its text
};
