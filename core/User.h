#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <cstdint>

// An operator: record id, name, stored password credential and the rights of the active
// subsystem. g_user is the one logged in (id 0: nobody).
//
// Rights text: 20 hexadecimal digits holding rights 0..79, right 0 being the top bit of the
// first digit. Rights words: three 32-bit words, right n is bit 31 - n % 32 of word n / 32;
// the lower half of word 2 is unused.
class HARBIX_API CUser {
public:
    static constexpr int kRightCount = 80;
    static constexpr int kRightDigits = 20;

    int m_nUserID = 0;
    QString m_strUserName = QStringLiteral("Demo");
    QString m_strPassword;  // the stored credential, never a clear password
    QString m_strRight = QStringLiteral("00000000000000000000");

    int HasRight(int n) const;
    void SetRight(int n, int grant);
    void GetAllRight(uint32_t* words) const;
    void SetAllRight(const uint32_t* words);

    static void SetRight(uint32_t* words, int n, int grant);
    static QString FormatRight(const uint32_t* words);

    // A new salted credential: "$pbkdf2-sha256$<iterations>$<salt>$<key>" (Base64 salt and key).
    // When no random salt or key can be made, UnusableCredential(), which no password matches.
    static QString HashPassword(const QString& password);
    static QString UnusableCredential();
    // 1 when the password matches a salted credential, or a legacy one keyed by the operator's name.
    static int CheckPassword(const QString& password, const QString& stored, const QString& userName);

    // The legacy reversible form, kept only so that older credentials can be checked.
    static void PasswordEncode(QString& text, const QString& key);
    static void PasswordDecode(QString& text, const QString& key);
};

HARBIX_API extern CUser g_user;
HARBIX_API CUser* GetGlobalUser();

