// Reading workbooks from outside, as the employee import reads them, for peak-memory measures
// (run under /usr/bin/time -v) and times:
//   workbook_bench make KIND FILE     writes a workbook of a kind below
//   workbook_bench read FILE [SHEET]  opens FILE and reads columns A..T of SHEET (default "S")
// Kinds: shared6, shared30 (a 512 KB .xlsx whose parts are 6 or 30 names of one body),
// bomb (one sheet part of 500 MiB, some 500 KB packed), rows (500 MiB of small rows, some 60 MB
// packed), claim (an .xls of 5.6 KB whose sheet claims 65536 × 256 cells), sound (an .xlsx of
// 65536 rows of A..T, a full import sheet).
#include "core/db/XlsWorkbook.h"
#include "tests/support/XlsTestWriter.h"
#include "tests/support/ZipTestWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// A part that serves as workbook, shared strings, styles and sheet at once.
QByteArray SharedBody(qint64 size)
{
    QByteArray body = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>";
    body += "<si><t>name</t></si><row r=\"1\"><c><v>1</v></c></row>";
    const QByteArray filler = QByteArray("<a/>").repeated(16 * 1024);   // packs a thousandfold
    body.reserve(size + filler.size() + 16);
    while (body.size() < size)
        body += filler;
    return body + "</workbook>";
}

bool MakeShared(const QString& path, int names)
{
    const QByteArray body = SharedBody(500 * kMiB);
    QVector<ZipTestEntry> parts = XlsxParts(body, "<sst/>", "<styleSheet/>");
    parts[1].contents = body;   // xl/workbook.xml
    parts[1].level = 9;
    for (qsizetype i = 3; i < parts.size(); ++i)
        parts[i] = ZipTestEntry{parts[i].name, {}, 1};
    for (int i = int(parts.size()) - 3; i < names; ++i)
        parts << ZipTestEntry{QStringLiteral("xl/media/part%1.xml").arg(i), {}, 1};
    return WriteZipFile(path, parts);
}

bool MakeBomb(const QString& path)
{
    QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>x</t>";
    const QByteArray filler = QByteArray("<a/>").repeated(16 * 1024);
    sheet.reserve(500 * kMiB + filler.size() + 200);
    while (sheet.size() < 500 * kMiB)
        sheet += filler;
    sheet += "</is></c></row></sheetData></worksheet>";
    QVector<ZipTestEntry> parts = XlsxParts(sheet);
    parts[3].level = 9;
    return WriteZipFile(path, parts);
}

bool MakeRows(const QString& path)
{
    QByteArray sheet = "<worksheet><sheetData>";
    sheet.reserve(500 * kMiB + 200);
    for (qint64 r = 1; sheet.size() < 500 * kMiB; ++r) {
        const QByteArray n = QByteArray::number(r % 65536 + 1);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray::number(r * 7919 % 100003) + "</v></c><c r=\"B"
                 + n + "\" t=\"inlineStr\"><is><t>n" + QByteArray::number(r) + "</t></is></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    QVector<ZipTestEntry> parts = XlsxParts(sheet);
    parts[3].level = 9;
    return WriteZipFile(path, parts);
}

bool MakeSound(const QString& path)
{
    QByteArray sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= 65536; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 20; ++c)
            sheet += "<c t=\"inlineStr\"><is><t>Cell " + QByteArray::number(r) + "/" + QByteArray::number(c) + "</t></is></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return WriteZipFile(path, XlsxParts(sheet));
}

bool MakeClaim(const QString& path)
{
    XlsTestSheet claim{QStringLiteral("S"), {}};
    claim.rows.resize(65536);
    claim.rows[0] = {QStringLiteral("Ann"), 1};
    claim.rows[65535].resize(256);
    return WriteXlsWorkbook(path, {claim});
}

int Read(const QString& path, const QString& sheet)
{
    QElapsedTimer timer;
    timer.start();
    XlsWorkbook book;
    const bool opened = book.open(path);
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    const bool read = opened && book.read({sheet, 0, 0, 65535, 19}, rows, columns, XlsWorkbook::Cells::Typed);
    std::printf("%s: %lld bytes, %s, %lld rows, %d columns, %lld ms\n", qPrintable(path),
                qlonglong(QFileInfo(path).size()),
                !opened ? (book.openFailure() == XlsWorkbook::OpenFailure::Unreadable ? "unreadable" : "refused as damaged")
                : read  ? "read"
                        : "sheet refused as damaged",
                qlonglong(rows.size()), columns, qlonglong(timer.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("read"))
        return Read(args[2], args.value(3, QStringLiteral("S")));
    if (args.size() == 4 && args[1] == QLatin1String("make")) {
        const QString& kind = args[2];
        const QString& path = args[3];
        const bool made = kind == QLatin1String("shared6")    ? MakeShared(path, 6)
                          : kind == QLatin1String("shared30") ? MakeShared(path, 30)
                          : kind == QLatin1String("bomb")     ? MakeBomb(path)
                          : kind == QLatin1String("rows")     ? MakeRows(path)
                          : kind == QLatin1String("claim")    ? MakeClaim(path)
                          : kind == QLatin1String("sound")    ? MakeSound(path)
                                                              : false;
        std::printf("%s %s\n", qPrintable(path), made ? "written" : "NOT written");
        return made ? 0 : 1;
    }
    std::fprintf(stderr, "usage: workbook_bench make shared6|shared30|bomb|rows|claim|sound FILE\n"
                         "       workbook_bench read FILE [SHEET]\n");
    return 2;
}
