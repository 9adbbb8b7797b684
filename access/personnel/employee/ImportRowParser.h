#pragma once

// The rules of one sheet row of the employee import that need no database: cell cleaning, the
// birthday in three orders with the separator carried from row to row, the gender in its three
// formats, and the card number in decimal, hexadecimal and byte-reversed hexadecimal.
//
// Cells come as values: QString text, qlonglong or double numbers, bool for a boolean cell (a
// reader that cannot tell a boolean cell from a number gives it as the whole number 0 or 1),
// QDate or QDateTime for date cells (read as year-month-day whatever the date order says), a null
// QVariant for an empty cell.

#include "access/personnel/employee/EmpImportParam.h"
#include "access/personnel/employee/EmployeeTexts.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <initializer_list>
#include <optional>
#include <utility>

namespace employee_import {

// A cell as text: trimmed, cut to maxLength without splitting a character, then stripped of
// every apostrophe.
// Numbers read as whole numbers where they are whole; a date cell as YYYY-MM-DD. Never a null
// text: an empty cell is stored as an empty text, as the employee page stores it.
QString CleanCell(const QVariant& cell, int maxLength);

// 1753-01-01 .. 9999-12-31, February 29 only in leap years.
std::optional<QDate> ParseBirthday(const QString& text, int dateFormat, QChar separator);
// The separator of a text: '/' when it holds one, else '-' when it holds one, else `carried`.
QChar BirthdaySeparator(const QString& text, QChar carried);

// 0 or 1; nothing when the cell does not name a gender in that format: a boolean cell, or a text
// cell (trimmed, apostrophes removed) of TRUE/FALSE or of the two words. A number is no gender,
// unless `numbersMayBeBooleans` (the reader gives boolean cells as 0 and 1) and it is 0 or 1.
std::optional<int> ParseGender(const QVariant& cell, int sexFormat, const std::pair<QString, QString>& words,
                               bool numbersMayBeBooleans = false);

// The card of a cell's text in one of the import's card formats; nothing when it is not one.
// Decimal reads the leading digits (at least one), whatever the program shows card numbers as.
// Hexadecimal: 1 to 10 digits; reversed: an odd count gets a leading '0', the first digit pair
// is the lowest byte. Card 0 and numbers of more than 40 bits are refused.
std::optional<quint64> ParseImportCard(const QString& text, int cardFormat);

// One row as read from the sheet, cleaned, with the reasons the parser found to refuse it.
struct ImportRow {
    int sheetRow = 0;
    QString name, code, department, group, job, education, telephone, address, remark;
    QString birthday = QStringLiteral("2000-01-01");   // YYYY-MM-DD
    int gender = 0;
    std::optional<quint64> card;   // set when the card cell holds a valid number
    bool cardGiven = false;        // the card cell is not empty
    QVector<employee_text::RowError> errors;

    bool refused() const { return !errors.isEmpty(); }
    bool hasAny(std::initializer_list<employee_text::RowError> some) const;
    void refuse(employee_text::RowError error);
    // The reasons in the order the row's checks run.
    QVector<employee_text::RowError> orderedErrors() const;
};

class ImportRowParser {
public:
    ImportRowParser(const CEmpImportParam& param, std::pair<QString, QString> genderWords,
                    bool numbersMayBeBooleans = false);

    // Reads one row (cells from column A); empty name and a bad birthday, gender or card are
    // refused here, the database checks follow in the import walk.
    ImportRow parse(const QVector<QVariant>& cells, int sheetRow);

    QChar separator() const { return m_separator; }
    void setNumbersMayBeBooleans(bool may) { m_numbersMayBeBooleans = may; }

private:
    QVariant cell(const QVector<QVariant>& cells, int column) const;

    CEmpImportParam m_param;
    std::pair<QString, QString> m_genderWords;
    bool m_numbersMayBeBooleans;
    QChar m_separator = QLatin1Char('-');
};

} // namespace employee_import
