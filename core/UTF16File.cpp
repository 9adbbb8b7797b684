/*
 * Reads a text file one decoded line at a time and writes text as UTF-16LE bytes. Open picks the
 * decoder from the first bytes, FillPending decodes chunks into m_pending, and ReadString cuts
 * lines out of it. An error recorded by Fail lasts until the next Open: reads and writes are then
 * refused and Close returns 0.
 */
#include "core/UTF16File.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>

namespace {
constexpr qint64 kReadChunkBytes = 4096;
constexpr int kGenericIoError = EIO;

int ErrnoOr(int fallback)
{
    // A failed file call need not set errno. Callers clear it first, so an older value is not
    // taken for the cause.
    return errno != 0 ? errno : fallback;
}
} // namespace

CUTF16File::CUTF16File() = default;

CUTF16File::~CUTF16File()
{
    Close();
}

bool CUTF16File::IsOpen() const
{
    return m_file && m_file->isOpen();
}

void CUTF16File::Fail(int errorNumber)
{
    m_error = errorNumber != 0 ? errorNumber : kGenericIoError;
}

int CUTF16File::Open(const QString& fileName, int read)
{
    Close();
    m_fileName = fileName;
    // Reset only after Close, which may itself record an error for the previous file.
    m_error = 0;
    m_atEnd = false;
    m_pending.clear();
    m_file = std::make_unique<QFile>(fileName);
    errno = 0;
    const QIODevice::OpenMode mode = read != 0 ? QIODevice::ReadOnly
                                               : QIODevice::ReadWrite | QIODevice::Truncate;
    if (!m_file->open(mode)) {
        Fail(ErrnoOr(ENOENT));
        m_file.reset();
        return 0;
    }
    if (read == 0) {
        m_bomPending = true;
        return 1;
    }

    // peek leaves the position at the start, so a file without a mark loses no text.
    const QByteArray head = m_file->peek(3);
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_file->skip(3);
        m_decoder = QStringDecoder(QStringDecoder::Utf8);
    } else {
        if (head.startsWith("\xFF\xFE"))
            m_file->skip(2);
        m_decoder = QStringDecoder(QStringDecoder::Utf16LE);
    }
    return 1;
}

// Decodes the next chunk of the file into m_pending; false at the end of the file or on error.
bool CUTF16File::FillPending()
{
    if (m_atEnd || !IsOpen())
        return false;
    errno = 0;
    const QByteArray bytes = m_file->read(kReadChunkBytes);
    if (bytes.isEmpty()) {
        m_atEnd = true;
        if (m_file->error() != QFileDevice::NoError)
            Fail(ErrnoOr(kGenericIoError));
        // A truncated sequence at the very end still yields its replacement character.
        m_pending += m_decoder.decode(QByteArrayView());
        // Reports the end even if the last decode added text; ReadString hands out that rest.
        return false;
    }
    m_pending += m_decoder.decode(bytes);
    return true;
}

int CUTF16File::ReadString(QString& line)
{
    if (!IsOpen() || m_error != 0)
        return 0;
    qsizetype scanned = 0;
    qsizetype end = -1;
    while ((end = m_pending.indexOf(u'\n', scanned)) < 0) {
        // The next search starts at the newly decoded text, so a long line is not scanned again
        // for each chunk.
        scanned = m_pending.size();
        if (!FillPending())
            break;
    }
    if (m_error != 0)
        return 0;
    if (end < 0) {
        if (m_pending.isEmpty())
            return 0;
        line = m_pending;
        m_pending.clear();
        return 1;
    }
    qsizetype length = end;
    // "ab\r\n" has end 3 and length 2: "ab" is returned and four units are removed.
    if (length > 0 && m_pending.at(length - 1) == u'\r')
        --length;
    line = m_pending.left(length);
    m_pending.remove(0, end + 1);
    return 1;
}

int CUTF16File::WriteString(const QString& text)
{
    if (!IsOpen() || m_error != 0)
        return 0;
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    if (m_bomPending)
        bytes.append("\xFF\xFE", 2);
    for (const QChar c : text) {
        char unit[2];
        qToLittleEndian<quint16>(c.unicode(), unit);
        bytes.append(unit, 2);
    }
    errno = 0;
    if (m_file->write(bytes) != bytes.size()) {
        Fail(ErrnoOr(ENOSPC));
        return 0;
    }
    m_bomPending = false;
    return 1;
}

int CUTF16File::Close()
{
    if (!m_file)
        return m_error == 0 ? 1 : 0;
    if (m_file->isOpen() && (m_file->openMode() & QIODevice::WriteOnly)) {
        errno = 0;
        // QFile::close returns nothing, so a late write failure has to be caught by flushing
        // first.
        if (!m_file->flush())
            Fail(ErrnoOr(ENOSPC));
    }
    m_file->close();
    m_file.reset();
    return m_error == 0 ? 1 : 0;
}
