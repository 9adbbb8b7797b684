#include "ui/UiServices.h"

#include "core/ProgramFolder.h"

#include <QApplication>
#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

// ---- profile -------------------------------------------------------------------------------

int CMemoryProfile::FindContainer(const QString& name, int create)
{
    if (!m_containers.contains(name)) {
        if (!create) {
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
    const auto& c = m_containers[m_current];
    const auto it = c.find(key.trimmed());
    if (it == c.end())
        return 0;
    value = *it;
    return 1;
}

int CMemoryProfile::GetProperty(const QString& key, int& value)
{
    QString text;
    if (!GetProperty(key, text))
        return 0;
    value = static_cast<int>(std::strtol(text.trimmed().toLatin1().constData(), nullptr, 10));
    return 1;
}

int CMemoryProfile::SetProperty(const QString& key, const QString& value)
{
    const QString k = key.trimmed();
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

CMemoryProfile& FallbackProfile()
{
    static CMemoryProfile profile;
    return profile;
}

CUiProfile* g_uiProfile = nullptr;
UiTextLookup g_textLookup = nullptr;
UiUserAccess g_userAccess;
UiRightsReader g_rightsReader = nullptr;

// Until the core user object is installed the framework keeps the rights text itself.
QString& LocalRights()
{
    static QString rights = QStringLiteral("00000000000000000000");
    return rights;
}

int ReadRightsFromDatabase(int userId, const QString& column, QString& rights)
{
    // The column name comes from a plug-in constant; it is checked before it becomes SQL text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!identifier.match(column).hasMatch())
        return kRightsBadColumn;
    static QAtomicInt serial;
    const QString connection = QStringLiteral("uirights-%1").arg(serial.fetchAndAddRelaxed(1));
    int result = kRightsDbError;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(ProgramFolder() + QStringLiteral("Database/Property2.mdb"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.prepare(QStringLiteral("SELECT \"%1\" FROM \"User\" WHERE UserID = ?").arg(column))) {
                q.addBindValue(userId);
                if (q.exec()) {
                    result = kRightsNoRow;
                    if (q.next()) {
                        rights = q.value(0).toString();
                        result = 0;
                    }
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace

CUiProfile* UiProfile()
{
    return g_uiProfile ? g_uiProfile : &FallbackProfile();
}

void SetUiProfile(CUiProfile* profile)
{
    g_uiProfile = profile;
}

// ---- language ------------------------------------------------------------------------------

int UiGetString(int type, unsigned mainId, unsigned stringId, QString& text)
{
    return g_textLookup ? g_textLookup(type, mainId, stringId, text) : 0;
}

void SetUiTextLookup(UiTextLookup lookup)
{
    g_textLookup = lookup;
}

QFont UiFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    return f;
}

QFont UiBoldFont()
{
    QFont f = UiFont();
    f.setWeight(QFont::Bold);
    return f;
}

QColor UiPaneTitleColor(int highlighted)
{
    // Stored as COLORREF 0x00BBGGRR: 0xEBD7CF and 0xE68651.
    return highlighted ? QColor(0x51, 0x86, 0xE6) : QColor(0xCF, 0xD7, 0xEB);
}

// ---- user ----------------------------------------------------------------------------------

int UiUserId()
{
    return g_userAccess.userId ? g_userAccess.userId() : 0;
}

QString UiUserRights()
{
    return g_userAccess.rights ? g_userAccess.rights() : LocalRights();
}

void UiSetUserRights(const QString& rights)
{
    if (g_userAccess.setRights)
        g_userAccess.setRights(rights);
    else
        LocalRights() = rights;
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
