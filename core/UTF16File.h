#pragma once

#include "core/HarbixApi.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <memory>

class QFile;

// The text file of the language tables and the profile.
// Reading: a byte-order mark chooses UTF-16LE (FF FE) or UTF-8 (EF BB BF); a file without one is
// UTF-16LE. CR LF comes back as LF. Writing: UTF-16LE with FF FE before the first text.
// Errors are reported by results and Error(), never by exceptions, so that no exception leaves
// the library.
class HARBIX_API CUTF16File {
public:
    CUTF16File();
    virtual ~CUTF16File();
    CUTF16File(const CUTF16File&) = delete;
    CUTF16File& operator=(const CUTF16File&) = delete;

    // read != 0: open for reading; read == 0: create or truncate for writing.
    // 1 when the file is open, 0 when it cannot be opened.
    virtual int Open(const QString& fileName, int read);
    // One line without its line end. 1 when anything was read (an empty line counts),
    // 0 at the end of the file or on a read error (then Error() is non-zero).
    virtual int ReadString(QString& line);
    // Writes the text's UTF-16 units, no terminator and no line end; the byte-order mark goes
    // before the first text. 1 when written, 0 on a write error (then Error() is non-zero).
    virtual int WriteString(const QString& text);

    // Flushes and closes; 1 when everything written reached the file.
    int Close();
    bool IsOpen() const;
    const QString& FileName() const { return m_fileName; }
    // The system error number of the last failure, 0 when none.
    int Error() const { return m_error; }

private:
    bool FillPending();
    void Fail(int errorNumber);

    std::unique_ptr<QFile> m_file;
    QString m_fileName;
    bool m_bomPending = true;
    int m_error = 0;
    bool m_atEnd = false;
    QStringDecoder m_decoder;
    QString m_pending;  // decoded text not yet handed out
};
