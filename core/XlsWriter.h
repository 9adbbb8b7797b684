#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>
#include <vector>

// Writes a table of text into one worksheet. A path ending in ".xlsx" is an Excel workbook whose
// sheet is named by the second constructor argument; a path ending in ".xls" is written as a
// workbook under ".xlsx" (GetPath() names the file written); any other path is a text file whose
// rows are quoted values joined by the separator given as the second argument.
//
// Row 1 is the header row: its names must be distinct, and a workbook takes no data row before it
// nor a data row wider than it. Once the sheet exists (a text file read back, a saved workbook) a
// new header must start with the stored names. Every value is written as text.
//
// The file is written at Save only, to a temporary file beside the target that replaces it once
// it is whole on the disk, so a failed export leaves an existing file as it was. A text file found
// at construction is first copied to "<path>.bak" when `create` is set.
class HARBIX_API CXlsWriter {
public:
    // The limits of the old workbook format, kept so that exports stay readable everywhere.
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxRows = 65536;  // header row included
    static constexpr int kMaxTextLength = 255;

    CXlsWriter(const QString& path, const QString& sheetOrSeparator, bool create);
    // The file a writer made for `path` writes (".xls" becomes ".xlsx"), for the question asked
    // before it replaces one.
    static QString WrittenPath(const QString& path);
    ~CXlsWriter();
    CXlsWriter(const CXlsWriter&) = delete;
    CXlsWriter& operator=(const CXlsWriter&) = delete;

    bool SetHeaderRow(const QStringList& names);
    // Row 0 appends; row n >= 1 inserts before row n, or replaces it with `replace`. A row beyond
    // the end is reached through empty rows. Row 1 is the header row.
    bool AppendRow(const QStringList& values, int row = 0, bool replace = false);
    bool Save();

    const QString& GetLastError() const { return m_lastError; }
    bool IsWorkbook() const { return m_workbook; }
    // The file that is written.
    const QString& GetPath() const { return m_path; }
    int GetRowCount() const { return int(m_rows.size()); }
    int GetColumnCount() const { return m_columns; }
    // Stored row n (1 = the header row); empty beyond the end.
    QStringList GetRow(int row) const;

private:
    bool CheckHeader(const QStringList& names);
    bool WriteWorkbook(const QString& target);
    bool WriteTextFile(const QString& target);
    void ReadTextFile();

    QString m_path;
    QString m_sheet;      // workbook: the sheet name
    QString m_separator;  // text file: what joins the values of a row
    bool m_workbook = false;
    bool m_create = false;
    bool m_sheetExists = false;
    int m_columns = 0;
    std::vector<QStringList> m_rows;  // m_rows[0] is row 1
    QString m_lastError;
};
