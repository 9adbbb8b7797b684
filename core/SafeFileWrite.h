#pragma once

#include "core/HarbixApi.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Writes a file so that a failed write never takes the place of the file already there: the new
// content goes into a temporary file beside the target, every write is checked, the temporary is
// flushed to the disk and closed (each result checked), and only then renamed over the target. On
// any failure the temporary is removed, the target stays as it was and the failure is reported.
//
// The content is either written through Write, or by another writer that fills TemporaryPath()
// by name (a workbook library, a database copy) between Begin and Commit.
class HARBIX_API SafeFileWrite {
public:
    // What Commit does when the target exists.
    enum class Existing {
        Replace,  // the new file takes its place
        Keep,     // the target is left and Commit fails with EEXIST (a file made only once)
    };

    // newFileMode: the permissions of a target that does not exist yet (an existing one keeps its own).
    explicit SafeFileWrite(QString target, unsigned newFileMode = 0644);
    ~SafeFileWrite();  // removes the temporary unless committed
    SafeFileWrite(const SafeFileWrite&) = delete;
    SafeFileWrite& operator=(const SafeFileWrite&) = delete;

    // Makes the temporary file in the target's folder.
    bool Begin();
    bool Write(const QByteArray& bytes);
    bool Write(const char* data, qint64 size);
    // For a writer that fills the temporary by name; it may also replace the file at this path.
    QString TemporaryPath() const { return m_temporary; }
    // Flushes the temporary to the disk and puts it in the target's place.
    bool Commit(Existing existing = Existing::Replace);
    // Removes the temporary; the target stays as it was. Also the way to give up after a failed
    // writer of TemporaryPath().
    void Cancel();

    const QString& Target() const { return m_target; }
    // The system's error number of the failure (0 before one), and its text.
    int ErrorNumber() const { return m_errno; }
    QString ErrorText() const;

private:
    bool Fail(int error);
    void CloseDescriptor();

    QString m_target;
    QString m_temporary;
    unsigned m_newFileMode;
    int m_fd = -1;
    int m_errno = 0;
    bool m_written = false;  // something went through Write
    bool m_committed = false;
};

// The whole content in one go; on failure *error (when given) holds the system's text of it.
HARBIX_API bool WriteFileSafely(const QString& target, const QByteArray& bytes, QString* error = nullptr);
// A copy of source in target's place; a copy onto itself changes nothing and succeeds.
HARBIX_API bool CopyFileSafely(const QString& source, const QString& target, QString* error = nullptr);

// The text of a system error number, for messages and standard error.
HARBIX_API QString SystemErrorText(int error);

// Test seam: the steps of every safe write that a full disk or a read-only folder makes fail
// where no real one can be had (the tests run as root, whom permissions do not stop). The
// function gets the step and the target and returns the error number to fail with, or 0. An empty
// function restores plain writing.
enum class SafeWriteStep {
    Begin,  // making the temporary file
    Flush,  // flushing it to the disk
};
using SafeWriteFault = std::function<int(SafeWriteStep step, const QString& target)>;
HARBIX_API void SetSafeWriteFault(SafeWriteFault fault);
