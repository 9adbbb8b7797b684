/*
 * Calls for profile, texts, fonts, user and rights are routed either to an installed replacement
 * or to the process-wide core objects. For the profile, texts, user and rights, the choice is made
 * anew on each call from file-level pointers, where null means the core object, so a Set function
 * takes effect at once and passing null undoes it. Fonts and colours have no replacement and fall
 * back to built-in values when the language supplies none. CMemoryProfile is a profile held in
 * maps; as with any CUiProfile, FindContainer must select a container before properties are read
 * or written.
 */
#include "ui/UiServices.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"

#include <QApplication>
#include <QRegularExpression>

// ---- profile -------------------------------------------------------------------------------

int CMemoryProfile::FindContainer(const QString& name, int create)
{
    if (!m_containers.contains(name)) {
        if (!create) {
            // A failed search also drops the earlier selection, so later reads and writes fail
            // instead of landing in the previous container.
            m_hasCurrent = false;
            return 0;
        }
        m_containers.insert(name, {});
    }
    m_current = name;
    m_hasCurrent = true;
    return 1;
}

int CMemoryProfile::GetProperty(const QString& key, QString& value)
{
    if (!m_hasCurrent)
        return 0;
    // m_hasCurrent is set only once the container exists, so this operator[] finds an entry and
    // does not insert one.
    const auto& c = m_containers[m_current];
    const auto it = c.find(key.trimmed());
    if (it == c.end())
        return 0;
    // The output is written only on a hit; on a miss the caller's preset value survives.
    value = *it;
    return 1;
}

int CMemoryProfile::GetProperty(const QString& key, int& value)
{
    QString text;
    if (!GetProperty(key, text))
        return 0;
    // Parsing stops at the first character that is not a digit: "12px" reads as 12 and "abc" as 0,
    // both with return value 1. Only a missing key or container returns 0.
    value = static_cast<int>(std::strtol(text.trimmed().toLatin1().constData(), nullptr, 10));
    return 1;
}

int CMemoryProfile::SetProperty(const QString& key, const QString& value)
{
    const QString k = key.trimmed();
    // The key "name" is refused in any letter case, and so is one that is blank after trimming.
    // Other keys are case-sensitive, and writing an existing one replaces its value.
    if (!m_hasCurrent || k.isEmpty() || k.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
        return 0;
    m_containers[m_current].insert(k, value);
    return 1;
}

int CMemoryProfile::SetProperty(const QString& key, int value)
{
    return SetProperty(key, QString::number(value));
}

int CMemoryProfile::SetProperty(const QString& key, unsigned value)
{
    return SetProperty(key, QString::number(value));
}

namespace {

// The process profile (profile.xml).
class CoreProfile final : public CUiProfile {
public:
    int FindContainer(const QString& name, int create) override { return g_property.FindContainer(name, create); }
    int GetProperty(const QString& key, QString& value) override { return g_property.GetProperty(key, value); }
    int GetProperty(const QString& key, int& value) override { return g_property.GetProperty(key, value); }
    int SetProperty(const QString& key, const QString& value) override { return g_property.SetProperty(key, value); }
    int SetProperty(const QString& key, int value) override { return g_property.SetProperty(key, value); }
    int SetProperty(const QString& key, unsigned value) override
    {
        return g_property.SetProperty(key, static_cast<uint32_t>(value));
    }
};

// The adapter is built on first use, so it does not depend on the initialization order of globals.
// It holds no state: the selected container lives in g_property and is shared with other users of
// that object.
CUiProfile& DefaultProfile()
{
    static CoreProfile profile;
    return profile;
}

// Not owned: nothing here deletes the profile, so whoever installs one must keep it alive until it
// is replaced or reset.
CUiProfile* g_uiProfile = nullptr;
UiTextLookup g_textLookup = nullptr;
UiUserAccess g_userAccess;
UiRightsReader g_rightsReader = nullptr;

int ReadRightsFromDatabase(int userId, const QString& column, QString& rights)
{
    // The column name comes from a plug-in constant; it is checked before it becomes SQL text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    // A column name cannot be a bound parameter, so it has to be inserted into the statement,
    // while the user id is bound. A name passes with 1 to 64 letters, digits or underscores and no
    // leading digit; others are turned away before the database is opened.
    if (!identifier.match(column).hasMatch())
        return kRightsBadColumn;
    CDataBase db(nullptr);
    if (db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType()) < 0)
        return kRightsDbError;
    const QString sql = QStringLiteral("SELECT \"%1\" FROM \"User\" WHERE UserID = ?").arg(column);
    if (db.Query(sql, QVariantList{userId}, 0, 1) < 0)
        return kRightsDbError;
    // A query that succeeds without a row gets its own code, which lets callers tell an unknown
    // user from a database error. rights stays untouched on every negative return.
    if (!db.HasData(1))
        return kRightsNoRow;
    rights = db.GetField(column).toString();
    return 0;
}

} // namespace

CUiProfile* UiProfile()
{
    return g_uiProfile ? g_uiProfile : &DefaultProfile();
}

void SetUiProfile(CUiProfile* profile)
{
    g_uiProfile = profile;
}

// ---- language ------------------------------------------------------------------------------

int UiGetString(int type, unsigned mainId, unsigned stringId, QString& text)
{
    return g_textLookup ? g_textLookup(type, mainId, stringId, text) : g_language.GetString(type, mainId, stringId, text);
}

int UiFindString(int type, unsigned mainId, unsigned stringId, QString& text)
{
    // An installed lookup serves both functions alike; only the language object distinguishes a
    // plain get from a find.
    return g_textLookup ? g_textLookup(type, mainId, stringId, text) : g_language.FindString(type, mainId, stringId, text);
}

void SetUiTextLookup(UiTextLookup lookup)
{
    g_textLookup = lookup;
}

QFont UiFont()
{
    if (const QFont* font = g_language.GetFont())
        return *font;
    QFont f = QApplication::font();
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    return f;
}

QFont UiBoldFont()
{
    if (const QFont* font = g_language.GetBoldFont())
        return *font;
    // A language that has a regular font but no bold one gets its own font made bold, because
    // UiFont tries the language first.
    QFont f = UiFont();
    f.setWeight(QFont::Bold);
    return f;
}

QColor UiPaneTitleColor(int highlighted)
{
    if (const CSkinParameter* skin = g_language.GetSkin())
        return (highlighted ? skin->HilightPaneTitleClr : skin->PaneTitleClr).ToQColor();
    // A default-constructed skin supplies the colours when the language has none loaded.
    const CSkinParameter defaults;
    return (highlighted ? defaults.HilightPaneTitleClr : defaults.PaneTitleClr).ToQColor();
}

// ---- user ----------------------------------------------------------------------------------

int UiUserId()
{
    // Each hook is tested separately, so a replacement may cover just the id and leave the rights
    // with g_user. The rights getter and setter should be installed together, or a written value
    // will not be read back.
    return g_userAccess.userId ? g_userAccess.userId() : g_user.m_nUserID;
}

QString UiUserRights()
{
    return g_userAccess.rights ? g_userAccess.rights() : g_user.m_strRight;
}

void UiSetUserRights(const QString& rights)
{
    if (g_userAccess.setRights)
        g_userAccess.setRights(rights);
    else
        g_user.m_strRight = rights;
}

void SetUiUserAccess(const UiUserAccess& access)
{
    g_userAccess = access;
}

int UiReadUserRights(int userId, const QString& column, QString& rights)
{
    return g_rightsReader ? g_rightsReader(userId, column, rights) : ReadRightsFromDatabase(userId, column, rights);
}

void SetUiRightsReader(UiRightsReader reader)
{
    g_rightsReader = reader;
}
