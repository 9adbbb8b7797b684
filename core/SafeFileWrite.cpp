/*
 * Replaces files through a temporary one, so that the target is seen either old or complete. Begin
 * makes the temporary, Write fills it, and Commit flushes it, sets its permissions and moves it
 * into place; they must run in that order. A failing step goes through Fail, which records the
 * error number and removes the temporary, so later calls on the object fail too until Begin runs
 * again. WriteFileSafely and CopyFileSafely wrap the whole sequence. The injected fault is shared
 * by the process and guarded by a lock.
 */
#include "core/SafeFileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyChunk = 1 << 16;

std::mutex g_safeWriteFaultLock;
SafeWriteFault g_safeWriteFault;

// Calls the function with the lock held, so it must not call SetSafeWriteFault itself.
int InjectedFault(SafeWriteStep step, const QString& target)
{
    std::lock_guard lock(g_safeWriteFaultLock);
    return g_safeWriteFault ? g_safeWriteFault(step, target) : 0;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

int Retried(const std::function<int()>& call)
{
    int rc = 0;
    do
        rc = call();
    while (rc < 0 && errno == EINTR);
    return rc;
}

// Makes the rename itself last: the folder's entry is written out too. A failure here is not
// reported, because the new file has already taken the target's place.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SetSafeWriteFault(SafeWriteFault fault)
{
    std::lock_guard lock(g_safeWriteFaultLock);
    g_safeWriteFault = std::move(fault);
}

QString SystemErrorText(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

SafeFileWrite::SafeFileWrite(QString target, unsigned newFileMode)
    : m_target(std::move(target)), m_newFileMode(newFileMode)
{
}

SafeFileWrite::~SafeFileWrite()
{
    if (!m_committed)
        Cancel();
}

QString SafeFileWrite::ErrorText() const
{
    return SystemErrorText(m_errno);
}

// Returns false in every case, so callers can return it directly. An error number of 0 becomes
// EIO, so a failure never looks like none.
bool SafeFileWrite::Fail(int error)
{
    m_errno = error != 0 ? error : EIO;
    Cancel();
    return false;
}

void SafeFileWrite::CloseDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Reset so that a second call cannot close a descriptor that has since been given the same
    // number.
    m_fd = -1;
}

void SafeFileWrite::Cancel()
{
    CloseDescriptor();
    if (!m_temporary.isEmpty() && !m_committed)
        ::unlink(Native(m_temporary).constData());
    m_temporary.clear();
}

bool SafeFileWrite::Begin()
{
    // Drops a temporary left from an earlier Begin, so one object can be used again.
    Cancel();
    m_committed = false;
    m_written = false;
    m_errno = 0;
    if (const int injected = InjectedFault(SafeWriteStep::Begin, m_target))
        return Fail(injected);
    // Same folder as the target, because rename cannot cross file systems. For /data/a.xml the
    // pattern is /data/.a.xml.XXXXXX, whose last six characters mkostemp overwrites in place.
    const QFileInfo info(m_target);
    QByteArray pattern = Native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    m_temporary = QFile::decodeName(pattern);
    return true;
}

bool SafeFileWrite::Write(const QByteArray& bytes)
{
    return Write(bytes.constData(), bytes.size());
}

bool SafeFileWrite::Write(const char* data, qint64 size)
{
    // After a failure the first error is reported again; without a Begin it is EBADF.
    if (m_fd < 0)
        return Fail(m_errno != 0 ? m_errno : EBADF);
    m_written = true;
    qint64 done = 0;
    // write may take only part of the data, so the rest is offered again.
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        done += n;
    }
    return true;
}

bool SafeFileWrite::Commit(Existing existing)
{
    if (m_temporary.isEmpty())
        return Fail(m_errno != 0 ? m_errno : EBADF);
    if (const int injected = InjectedFault(SafeWriteStep::Flush, m_target))
        return Fail(injected);
    const QByteArray temporary = Native(m_temporary);
    // Bytes written here are flushed through the descriptor that wrote them. A writer by name may
    // have replaced the file, so its content is flushed through a descriptor of its own.
    if (m_written && ::fsync(m_fd) != 0)
        return Fail(errno);
    const int closed = ::close(m_fd);
    // Cleared before the result is checked, so that Fail does not close it twice.
    m_fd = -1;
    if (closed != 0 && errno != EINTR)
        return Fail(errno);
    if (!m_written) {
        const int fd = Retried([&] { return ::open(temporary.constData(), O_RDONLY | O_CLOEXEC); });
        if (fd < 0)
            return Fail(errno);
        const bool synced = ::fsync(fd) == 0;
        // Saved because close may change errno.
        const int error = errno;
        ::close(fd);
        if (!synced)
            return Fail(error);
    }
    struct stat current {};
    const QByteArray target = Native(m_target);
    // An existing target of mode 0600 stays 0600, a new one gets m_newFileMode; mkostemp's own
    // mode is replaced before the file appears under its final name.
    const mode_t mode = ::stat(target.constData(), &current) == 0 ? (current.st_mode & 07777) : mode_t(m_newFileMode);
    if (::chmod(temporary.constData(), mode) != 0)
        return Fail(errno);
    if (existing == Existing::Keep) {
        // A link never replaces a file of that name: a file made at the same time elsewhere wins.
        if (::link(temporary.constData(), target.constData()) != 0)
            return Fail(errno);
        ::unlink(temporary.constData());
    } else if (::rename(temporary.constData(), target.constData()) != 0) {
        return Fail(errno);
    }
    m_committed = true;
    m_temporary.clear();
    SyncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

bool WriteFileSafely(const QString& target, const QByteArray& bytes, QString* error)
{
    SafeFileWrite file(target);
    const bool ok = file.Begin() && file.Write(bytes) && file.Commit();
    if (!ok && error)
        *error = file.ErrorText();
    return ok;
}

bool CopyFileSafely(const QString& source, const QString& target, QString* error)
{
    const QFileInfo from(source);
    // Two missing files both have an empty canonical path and would compare equal, hence the
    // exists check.
    if (from.exists() && from.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    const int fd = Retried([&] { return ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
        if (error)
            *error = SystemErrorText(errno);
        return false;
    }
    SafeFileWrite file(target);
    bool ok = file.Begin();
    int readError = 0;
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readError = errno;
        if (n <= 0)
            break;
        ok = file.Write(chunk.constData(), n);
    }
    ::close(fd);
    // A read error leaves a partial copy with ok still true, so it is dropped here before Commit.
    if (ok && readError != 0) {
        file.Cancel();
        if (error)
            *error = SystemErrorText(readError);
        return false;
    }
    ok = ok && file.Commit();
    if (!ok && error)
        *error = file.ErrorText();
    return ok;
}
