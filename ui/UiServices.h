#pragma once

// What the user-interface framework uses of the core services (profile, language, logged-in
// user, rights column of [User]) behind one small seam. The framework calls only these
// functions; each forwards to the process-wide core object (g_property, g_language, g_user,
// CDataBase) unless a test installed a stand-in.

#include "core/HarbixApi.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>

// The profile as the framework uses it: a current container selected by FindContainer, then
// keyed reads and writes. Mirrors CPropertiesManager.
class HARBIX_API CUiProfile {
public:
    virtual ~CUiProfile() = default;
    virtual int FindContainer(const QString& name, int create) = 0;
    virtual int GetProperty(const QString& key, QString& value) = 0;
    virtual int GetProperty(const QString& key, int& value) = 0;
    virtual int SetProperty(const QString& key, const QString& value) = 0;
    virtual int SetProperty(const QString& key, int value) = 0;
    virtual int SetProperty(const QString& key, unsigned value) = 0;
};

// An in-memory profile for tests.
class HARBIX_API CMemoryProfile : public CUiProfile {
public:
    int FindContainer(const QString& name, int create) override;
    int GetProperty(const QString& key, QString& value) override;
    int GetProperty(const QString& key, int& value) override;
    int SetProperty(const QString& key, const QString& value) override;
    int SetProperty(const QString& key, int value) override;
    int SetProperty(const QString& key, unsigned value) override;

    bool HasContainer(const QString& name) const { return m_containers.contains(name); }
    QMap<QString, QString> Container(const QString& name) const { return m_containers.value(name); }

private:
    QMap<QString, QMap<QString, QString>> m_containers;
    QString m_current;
    bool m_hasCurrent = false;
};

// The profile the framework reads and writes: g_property unless SetUiProfile installed another
// one (a test's); nullptr restores g_property.
HARBIX_API CUiProfile* UiProfile();
HARBIX_API void SetUiProfile(CUiProfile* profile);

// Language texts: (type, main id, string id). Leaves text unchanged and returns 0 when the
// text is missing, so callers preset a fallback.
using UiTextLookup = int (*)(int type, unsigned mainId, unsigned stringId, QString& text);
HARBIX_API int UiGetString(int type, unsigned mainId, unsigned stringId, QString& text);
// UiGetString for a lookup whose miss is an answer (a help file an installation may not have):
// the language notes nothing missing.
HARBIX_API int UiFindString(int type, unsigned mainId, unsigned stringId, QString& text);
HARBIX_API void SetUiTextLookup(UiTextLookup lookup);

// The language's user-interface font and the pane caption colours.
HARBIX_API QFont UiFont();
HARBIX_API QFont UiBoldFont();
HARBIX_API QColor UiPaneTitleColor(int highlighted);

// The logged-in operator: id (0 or less: nobody) and rights text of the active subsystem.
struct HARBIX_API UiUserAccess {
    int (*userId)() = nullptr;
    QString (*rights)() = nullptr;
    void (*setRights)(const QString&) = nullptr;
};
HARBIX_API int UiUserId();
HARBIX_API QString UiUserRights();
HARBIX_API void UiSetUserRights(const QString& rights);
HARBIX_API void SetUiUserAccess(const UiUserAccess& access);

// Reads the rights text of userId from the column named column of table [User] in the
// system database. 0 and rights set when a row was found; negative otherwise.
using UiRightsReader = int (*)(int userId, const QString& column, QString& rights);
HARBIX_API int UiReadUserRights(int userId, const QString& column, QString& rights);
HARBIX_API void SetUiRightsReader(UiRightsReader reader);
inline constexpr int kRightsNoRow = -1;
inline constexpr int kRightsDbError = -2;
inline constexpr int kRightsBadColumn = -3;
