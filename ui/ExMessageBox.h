#pragma once

// The framework's message box: button captions, caption and font from the current language,
// one extra button set (save, discard, cancel), sized to its text.

#include "core/HarbixApi.h"
#include "core/MessageBoxState.h"

#include <QDialog>
#include <QFontMetrics>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QFrame;

// Which buttons a type shows and what they answer. Buttons: 0 first, 1 middle, 2 last.
struct HARBIX_API ExMessageBoxButtons {
    int shown[3] = {0, 0, 0};
    int slot[3] = {0, 1, 2};             // template position each button stands at
    unsigned textId[3] = {0, 0, 0};      // language text (1, 2, textId)
    int result[3] = {0, 0, 0};
    int escapeResult = 0;                // Esc or the close box
};
HARBIX_API ExMessageBoxButtons ExMessageBoxButtonSet(unsigned type);

enum class ExMessageBoxIcon { Error, Question, Information, Warning, None };
// None for a plain box (MB_PLAIN); otherwise by the icon bits, the warning icon for none.
HARBIX_API ExMessageBoxIcon ExMessageBoxIconOf(unsigned type);

// Box geometry in pixels, from the template and the measured text.
struct HARBIX_API ExMessageBoxGeometry {
    int dialogWidth, dialogHeight;
    int textLeft, textTop, textWidth, textHeight;
    int buttonsLeft, buttonsRight, buttonsTop;   // from the first to the last template button
};
// The template geometry (a plain box's text takes the icon's place), and the geometry after
// fitting a text of textWidth x textHeight.
HARBIX_API ExMessageBoxGeometry ExMessageBoxTemplate(bool plain = false);
HARBIX_API ExMessageBoxGeometry FitExMessageBox(const ExMessageBoxGeometry& t, int textWidth, int textHeight);
inline constexpr int kExMessageBoxMinTextHeight = 32;
// The text's size in the box: its lines as written (each line break starts one), measured with
// metrics; a text wider than textWidth wraps at textWidth and keeps that width.
HARBIX_API QSize MeasureExMessageBoxText(const QFontMetrics& metrics, const QString& text, int textWidth);

// Where a box of this size opens (its top left): centred on its owner's rectangle, or on the
// screen without an owner (an empty rectangle), and moved back inside the screen's area.
HARBIX_API QPoint ExMessageBoxPosition(const QRect& owner, const QSize& box, const QRect& screen);

class HARBIX_API CExMessageBox : public QDialog {
public:
    CExMessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent = nullptr);

    QPushButton* Button(int index) const { return m_buttons[index]; }
    const QString& Text() const { return m_text; }
    unsigned Type() const { return m_type; }

    void accept() override;
    void reject() override;

protected:
    // Opens centred on the window of its parent.
    void showEvent(QShowEvent* e) override;

private:
    void Layout();
    void Answer(int index);

    QString m_text;
    QString m_caption;
    unsigned m_type;
    ExMessageBoxButtons m_set;
    QLabel* m_icon = nullptr;
    QLabel* m_textLabel = nullptr;
    QFrame* m_separator = nullptr;
    QPushButton* m_buttons[3] = {nullptr, nullptr, nullptr};
};

// Shows the box modally, centred on the window that raised it (the modal window the operator
// works in, else the active window); returns the code of the answer. A null caption shows text
// (0, 0, 0).
HARBIX_API int ExMessageBox(const QString& text, unsigned type, const QString* caption = nullptr);
