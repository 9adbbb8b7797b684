/*
 * Passes each sheet's grid of variants to libxlsxwriter, choosing the write call by the variant's
 * type. The three date and time formats belong to the workbook, so they are created once before
 * the sheets and shared by them. Closing the workbook is what writes the file.
 */
#include "tests/support/XlsxTestWriter.h"

#include <QDateTime>
#include <QFile>
#include <xlsxwriter.h>

bool WriteXlsxWorkbook(const QString& path, const QVector<XlsTestSheet>& sheets, XlsxStrings strings)
{
    lxw_workbook_options options{};
    // In constant memory mode the library writes strings into their cells and flushes finished
    // rows, so cells have to arrive row by row, as the loops below deliver them.
    options.constant_memory = strings == XlsxStrings::Inline ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm:ss");
    lxw_error error = LXW_NO_ERROR;
    for (const XlsTestSheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        if (!ws)
            error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        for (int r = 0; ws && r < sheet.rows.size(); ++r) {
            for (int c = 0; c < sheet.rows[r].size(); ++c) {
                // The row and column come from the position in the grid, so an invalid variant
                // leaves a gap and the cells after it keep their columns.
                const QVariant& v = sheet.rows[r][c];
                const auto row = lxw_row_t(r);
                const auto column = lxw_col_t(c);
                switch (v.typeId()) {
                case QMetaType::UnknownType:
                    break;
                case QMetaType::QString:
                    error = worksheet_write_string(ws, row, column, v.toString().toUtf8().constData(), nullptr);
                    break;
                case QMetaType::Bool:
                    error = worksheet_write_boolean(ws, row, column, v.toBool(), nullptr);
                    break;
                case QMetaType::QDate:
                case QMetaType::QDateTime:
                case QMetaType::QTime: {
                    // A time needs some date to fit into a QDateTime; this one is dropped again
                    // below.
                    const QDateTime t = v.typeId() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 31), v.toTime())
                                                                       : v.toDateTime();
                    lxw_datetime at{t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                    t.time().minute(), double(t.time().second())};
                    // With a zero date the library stores only the fraction of a day: 06:00
                    // becomes 0.25.
                    if (v.typeId() == QMetaType::QTime)
                        at = {0, 0, 0, t.time().hour(), t.time().minute(), double(t.time().second())};
                    lxw_format* format = v.typeId() == QMetaType::QDate       ? date
                                         : v.typeId() == QMetaType::QDateTime ? dateTime
                                                                              : time;
                    error = worksheet_write_datetime(ws, row, column, &at, format);
                    break;
                }
                // Integers and doubles both end here, since a sheet has one number type.
                default:
                    error = worksheet_write_number(ws, row, column, v.toDouble(), nullptr);
                    break;
                }
                if (error != LXW_NO_ERROR)
                    break;
            }
        }
    }
    // Closing also frees the workbook with its sheets and formats, so none of those pointers may
    // be used afterwards.
    const lxw_error closed = workbook_close(book);
    return error == LXW_NO_ERROR && closed == LXW_NO_ERROR;
}
