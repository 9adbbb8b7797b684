// The employee import's rows: any cells (texts, whole and other numbers, booleans, dates, empty)
// under any settings, read by the row parser as the import walk reads a sheet's rows.
#include "access/personnel/employee/ImportRowParser.h"
#include "access/personnel/employee/SheetSource.h"
#include "fuzz/FuzzInput.h"

#include <QDateTime>

namespace {

// One cell costs a kind byte, a length byte and up to 39 content bytes. When the input runs out,
// Byte gives 0 and Take gives a shorter run, so a cell can always be built.
QVariant Cell(FuzzInput& in)
{
    const uint8_t kind = in.Byte() % 8;
    const auto bytes = in.Take(in.Byte() % 40);
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    qint64 number = 0;
    // The first eight bytes at most, high byte first: 01 02 gives 258. Only a full eight bytes can
    // make the number negative.
    for (uint8_t b : bytes.first(std::min<size_t>(bytes.size(), 8)))
        number = number << 8 | b;
    switch (kind) {
    case 0: return {};
    case 1: return QString::fromUtf8(raw);
    case 2: return QString::fromLatin1(raw);
    case 3: return qlonglong(number);
    case 4: {
        double value = 0;
        std::memcpy(&value, &number, sizeof value);
        return value;
    }
    case 5: return (number & 1) != 0;
    case 6: return QDate::fromJulianDay(number % 5000000);
    // The remainder keeps the sign, so days run from -4999999 to 4999999. Negative seconds wrap
    // round midnight: -1 gives 23:59:59.
    default: return QDateTime(QDate::fromJulianDay(number % 5000000), QTime(0, 0).addSecs(int(number % 86400)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CEmpImportParam param;
    // Gives 0 to 20, whereas EName and Group below start at 1 and so are never 0.
    const auto column = [&in] { return quint8(in.Byte() % 21); };
    param.EName = quint8(1 + in.Byte() % 20);
    param.Code = column();
    param.Department = column();
    param.Card = column();
    param.CardFormat = quint8(in.Byte() % 3);
    param.Sex = column();
    param.SexFormat = quint8(in.Byte() % 3);
    param.Birthday = column();
    param.DateFormat = quint8(in.Byte() % 3);
    param.GroupType = quint8(in.Byte() % 3);
    param.Group = quint8(1 + in.Byte() % 20);
    param.Job = column();
    param.Remark = column();

    employee_import::SheetRows sheet;
    // Each turn takes at least the width byte, so the loop ends even when every row is empty.
    while (!in.Empty() && sheet.size() < 64) {
        QVector<QVariant> row;
        // The width is 0 to 20 cells, and a row is cut short where the input ends.
        for (int c = in.Byte() % 21; c > 0 && !in.Empty(); --c)
            row << Cell(in);
        sheet << row;
    }
    employee_import::MemorySheetSource source;
    source.addSheet(QStringLiteral("S"), sheet);
    employee_import::SheetRows rows;
    int columns = 0;
    // Rows are asked for from 1 up to the count, which is why the parser below gets k + 1 as the
    // row number.
    if (!source.read(QStringLiteral("S"), 1, source.rowCount(QStringLiteral("S")), rows, columns))
        return 0;
    employee_import::ImportRowParser parser(param, {QStringLiteral("Male"), QStringLiteral("Female")});
    for (int k = 0; k < rows.size(); ++k) {
        const employee_import::ImportRow row = parser.parse(rows[k], k + 1);
        // What a good row stores stays within the columns' lengths and the card's 40 bits.
        if (row.name.size() > 100 || row.address.size() > 200 || (row.card && *row.card >= (quint64(1) << 40))
            || (!row.refused() && !QDate::fromString(row.birthday, Qt::ISODate).isValid()))
            __builtin_trap();
    }
    return 0;
}
