#pragma once

#include "core/HarbixApi.h"
#include "ui/FrameworkMessages.h"
#include "ui/skin/Picture.h"
#include "ui/dialogs/DlgBase.h"
#include "ui/dialogs/LoginRules.h"

#include <QFont>
#include <QPoint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: a frameless picture ("login.png" of the program folder) with the name and
// password boxes and the expert-mode check box, dragged by any place that is not a control.
// The caller puts the name to offer into g_user.m_strUserName first; exec() gives IDOK when
// the logged-in operator or expert mode changed, IDCANCEL otherwise (see LogIn).
class HARBIX_API CDlgLogin : public CDlgBase {
    Q_OBJECT
public:
    explicit CDlgLogin(QWidget* parent = nullptr);

    QLineEdit* NameBox() const { return m_name; }
    QLineEdit* PasswordBox() const { return m_password; }
    QCheckBox* ExpertBox() const { return m_expert; }
    const CPicture& Picture() const { return m_picture; }

    void accept() override;  // the log-in button and Enter

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Focus(LoginField field);

    CPicture m_picture;
    QFont m_titleFont;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_expert = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// The logged-in operator changes his own password. exec() gives IDOK after a stored change.
class HARBIX_API CDlgChangePwd : public CDlgBase {
    Q_OBJECT
public:
    explicit CDlgChangePwd(QWidget* parent = nullptr);

    QLineEdit* OldBox() const { return m_old; }
    QLineEdit* NewBox() const { return m_new; }
    QLineEdit* RepeatBox() const { return m_repeat; }

    void accept() override;

private:
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_repeat = nullptr;
};

// Entries for the shell: run the dialog modally and give its result (IDOK or IDCANCEL).
HARBIX_API int RunLoginDialog(QWidget* parent = nullptr);
HARBIX_API int RunChangePasswordDialog(QWidget* parent = nullptr);
