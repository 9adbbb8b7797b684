#pragma once

#include "core/HarbixApi.h"
#include "ui/propgrid/DateFieldTyping.h"

#include <QDateTimeEdit>
#include <QFont>
#include <QPointer>
#include <QWidget>

// The sign of a value that an editor's row or cell refuses: the editor's text in red, selected or
// not (false puts the palette's colours back).
HARBIX_API void ShowTextRefused(QWidget* editor, bool refused);

// A borderless pop-up that shows the full text of a cut-off cell over it. It never takes the
// focus; mouse input on it hides it and goes on to the owner at the same place.
class HARBIX_API CInplaceToolTip : public QWidget {
public:
    explicit CInplaceToolTip(QWidget* owner);

    // Shows text over the screen rectangle; nothing happens when both equal the last ones.
    void Track(const QRect& rect, const QString& text);
    void Hide();        // keeps text and rectangle: tracking them again does nothing
    void Deactivate();  // forgets text and rectangle and hides
    void SetTextMargin(int margin) { m_margin = margin; }
    QRect GetLastRect() const { return m_lastRect; }
    const QString& GetText() const { return m_text; }
    void SetTipFont(const QFont* font);

    // The wrapping width of a text with a line feed.
    static constexpr int kWrapWidth = 200;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QFont TipFont() const;

    QString m_text;
    QRect m_lastRect;
    int m_margin = 10;
    bool m_hasFont = false;
    QFont m_font;
    QPointer<QWidget> m_owner;
};

// The date-time picker placed over a cell while it is edited: no frame, so that it fits the
// cell exactly. It is worked as the platform's picker: a click or Left and Right select a whole
// field, digits replace it, F4 and Alt+Down open the calendar. A date typed as it shows, with
// other separators or with none fills the fields in order (DateFieldTyping). A date it cannot hold
// as typed (before its range, 29 February of a common year, a day typed past its field) is shown
// as typed, in red, and refused; typing goes on in that text until it reads as a date again.
// Ctrl+A takes the whole value for a new one: the digits typed next fill it from its first field.
class HARBIX_API CInplaceDateTime : public QDateTimeEdit {
public:
    explicit CInplaceDateTime(QWidget* parent = nullptr);
    // An editor opened again over a new value: typing starts afresh in the first field.
    void StartTyping();
    // Takes a last field still being typed; false when a field holds another number than the one
    // the operator gave it (the value typed cannot be held, so none is taken).
    bool TakeTypedValue();
    bool ShowsRefusal() const { return m_refused; }
    // What the picker shows: the text typed while it refuses it, else its own.
    QString ShownText() const;
    // Shows `typed`, a text it refused before, as refused; the typing goes on in it from its first
    // field. A text without the picker's fields is not shown.
    void ShowRefusedText(const QString& typed);
    // Opens the drop-down calendar of a picker that has one.
    void DropCalendar();
    // A picker whose check box is cleared shows its date greyed.
    void ShowNoDate(bool noDate);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SelectField(int field);
    void ShowRefusal(bool refused);
    void UpdateTextColour();
    // The picker's own text of its value.
    QString ValueText() const;
    // What was typed can no longer be held: the picker shows it, in red, from field `field` on.
    void Diverge(int field);
    // A key while the picker shows what was typed.
    void TypeInTypedText(QKeyEvent* e);
    // The typed text reads as a date the picker holds: it takes it and shows its own text again.
    bool TakeTypedText(bool whenFieldDone);
    // The picker's own value counts again (the arrows, the wheel, the calendar): the typed text goes.
    void DropTypedText();
    void ShowTypedText();
    void HideTypedText();

    DateFieldTyping m_typing;
    bool m_inKey = false;
    bool m_refused = false;
    bool m_noDate = false;
    bool m_diverged = false;   // the picker shows what was typed, not its own text
    bool m_replacing = false;  // Ctrl+A took the whole value: the next key starts in the first field
};
