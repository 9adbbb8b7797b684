/*
 * Reads the directory at the end of a zip file once, in the constructor, and then opens entries
 * one at a time as forward-only streams. Directory, limit and counters live in one Shared block
 * held by the archive and by each stream, so a stream can outlive the archive and still count
 * against the same limit. Each stream opens the file for itself, so several can be read in turn
 * without disturbing each other's position. Recorded sizes are checked against the bytes that
 * really come out, and a failure sticks to its stream and raises a flag for the archive.
 */
#include "core/ZipArchive.h"

#include <QFile>
#include <QMap>

#include <cstring>
#include <zlib.h>

namespace {

constexpr quint32 kEndRecord = 0x06054b50;
constexpr quint32 kCentralRecord = 0x02014b50;
constexpr quint32 kLocalRecord = 0x04034b50;
constexpr qint64 kEndRecordSize = 22;
// The comment's length is a two-byte field, so the end record starts at most 22 + 65535 = 65557
// bytes before the end of the file.
constexpr qint64 kLongestComment = 0xFFFF;
constexpr qint64 kCentralRecordSize = 46;
constexpr qint64 kLocalRecordSize = 30;
constexpr qint64 kInflateChunk = 64 * 1024;
constexpr quint32 kStored = 0;
constexpr quint32 kDeflated = 8;

// Reads a little-endian number of up to four bytes, highest byte first: 50 4B 03 04 grows from 04
// through 0403 and 04034B to 04034B50, which is kLocalRecord. The quint8 keeps bytes from 0x80 up
// from being sign-extended.
quint32 Le(const char* p, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(p[i]);
    return value;
}

struct Entry {
    quint32 method = 0;
    quint32 packedSize = 0;
    quint32 size = 0;
    // Offset of the entry's local record in the file; the contents start further on, where start()
    // finds them.
    qint64 local = 0;
};

} // namespace

struct ZipArchive::Shared {
    QString path;
    qint64 fileSize = 0;
    QMap<QString, Entry> entries;
    qint64 limit = 0;
    qint64 inflated = 0;
    // Not owned: the flag has to live as long as the last stream, not just as long as the archive.
    const std::atomic<int>* stop = nullptr;
    bool failed = false;
    bool overLimit = false;
    bool stopped = false;
};

namespace {

// One entry's contents, inflated as they are read.
class EntryDevice : public QIODevice {
public:
    EntryDevice(std::shared_ptr<ZipArchive::Shared> shared, const Entry& entry, bool checkRuns)
        : m_shared(std::move(shared)), m_entry(entry), m_checkRuns(checkRuns), m_file(m_shared->path)
    {
    }
    ~EntryDevice() override
    {
        if (m_inflating)
            inflateEnd(&m_stream);
    }

    // Has to succeed before the first read. The base device is opened last, so a failed start
    // leaves it closed.
    bool start()
    {
        if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_entry.local))
            return false;
        const QByteArray head = m_file.read(kLocalRecordSize);
        if (head.size() != kLocalRecordSize || Le(head.constData(), 4) != kLocalRecord)
            return false;
        // The local record carries its own name and extra lengths, which may differ from the
        // directory's, so the body is found with these. A record at 100 with a name of 8 bytes and
        // no extra field has its body at 100 + 30 + 8 = 138.
        const qint64 body = m_entry.local + kLocalRecordSize + Le(head.constData() + 26, 2) + Le(head.constData() + 28, 2);
        if (body + m_entry.packedSize > m_shared->fileSize || !m_file.seek(body))
            return false;
        m_packedLeft = m_entry.packedSize;
        if (m_entry.method == kDeflated) {
            if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)  // raw deflate, as in zip entries
                return false;
            // Set only once zlib has been set up, so the destructor frees nothing that was not.
            m_inflating = true;
        } else if (m_entry.method != kStored || m_entry.packedSize != m_entry.size) {
            // Stored contents are the body itself, so both sizes must agree; methods other than
            // these two are refused.
            return false;
        }
        return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

protected:
    // Checks each piece before reporting it: one that breaks a rule gives -1, although `out` has
    // been written to by then. After a failure further reads give -1, after a proper end 0.
    qint64 readData(char* out, qint64 max) override
    {
        if (m_error)
            return -1;
        if (m_ended || max <= 0)
            return 0;
        // Asked before each piece, so a long entry stops partway through.
        if (m_shared->stop && m_shared->stop->load() != 0) {
            m_shared->stopped = true;
            return fail();
        }
        const qint64 n = m_entry.method == kStored ? readStored(out, max) : readDeflated(out, max);
        if (n < 0)
            return fail();
        m_produced += n;
        m_shared->inflated += n;
        // Tested while reading, so an entry that outgrows its recorded size is cut off at the
        // first piece too many.
        if (m_produced > m_entry.size)
            return fail();
        if (m_shared->inflated > m_shared->limit) {
            m_shared->overLimit = true;
            return fail();
        }
        if (m_checkRuns && !runsWithinBounds(out, n))
            return fail();
        // Catches the opposite case: a recorded size of 1000 whose stream ends after 900 bytes
        // fails here.
        if (m_ended && m_produced != m_entry.size)
            return fail();
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail()
    {
        m_error = true;
        m_shared->failed = true;
        setErrorString(QStringLiteral("damaged zip entry"));
        return -1;
    }

    qint64 readStored(char* out, qint64 max)
    {
        const qint64 want = std::min(max, m_packedLeft);
        const qint64 n = m_file.read(out, want);
        if (n != want)
            return -1;
        m_packedLeft -= n;
        // Set along with the last piece, so the size check in readData still sees it. An empty
        // entry ends at its first read.
        m_ended = m_packedLeft == 0;
        return n;
    }

    // Goes on until there is at least one byte, the end or an error, since a bare 0 would tell the
    // reader that the entry is over. A piece is at most 64 KiB, which also fits zlib's uInt.
    qint64 readDeflated(char* out, qint64 max)
    {
        m_stream.next_out = reinterpret_cast<Bytef*>(out);
        m_stream.avail_out = uInt(std::min<qint64>(max, kInflateChunk));
        const uInt room = m_stream.avail_out;
        while (m_stream.avail_out == room) {
            // Refilled only when used up: zlib keeps a pointer into m_input, and resizing it
            // earlier would lose bytes not yet inflated.
            if (m_stream.avail_in == 0 && m_packedLeft > 0) {
                m_input.resize(qsizetype(std::min(kInflateChunk, m_packedLeft)));
                if (m_file.read(m_input.data(), m_input.size()) != m_input.size())
                    return -1;
                m_packedLeft -= m_input.size();
                m_stream.next_in = reinterpret_cast<Bytef*>(m_input.data());
                m_stream.avail_in = uInt(m_input.size());
            }
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            // Z_BUF_ERROR means that no progress was possible. With packed bytes left, the next
            // round refills the input and goes on.
            if (result != Z_OK && !(result == Z_BUF_ERROR && m_stream.avail_in == 0 && m_packedLeft > 0))
                return -1;   // damaged data, or the body ends before the stream does
        }
        return qint64(room - m_stream.avail_out);
    }

    // m_run carries over from call to call, so a run split between reads counts whole: 3 bytes
    // after the last mark of one read and 10 without a mark in the next make 13.
    bool runsWithinBounds(const char* data, qint64 size)
    {
        const char* p = data;
        const char* end = data + size;
        while (p < end) {
            const void* open = std::memchr(p, '<', size_t(end - p));
            const void* close = std::memchr(p, '>', size_t(end - p));
            // Takes the nearer mark. One that was not found is null and has to be set aside before
            // the two are compared.
            const char* mark = static_cast<const char*>(!open ? close : !close ? open : std::min(open, close));
            if (!mark) {
                m_run += end - p;
                break;
            }
            m_run = 0;
            p = mark + 1;
        }
        return m_run <= ZipArchive::kLongestRun;
    }

    std::shared_ptr<ZipArchive::Shared> m_shared;
    Entry m_entry;
    bool m_checkRuns;
    QFile m_file;
    z_stream m_stream{};
    bool m_inflating = false;
    QByteArray m_input;
    qint64 m_packedLeft = 0;
    qint64 m_produced = 0;
    qint64 m_run = 0;
    bool m_ended = false;
    bool m_error = false;
};

} // namespace

// Each early return leaves a state other than Ok. open() then gives no stream, even for entries
// recorded before the damage was met.
ZipArchive::ZipArchive(const QString& path, qint64 inflateLimit, const std::atomic<int>* stop)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->path = path;
    m_shared->limit = inflateLimit;
    m_shared->stop = stop;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_state = State::Unreadable;
        return;
    }
    const qint64 size = file.size();
    m_shared->fileSize = size;
    const qint64 tailSize = std::min(size, kEndRecordSize + kLongestComment);
    if (tailSize < kEndRecordSize || !file.seek(size - tailSize)) {
        m_state = State::NotAZip;
        return;
    }
    const QByteArray tail = file.read(tailSize);
    // The comment's length is not known beforehand, so the record is searched for from the back.
    // The offset found counts from the start of `tail`, not of the file.
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (tail.size() != tailSize || end < 0 || end + kEndRecordSize > tail.size()) {
        m_state = State::NotAZip;
        return;
    }
    const char* record = tail.constData() + end;
    const quint32 count = Le(record + 10, 2);
    const qint64 directorySize = Le(record + 12, 4);
    const qint64 directoryAt = Le(record + 16, 4);
    // Both values have up to 32 bits and are added as qint64, so the sum cannot wrap around and
    // pass the check.
    if (directoryAt + directorySize > size || !file.seek(directoryAt)) {
        m_state = State::Damaged;
        return;
    }
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != directorySize) {
        m_state = State::Damaged;
        return;
    }
    qint64 at = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (at + kCentralRecordSize > directory.size() || Le(directory.constData() + at, 4) != kCentralRecord) {
            m_state = State::Damaged;
            return;
        }
        const char* p = directory.constData() + at;
        Entry entry;
        entry.method = Le(p + 10, 2);
        entry.packedSize = Le(p + 20, 4);
        entry.size = Le(p + 24, 4);
        const qint64 nameLength = Le(p + 28, 2);
        const qint64 extraLength = Le(p + 30, 2);
        const qint64 commentLength = Le(p + 32, 2);
        entry.local = Le(p + 42, 4);
        if (at + kCentralRecordSize + nameLength > directory.size()) {
            m_state = State::Damaged;
            return;
        }
        // When a name occurs twice, its last record is kept.
        m_shared->entries.insert(QString::fromUtf8(p + kCentralRecordSize, nameLength), entry);
        // Records vary in length: a name of 8 bytes without extra field or comment puts the next
        // one 46 + 8 = 54 bytes on. If that lies past the end and another record is due, the next
        // round reports the damage.
        at += kCentralRecordSize + nameLength + extraLength + commentLength;
    }
}

ZipArchive::~ZipArchive() = default;

QStringList ZipArchive::names() const
{
    return m_shared->entries.keys();
}

bool ZipArchive::contains(const QString& name) const
{
    return m_shared->entries.contains(name);
}

// An unknown name gives null without raising failed(); an entry that is listed but cannot be
// started raises it.
std::unique_ptr<QIODevice> ZipArchive::open(const QString& name, bool checkRuns)
{
    const auto found = m_shared->entries.constFind(name);
    if (m_state != State::Ok || found == m_shared->entries.cend())
        return nullptr;
    auto device = std::make_unique<EntryDevice>(m_shared, *found, checkRuns);
    if (!device->start()) {
        m_shared->failed = true;
        return nullptr;
    }
    return device;
}

bool ZipArchive::read(const QString& name, QByteArray& contents)
{
    contents.clear();
    // The run check is off because an entry read whole may be something other than XML.
    const std::unique_ptr<QIODevice> device = open(name, false);
    if (!device)
        return false;
    contents = device->readAll();   // a failing stream ends short of the recorded size
    // readAll() returns what it got without telling of an error, so the length shows whether the
    // entry came out whole.
    if (contents.size() != qsizetype(m_shared->entries.value(name).size)) {
        contents.clear();
        return false;
    }
    return true;
}

bool ZipArchive::failed() const
{
    return m_shared->failed;
}

bool ZipArchive::stopped() const
{
    return m_shared->stopped;
}

bool ZipArchive::overLimit() const
{
    return m_shared->overLimit;
}

qint64 ZipArchive::inflated() const
{
    return m_shared->inflated;
}
