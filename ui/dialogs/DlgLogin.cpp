/*
 * Runs two modal dialogs, one to log in and one to change the password, and leaves the checks to
 * the rule functions LogIn and ChangePassword. accept() passes them the typed texts and gets an
 * answer: a nonzero result closes the dialog with that value, while zero keeps it open, moves the
 * focus and shows the answer's message. The login window has no frame, so it paints its own title
 * and is moved by its mouse handlers.
 */
#include "ui/dialogs/DlgLogin.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/LineEditLimit.h"
#include "ui/TextFit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kLoginNameLimit = 100;
constexpr int kLoginPasswordLimit = 20;
constexpr int kTitleX = 12, kTitleY = 18;  // where the title's text cell starts
constexpr int kTitleHeight = 15;
const QColor kNoPictureColor(0x2B, 0x4A, 0x6F);

// Both dialogs make their password boxes here, so the same length limit holds where a password is
// set and where it is typed to log in.
QLineEdit* PasswordEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    SetMaxLengthWhole(edit, kLoginPasswordLimit);
    return edit;
}

} // namespace

CDlgLogin::CDlgLogin(QWidget* parent) : CDlgBase(parent)
{
    // No frame at all: the toolkit gives a frame back to a customized frame with a close button.
    setWindowFlags((windowFlags() & ~Qt::CustomizeWindowHint) | Qt::FramelessWindowHint);
    setFixedSize(DluX(199), DluY(122));
    m_picture.Load(ProgramFolder() + QStringLiteral("login.png"));
    // No frame shows this title; paintEvent reads it back through windowTitle() and draws it.
    setWindowTitle(LangText(0, 0, 0));

    m_nameLabel = new QLabel(LangText(0, 0, 22), this);
    m_passwordLabel = new QLabel(LangText(0, 0, 23), this);
    m_name = new QLineEdit(this);
    SetMaxLengthWhole(m_name, kLoginNameLimit);
    m_name->setText(g_user.m_strUserName);
    m_password = PasswordEdit(this);
    m_expert = new QCheckBox(LangText(0, 0, 24), this);
    m_expert->setChecked(GetVersionControl()->m_bExpertMode != 0);
    m_ok = new QPushButton(LangText(1, 2, 1), this);
    m_cancel = new QPushButton(LangText(1, 2, 2), this);
    m_ok->setDefault(true);
    ApplyLanguageFont();

    const int labelX = DluX(20), editX = DluX(62), editW = DluX(118), rowH = DluY(12);
    m_nameLabel->setGeometry(labelX, DluY(40), editX - labelX, rowH);
    m_name->setGeometry(editX, DluY(40), editW, rowH);
    m_passwordLabel->setGeometry(labelX, DluY(58), editX - labelX, rowH);
    m_password->setGeometry(editX, DluY(58), editW, rowH);
    m_expert->setGeometry(editX, DluY(76), editW, rowH);
    m_ok->setGeometry(DluX(76), DluY(98), DluX(50), DluY(14));
    m_cancel->setGeometry(DluX(130), DluY(98), DluX(50), DluY(14));
    // Labels sit on the picture; the check box keeps a white field under its text.
    m_expert->setAutoFillBackground(true);
    QPalette white = m_expert->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_expert->setPalette(white);

    m_titleFont = QFont(QStringLiteral("Arial"));
    m_titleFont.setPixelSize(kTitleHeight);
    m_titleFont.setBold(true);

    connect(m_ok, &QPushButton::clicked, this, &CDlgLogin::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgLogin::reject);
}

void CDlgLogin::accept()
{
    const LoginAnswer answer = LogIn(m_name->text(), m_password->text(), m_expert->isChecked());
    if (answer.result != 0) {
        done(answer.result);
        return;
    }
    // The focus moves first because ShowMessage waits for the user; when the message closes, he
    // can go on typing in the right box.
    Focus(answer.focus);
    ShowMessage(answer.message);
}

// Selects the text of the box as well, so that typing replaces it. A field that is neither name
// nor password leaves the focus where it is.
void CDlgLogin::Focus(LoginField field)
{
    QLineEdit* box = field == LoginField::Name ? m_name : field == LoginField::Password ? m_password : nullptr;
    if (box == nullptr)
        return;
    box->setFocus();
    if (field != LoginField::Name || !box->text().isEmpty())
        box->selectAll();
}

void CDlgLogin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.HasLoad())
        painter.drawImage(rect(), m_picture.Image());
    else
        painter.fillRect(rect(), kNoPictureColor);
    painter.setPen(Qt::white);
    painter.setFont(m_titleFont);
    const QFontMetrics metrics(m_titleFont);
    // drawText takes the baseline, not the top of the cell, so the ascent is added: with an ascent
    // of 14 the baseline lies at 18 + 14 = 32.
    painter.drawText(QPoint(kTitleX, kTitleY + metrics.ascent()), windowTitle());
}

void CDlgLogin::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        // The point that was gripped stays under the mouse. A window at (100, 100) pressed at
        // (130, 110) gives the offset (30, 10); with the mouse at (150, 140) it moves to (120,
        // 130).
        m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    CDlgBase::mousePressEvent(e);
}

void CDlgLogin::mouseMoveEvent(QMouseEvent* e)
{
    // The flag tells that the press began on the dialog itself; the button test keeps the window
    // from following the mouse after a release that went elsewhere.
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - m_dragOffset);
    CDlgBase::mouseMoveEvent(e);
}

void CDlgLogin::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragging = false;
    CDlgBase::mouseReleaseEvent(e);
}

CDlgChangePwd::CDlgChangePwd(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, 1, 0));
    // The arrays run in step, one entry per row. boxes holds the addresses of the members, so the
    // loop fills m_old, m_new and m_repeat themselves.
    const unsigned labelTexts[] = {1, 2, 3};
    QLineEdit** boxes[] = {&m_old, &m_new, &m_repeat};
    QLabel* labels[3] = {};
    for (int i = 0; i < 3; ++i) {
        labels[i] = new QLabel(LangText(1, 1, labelTexts[i]), this);
        *boxes[i] = PasswordEdit(this);
    }
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* ok = new QPushButton(LangText(1, 2, 1), this);
    auto* cancel = new QPushButton(LangText(1, 2, 2), this);
    ok->setDefault(true);
    ApplyLanguageFont();

    // The labels' column is as wide as its longest label; the rest moves right by what it grew.
    const int labelX = DluX(10), editW = DluX(90), rowH = DluY(12);
    QStringList texts;
    for (QLabel* label : labels)
        texts << label->text();
    // The labels are measured after ApplyLanguageFont, in the font they will show. If 78 units are
    // 120 pixels and FitWidth gives 135, grown is 15: boxes and buttons move right by 15 and the
    // dialog gets 15 wider, while the boxes keep their width.
    const int labelW = FitWidth(DluX(78), labels[0]->fontMetrics(), texts, 2 * labels[0]->margin() + 1);
    const int grown = labelW - DluX(78);
    const int editX = labelX + labelW;
    setFixedSize(DluX(188) + grown, DluY(94));
    for (int i = 0; i < 3; ++i) {
        labels[i]->setGeometry(labelX, DluY(10 + 18 * i), labelW, rowH);
        (*boxes[i])->setGeometry(editX, DluY(10 + 18 * i), editW, rowH);
    }
    separator->setGeometry(labelX, DluY(66), width() - 2 * labelX, 2);
    ok->setGeometry(DluX(74) + grown, DluY(74), DluX(50), DluY(14));
    cancel->setGeometry(DluX(128) + grown, DluY(74), DluX(50), DluY(14));
    connect(ok, &QPushButton::clicked, this, &CDlgChangePwd::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgChangePwd::reject);
}

void CDlgChangePwd::accept()
{
    // With false, the answer may be a question (askEmpty) instead of a result. On IDOK the same
    // texts go in again with true, and the second answer is handled like a first one. Any other
    // reply leaves the dialog open with the focus in the new-password box.
    ChangePwdAnswer answer = ChangePassword(m_old->text(), m_new->text(), m_repeat->text(), false);
    if (answer.askEmpty) {
        m_new->setFocus();
        if (ShowMessage(answer.message) != IDOK)
            return;
        answer = ChangePassword(m_old->text(), m_new->text(), m_repeat->text(), true);
    }
    if (answer.result != 0) {
        done(answer.result);
        return;
    }
    QLineEdit* box = answer.focus == LoginField::OldPassword ? m_old
                     : answer.focus == LoginField::NewPassword ? m_new
                                                               : nullptr;
    if (box) {
        box->setFocus();
        box->selectAll();
    }
    ShowMessage(answer.message);
}

int RunLoginDialog(QWidget* parent)
{
    CDlgLogin dialog(parent);
    return dialog.exec();
}

int RunChangePasswordDialog(QWidget* parent)
{
    CDlgChangePwd dialog(parent);
    return dialog.exec();
}

#include "moc_DlgLogin.cpp"
