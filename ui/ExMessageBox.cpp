/*
 * Shows a modal message box laid out from a fixed pixel template that is resized to its text. The
 * type value drives the rest: its low bits pick the button set with its answers, its icon bits
 * pick the picture, and the plain bit drops the icon. ExMessageBox chooses title and owner and
 * runs a CExMessageBox, whose constructor makes the children and calls Layout to measure the text,
 * fit the template and place everything. Buttons, Enter, Esc and the close box all end in done()
 * with a code from m_set, which exec returns.
 */
#include "ui/ExMessageBox.h"

#include "ui/DialogFrame.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

namespace {

// The template, in pixels (dialog units of an 8-point dialog font: 1.5 x 1.625 pixels).
constexpr int kDialogWidth = 448, kDialogHeight = 154;
constexpr int kButtonTop = 120, kButtonWidth = 85, kButtonHeight = 22;
// The last position ends at 352 + 85 = 437, the same right edge as the text's 61 + 376.
constexpr int kButtonX[3] = {169, 261, 352};
constexpr int kIconLeft = 10, kIconTop = 9, kBoxIconSize = 32;
constexpr int kTextLeft = 61, kTextTop = 9, kTextWidth = 376, kTextHeight = 91;
constexpr int kSeparatorLeft = 10, kSeparatorTop = 112;

// Built-in captions for the language texts (1, 2, n).
QString ButtonText(unsigned id)
{
    static const char* const fallback[] = {"", "OK", "Cancel", "Save", "Discard", "Yes", "No", "Retry"};
    // The bound must match the table above; an id of 8 or more starts with an empty caption.
    QString text = id < 8 ? QString::fromLatin1(fallback[id]) : QString();
    UiGetString(1, 2, id, text);
    return text;
}

} // namespace

ExMessageBoxButtons ExMessageBoxButtonSet(unsigned type)
{
    ExMessageBoxButtons s;
    switch (type & 0xF) {
    case MB_OK:
        // The second group holds positions, not buttons: a lone OK is button 0 standing at
        // position 2, the rightmost. Esc answers 0 here, not IDOK.
        s = {{1, 0, 0}, {2, 1, 2}, {1, 0, 0}, {IDOK, 0, 0}, 0};
        break;
    case MB_OKCANCEL:
        // Two-button sets use buttons 0 and 2 at positions 1 and 2, so the left position stays
        // empty and button 1 is hidden.
        s = {{1, 0, 1}, {1, 1, 2}, {1, 0, 2}, {IDOK, 0, IDCANCEL}, IDCANCEL};
        break;
    case MB_YESNOCANCEL:
        s = {{1, 1, 1}, {0, 1, 2}, {5, 6, 2}, {IDYES, IDNO, IDCANCEL}, IDCANCEL};
        break;
    case MB_YESNO:
        s = {{1, 0, 1}, {1, 1, 2}, {5, 0, 6}, {IDYES, 0, IDNO}, IDNO};
        break;
    case MB_RETRYCANCEL:
        s = {{1, 0, 1}, {1, 1, 2}, {7, 0, 2}, {IDRETRY, 0, IDCANCEL}, IDCANCEL};
        break;
    case MB_SAVECHANGES:
        // Save answers IDYES and Discard IDNO, so a caller tests the same codes as for
        // MB_YESNOCANCEL.
        s = {{1, 1, 1}, {0, 1, 2}, {3, 4, 2}, {IDYES, IDNO, IDCANCEL}, IDCANCEL};
        break;
    default:
        s = {{1, 1, 1}, {0, 1, 2}, {3, 4, 2}, {0, 0, 0}, 0};
        break;
    }
    return s;
}

ExMessageBoxIcon ExMessageBoxIconOf(unsigned type)
{
    // Tested before the icon bits, so MB_PLAIN wins over an icon given with it.
    if (type & MB_PLAIN)
        return ExMessageBoxIcon::None;
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return ExMessageBoxIcon::Error;
    case MB_ICONQUESTION:
        return ExMessageBoxIcon::Question;
    case MB_ICONINFORMATION:
        return ExMessageBoxIcon::Information;
    default:
        return ExMessageBoxIcon::Warning;
    }
}

ExMessageBoxGeometry ExMessageBoxTemplate(bool plain)
{
    const int textLeft = plain ? kIconLeft : kTextLeft;
    // The right edge stays at 437 either way: a plain text starts at 10 and is 376 + 61 - 10 = 427
    // wide.
    return {kDialogWidth, kDialogHeight, textLeft, kTextTop, kTextWidth + kTextLeft - textLeft, kTextHeight,
            kButtonX[0], kButtonX[2] + kButtonWidth, kButtonTop};
}

QSize MeasureExMessageBoxText(const QFontMetrics& metrics, const QString& text, int textWidth)
{
    // As written first: every line break starts a line, nothing wraps.
    QRect measured = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text);
    if (measured.width() <= textWidth)
        return measured.size();
    measured = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    return {textWidth, measured.height()};
}

ExMessageBoxGeometry FitExMessageBox(const ExMessageBoxGeometry& t, int textWidth, int textHeight)
{
    textHeight = std::max(textHeight, kExMessageBoxMinTextHeight);
    const int leftOffset = t.textLeft;
    const int rightMargin = t.dialogWidth - (t.textLeft + t.textWidth);
    // The box never gets narrower than the full button row, 437 - 169 = 268, even when some
    // buttons are hidden.
    const int contentWidth = std::max(textWidth, t.buttonsRight - t.buttonsLeft);
    // Growth is negative for a text smaller than the template. A 100 x 16 text beside an icon
    // counts as 32 high. The width becomes 61 + 268 + 11 = 340, a growth of -108, so the buttons
    // run from 61 to 329. The height growth is 32 - 91 = -59, which gives a dialog 95 high with
    // its buttons at 61.
    ExMessageBoxGeometry g = t;
    g.dialogWidth = leftOffset + contentWidth + rightMargin;
    const int heightGrowth = textHeight - t.textHeight;
    const int widthGrowth = g.dialogWidth - t.dialogWidth;
    g.dialogHeight = t.dialogHeight + heightGrowth;
    g.textWidth = textWidth;
    g.textHeight = textHeight;
    g.buttonsLeft += widthGrowth;
    g.buttonsRight += widthGrowth;
    g.buttonsTop += heightGrowth;
    return g;
}

QPoint ExMessageBoxPosition(const QRect& owner, const QSize& box, const QRect& screen)
{
    const QPoint centre = owner.isEmpty() ? screen.center() : owner.center();
    QPoint at(centre.x() - box.width() / 2, centre.y() - box.height() / 2);
    // The right and bottom edges first, so that a box larger than the screen keeps its top left.
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - box.width())));
    // QRect's bottom() is top plus height minus 1, hence the + 1.
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - box.height())));
    return at;
}

CExMessageBox::CExMessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent)
    : QDialog(parent), m_text(text), m_caption(caption), m_type(type), m_set(ExMessageBoxButtonSet(type))
{
    setWindowTitle(m_caption);
    setWindowFlags(BoxFrameFlags(Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint));
    setFont(UiFont());
    m_icon = new QLabel(this);
    m_textLabel = new QLabel(m_text, this);
    m_textLabel->setObjectName(QStringLiteral("text"));
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textLabel->setWordWrap(true);
    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(this);
        // A button with the focus takes Enter and shows itself as the default, as the
        // platform's boxes do; the first one is the default again once the focus leaves them.
        m_buttons[i]->setAutoDefault(true);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { Answer(i); });
    }
    m_buttons[0]->setDefault(true);
    // Has to come last: it uses every child made above and the font the label inherits from the
    // dialog.
    Layout();
}

void CExMessageBox::Layout()
{
    const bool plain = ExMessageBoxIconOf(m_type) == ExMessageBoxIcon::None;
    const ExMessageBoxGeometry t = ExMessageBoxTemplate(plain);
    const QSize measured = MeasureExMessageBoxText(QFontMetrics(m_textLabel->font()), m_text, t.textWidth);
    const ExMessageBoxGeometry g = FitExMessageBox(t, measured.width(), measured.height());
    setFixedSize(g.dialogWidth, g.dialogHeight);

    const int widthGrowth = g.dialogWidth - t.dialogWidth;
    const int heightGrowth = g.dialogHeight - t.dialogHeight;
    m_textLabel->setGeometry(g.textLeft, g.textTop, g.textWidth, g.textHeight);
    // Equals g.buttonsRight, so the separator ends flush with the last button.
    const int lastRight = kButtonX[2] + kButtonWidth + widthGrowth;
    m_separator->setGeometry(kSeparatorLeft, kSeparatorTop + heightGrowth, lastRight - kSeparatorLeft, 2);

    for (int i = 0; i < 3; ++i) {
        QPushButton* b = m_buttons[i];
        b->setVisible(m_set.shown[i]);
        // With MB_OK, buttons 0 and 2 both land on position 2; only the visibility set above keeps
        // them apart.
        b->setGeometry(kButtonX[m_set.slot[i]] + widthGrowth, kButtonTop + heightGrowth, kButtonWidth, kButtonHeight);
        b->setText(m_set.shown[i] ? ButtonText(m_set.textId[i]) : QString());
    }

    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    switch (ExMessageBoxIconOf(m_type)) {
    case ExMessageBoxIcon::Error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case ExMessageBoxIcon::Question:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case ExMessageBoxIcon::Information:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case ExMessageBoxIcon::Warning:
    case ExMessageBoxIcon::None:
        break;
    }
    m_icon->setObjectName(QStringLiteral("icon%1").arg(static_cast<int>(ExMessageBoxIconOf(m_type))));
    m_icon->setPixmap(style()->standardIcon(icon).pixmap(kBoxIconSize, kBoxIconSize));
    m_icon->setGeometry(kIconLeft, kIconTop, kBoxIconSize, kBoxIconSize);
    m_icon->setVisible(!plain);
}

void CExMessageBox::showEvent(QShowEvent* e)
{
    // A spontaneous show comes from the window system, such as a restore after minimizing; the box
    // then stays where the user left it.
    if (!e->spontaneous()) {
        // Placed here, not left to the platform: a window manager may put a box without a
        // position anywhere, the screen's corner included.
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // A hidden owner still decides the screen, but its empty rectangle here centres the box on
        // that screen.
        const QRect ownerRect = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
        if (area.isValid() || ownerRect.isValid())
            move(ExMessageBoxPosition(ownerRect, frameGeometry().size(), area.isValid() ? area : ownerRect));
    }
    PrepareBoxFrame(this);
    QDialog::showEvent(e);
}

void CExMessageBox::Answer(int index)
{
    done(m_set.result[index]);
}

void CExMessageBox::accept()
{
    // Enter with no button focused: the first button is the default one.
    Answer(0);
}

void CExMessageBox::reject()
{
    // Replaces QDialog's own reject code, so Esc on a yes/no box answers IDNO.
    done(m_set.escapeResult);
}

int ExMessageBox(const QString& text, unsigned type, const QString* caption)
{
    QString title;
    // Only a null pointer selects the default title; an empty caption is used as given.
    if (caption) {
        title = *caption;
    } else {
        title = QStringLiteral("Korvel");
        UiGetString(0, 0, 0, title);
    }
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    CExMessageBox box(text, title, type, owner);
    // Lives until exec has returned, and is destroyed before the box.
    MessageBoxPopupGuard open;
    return box.exec();
}
