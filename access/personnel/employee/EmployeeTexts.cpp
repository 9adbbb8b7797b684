/*
 * Looks up the employee texts in the global language object and derives the import's default sheet
 * name and gender words from them; without a language object a text is empty.
 */
#include "access/personnel/employee/EmployeeTexts.h"

#include "core/Language.h"

namespace employee_text {

QString Text(unsigned type, unsigned mainId, unsigned stringId)
{
    QString text;
    if (CLanguage* language = GetGlobalLanguage())
        language->GetString(type, mainId, stringId, text);
    return text;
}

QString DefaultSheetName()
{
    return Text(1, kImportSection, 43);
}

std::pair<QString, QString> GenderWords()
{
    const QString both = Text(1, kImportSection, 38);
    const qsizetype slash = both.indexOf(QLatin1Char('/'));
    // Without a slash the whole text is gender 0's word and gender 1's is empty; "a/b/c" gives "a"
    // and "b/c".
    if (slash < 0)
        return {both, QString()};
    return {both.left(slash), both.mid(slash + 1)};
}

} // namespace employee_text
