#pragma once

#include "core/HarbixApi.h"
#include "ui/dialogs/DlgMessage.h"

#include <QString>

// The rules of the login and of the password change, without windows: they read and write table
// [User], the logged-in operator g_user, expert mode, the profile container "Version" and the
// operator log, and tell the dialog what to show and where to put the focus.

// The box that gets the focus, with its text selected, after a refusal.
enum class LoginField { None, Name, Password, OldPassword, NewPassword };

struct LoginAnswer {
    int result = 0;  // 0: stay in the dialog; IDOK or IDCANCEL: end it with that result
    DlgMessage message;
    LoginField focus = LoginField::None;
};

// The name that is looked up: the typed one without apostrophes and double quotes.
HARBIX_API QString LoginLookupName(const QString& typed);

// Before the login at start-up: offers "Administrator", or the last operator of the profile
// container "Version" ("LastUser"), in g_user's name, and restores expert mode ("ExpertMode").
HARBIX_API void PrepareLogin();

// Logs the operator in. The name is compared without regard to letter case, the password as
// typed. A credential still in the legacy form is replaced by the salted form of the typed
// password. IDOK when another operator logged in, or the same one changed expert mode;
// IDCANCEL when the same operator logged in again without a change.
HARBIX_API LoginAnswer LogIn(const QString& typedName, const QString& password, bool expertMode);

struct ChangePwdAnswer {
    int result = 0;            // 0: stay; IDOK: stored
    bool askEmpty = false;     // ask `message` (OK/Cancel); on OK call again with emptyConfirmed
    DlgMessage message;
    LoginField focus = LoginField::None;
};

// Replaces the logged-in operator's password. The new password and its repetition are taken
// without blanks at either end; an empty new password is stored only once confirmed.
HARBIX_API ChangePwdAnswer ChangePassword(const QString& oldPassword, const QString& newPassword,
                                          const QString& repeated, bool emptyConfirmed);
