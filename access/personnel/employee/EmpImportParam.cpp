/*
 * Stores the import settings in a profile container and brings them back within their limits.
 * ReadProfile finds the container and hands a lookup function to ApplyStored, which does the
 * parsing and limiting and knows nothing of the profile itself. Reading and writing walk the same
 * two key tables, so a field added to one of them is handled in both directions. A key that is
 * absent leaves its field untouched, so the defaults survive an empty profile. The path of the
 * last workbook sits in the same container but outside the settings.
 */
#include "access/personnel/employee/EmpImportParam.h"

#include "access/personnel/employee/EmployeeTexts.h"
#include "core/PropertiesManager.h"
#include "core/TextConvert.h"

#include <algorithm>

namespace {

const QString kContainer = QStringLiteral("AcEmployeeImport");
const QString kLastFileKey = QStringLiteral("LastFile");

// The column keys with their fields, in the order the profile holds them.
struct ColumnKey {
    const char* key;
    quint8 CEmpImportParam::*field;
};
// HighestColumn walks this table too, so only fields that hold a column number belong here.
constexpr ColumnKey kColumnKeys[] = {
    {"EName", &CEmpImportParam::EName},         {"Code", &CEmpImportParam::Code},
    {"Department", &CEmpImportParam::Department}, {"Card", &CEmpImportParam::Card},
    {"Sex", &CEmpImportParam::Sex},             {"Birthday", &CEmpImportParam::Birthday},
    {"Group", &CEmpImportParam::Group},         {"Job", &CEmpImportParam::Job},
    {"Education", &CEmpImportParam::Education}, {"Telephone", &CEmpImportParam::Telephone},
    {"Address", &CEmpImportParam::Address},     {"Remark", &CEmpImportParam::Remark},
};
// Choices 0..2 (3 and above give 2).
constexpr ColumnKey kChoiceKeys[] = {
    {"CardFormat", &CEmpImportParam::CardFormat},
    {"SexFormat", &CEmpImportParam::SexFormat},
    {"DateFormat", &CEmpImportParam::DateFormat},
    {"GroupType", &CEmpImportParam::GroupType},
};

// Tells an absent key, which gives no value and leaves the field alone, from unreadable text,
// which counts as 0 and then goes through the field's limits. The text "abc" thus gives StartLine
// 1 and a column of 0.
std::optional<qint64> StoredNumber(const CEmpImportParam::StoredValue& stored, const char* key)
{
    const std::optional<QString> text = stored(QString::fromLatin1(key));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok)
        return qint64(0);
    return value;
}

// The property calls name no container, so each use of the profile starts here. The result is null
// without a global profile or when the container is not found; only the writers pass true.
CPropertiesManager* Container(bool create)
{
    CPropertiesManager* profile = GetGlobalPropMgr();
    return profile && profile->FindContainer(kContainer, create ? 1 : 0) ? profile : nullptr;
}

} // namespace

CEmpImportParam::CEmpImportParam() : SheetName(employee_text::DefaultSheetName()) {}

int CEmpImportParam::HighestColumn() const
{
    int highest = 0;
    for (const ColumnKey& column : kColumnKeys) {
        // A leftover group column must not widen the range that is read. With the default columns
        // the result is 12, from Birthday; Group set to 18 raises it to 18 only while GroupType is
        // FromColumn.
        if (column.field == &CEmpImportParam::Group && GroupType != ImportGroupType::FromColumn)
            continue;
        highest = std::max(highest, int(this->*column.field));
    }
    return highest;
}

void CEmpImportParam::ApplyStored(const StoredValue& stored)
{
    if (const std::optional<QString> sheet = stored(QStringLiteral("SheetName")))
        SheetName = *sheet;
    // The start has to be settled first because it is the lower limit for the end.
    if (const auto start = StoredNumber(stored, "StartLine"))
        StartLine = quint32(std::clamp<qint64>(*start, 1, kImportLastRow));
    // With start 10, a stored end of 5 becomes 10 and a stored -1 becomes 65536. Without a stored
    // end the current one is raised to the start if it lies below it.
    if (const auto end = StoredNumber(stored, "EndLine"))
        EndLine = quint32(*end < 0 ? kImportLastRow : std::clamp<qint64>(*end, StartLine, kImportLastRow));
    else
        EndLine = std::max(EndLine, StartLine);
    for (const ColumnKey& column : kColumnKeys) {
        if (const auto value = StoredNumber(stored, column.key))
            this->*column.field = quint8(std::clamp<qint64>(*value, 0, kImportColumns));
    }
    if (const auto add = StoredNumber(stored, "AddDepartment"))
        AddDepartment = *add >= 1 ? 1 : 0;
    for (const ColumnKey& choice : kChoiceKeys) {
        if (const auto value = StoredNumber(stored, choice.key))
            this->*choice.field = quint8(std::clamp<qint64>(*value, 0, 2));
    }
    if (const auto group = StoredNumber(stored, "GroupID"))
        GroupID = int(*group);
}

void CEmpImportParam::ReadProfile()
{
    CPropertiesManager* profile = Container(false);
    if (!profile)
        return;
    // The function is used only during this call, so holding the plain profile pointer is enough.
    ApplyStored([profile](const QString& key) -> std::optional<QString> {
        QString text;
        if (profile->GetProperty(key, text))
            return text;
        return std::nullopt;
    });
}

int CEmpImportParam::WriteProfile() const
{
    CPropertiesManager* profile = Container(true);
    if (!profile)
        return -1;
    bool ok = profile->SetProperty(QStringLiteral("SheetName"), SheetName);
    // The call stands to the left of the && so that it runs even after an earlier key has failed.
    // One failure still makes the final result -1.
    ok = profile->SetProperty(QStringLiteral("StartLine"), StartLine) && ok;
    ok = profile->SetProperty(QStringLiteral("EndLine"), EndLine) && ok;
    for (const ColumnKey& column : kColumnKeys)
        ok = profile->SetProperty(QString::fromLatin1(column.key), int(this->*column.field)) && ok;
    ok = profile->SetProperty(QStringLiteral("AddDepartment"), int(AddDepartment)) && ok;
    for (const ColumnKey& choice : kChoiceKeys)
        ok = profile->SetProperty(QString::fromLatin1(choice.key), int(this->*choice.field)) && ok;
    ok = profile->SetProperty(QStringLiteral("GroupID"), GroupID) && ok;
    return ok ? 0 : -1;
}

// Gives an empty path when the profile, the container or the key is absent. The length limit is
// applied here on reading; the path is written as given.
QString ReadLastImportFile()
{
    QString path;
    if (CPropertiesManager* profile = Container(false))
        profile->GetProperty(kLastFileKey, path);
    return LeftWhole(path, 259);
}

// Nothing is returned, so a path that could not be stored goes unreported.
void WriteLastImportFile(const QString& path)
{
    if (CPropertiesManager* profile = Container(true))
        profile->SetProperty(kLastFileKey, path);
}
