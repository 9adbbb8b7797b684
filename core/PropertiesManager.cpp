/*
 * Keeps named groups of text settings in memory and stores them as a UTF-16 XML file. Initialize
 * loads or starts a document, FindContainer selects a container for the calling thread, and the
 * SetProperty and GetProperty overloads then work on that container. Setters change memory alone;
 * Flush, which Uninitialize also calls, writes the whole document back. Copies of a manager share
 * one document but keep their own selections.
 */
#include "core/PropertiesManager.h"

#include "core/SafeFileWrite.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <climits>
#include <utility>
#include <vector>

// One element under the root: normally a Container, its settings as attributes in file order.
struct ProfileNode {
    // The element name, Container; the name that callers search by is one of the attributes.
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
};

// Held through shared_ptr, so a call that has taken its reference keeps a valid document while
// another thread initialises the manager anew. The nodes' lock and a manager's m_selectionLock are
// never held together, which rules out a deadlock between them.
struct ProfileDocument {
    std::mutex lock;      // guards nodes
    std::mutex writeLock; // keeps flushes in order, so the newest snapshot is written last
    std::vector<ProfileNode> nodes;
};

CPropertiesManager g_property;

CPropertiesManager* GetGlobalPropMgr()
{
    return &g_property;
}

namespace {

const QString kContainer = QStringLiteral("Container");
const QString kNameKey = QStringLiteral("name");
constexpr char kSchemaInstanceUri[] = "http://www.w3.org/2001/XMLSchema-instance";

// Characters that XML 1.0 can carry at all; anything else would make the file unreadable.
bool IsXmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate must be followed by a low one; the pair is then skipped as one
        // character. A half on its own refuses the whole text.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return false;
        // Tab, line feed and carriage return are the control characters below 0x20 that XML 1.0
        // admits.
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

// An attribute name: letter or '_' first, then letters, digits, '.', '-', '_' or marks.
// Colons are refused: they would need a namespace declaration.
bool IsAttributeName(const QString& name)
{
    if (name.isEmpty() || !IsXmlText(name))
        return false;
    const QChar first = name[0];
    if (!(first.isLetter() || first == u'_'))
        return false;
    // Works on single UTF-16 units, so a letter outside the basic plane, held as two surrogates,
    // is refused.
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c.isMark() || c == u'.' || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

// Makes a value fit to stand between double quotes. Each input character is replaced once, so the
// ampersand of an inserted entity is not escaped again: a<b becomes a&lt;b.
QString Escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        // Line breaks and tabs would come back as blanks after attribute normalisation.
        case u'\t': out += u"&#9;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\r': out += u"&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

// A copy with characters of its own: a caller's text may live in the code of a library that is
// unloaded while the profile still holds it (a literal of a plug-in), or in a raw buffer.
QString Owned(const QString& text)
{
    return QString(text.constData(), text.size());
}

// Builds the text of the file; callers hold the document's lock. Attribute names go in unescaped,
// so they must have passed IsAttributeName or come from the parser. The Root element is written
// from constants, so other attributes a loaded file had there are not carried over.
QString ProfileText(const std::vector<ProfileNode>& nodes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n");
    text += QStringLiteral("<Root xmlns:xsi=\"");
    text += QLatin1String(kSchemaInstanceUri);
    text += QStringLiteral("\"\r\n\txsi:noNamespaceSchemaLocation=\"profile.xsd\"\r\n\tname=\"root\"\r\n\t>\r\n");
    for (const ProfileNode& node : nodes) {
        text += QStringLiteral("\t<") + node.name + QStringLiteral("\r\n");
        for (const auto& [key, value] : node.attributes)
            text += QStringLiteral("\t\t") + key + QStringLiteral("=\"") + Escaped(value) + QStringLiteral("\"\r\n");
        text += QStringLiteral("\t\t/>\r\n");
    }
    text += QStringLiteral("</Root>");
    return text;
}

// Writes the low byte first whatever the machine's byte order: the letter A becomes 41 00. The
// declaration says just utf-16, so the leading FF FE is what tells a reader the order.
QByteArray Utf16LeWithBom(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(char(0xFF)).append(char(0xFE));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return bytes;
}

// Reads a profile: a Root element holding only Container elements, each with a name unique
// in the file and no content. Anything else counts as a damaged file.
bool ParseProfile(const QByteArray& bytes, std::vector<ProfileNode>& nodes)
{
    QXmlStreamReader xml(bytes);
    // Prefixes need no declaration then, and attribute names are kept as they are written.
    xml.setNamespaceProcessing(false);
    QSet<QString> names;
    // 1 inside Root and 2 inside a Container; an element any deeper refuses the file.
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                if (xml.name() != u"Root")
                    return false;
                sawRoot = true;
            } else if (depth == 2) {
                if (xml.name() != kContainer)
                    return false;
                ProfileNode node;
                node.name = kContainer;
                QString containerName;
                bool named = false;
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    const QString key = a.qualifiedName().toString();
                    const QString value = a.value().toString();
                    if (key == kNameKey) {
                        named = true;
                        containerName = value;
                    }
                    node.attributes.emplace_back(key, value);
                }
                // FindContainer stops at the first match, so a second container of the same name
                // could not be reached, nor one without a name. An empty name counts as a name.
                if (!named || names.contains(containerName))
                    return false;
                names.insert(containerName);
                nodes.push_back(std::move(node));
            } else {
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                return false;
            break;
        // Comments and processing instructions are accepted but not stored, so the next flush
        // drops them.
        default:
            break;
        }
    }
    // Malformed or cut-off input also ends the loop, possibly after some nodes were added, so the
    // caller may use the nodes only when this returns true.
    return !xml.hasError() && sawRoot;
}

// Skips leading blanks and reads an optional sign and decimal digits. Returns false when no
// digit follows; magnitude saturates at 2^64-1.
bool LeadingNumber(const QString& text, qsizetype from, bool& negative, quint64& magnitude)
{
    qsizetype i = from;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
                               text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    magnitude = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        const quint64 digit = text[i].unicode() - u'0';
        // Tested before multiplying, because the product could wrap around. Once the maximum is
        // reached, further digits leave it there.
        if (magnitude > (UINT64_MAX - digit) / 10)
            magnitude = UINT64_MAX;
        else
            magnitude = magnitude * 10 + digit;
    }
    return any;
}

// Text after the digits is ignored and out-of-range numbers are clamped: 12abc gives 12, abc gives
// 0, 9999999999 gives INT_MAX.
int IntFrom(const QString& text, qsizetype from)
{
    bool negative = false;
    quint64 magnitude = 0;
    if (!LeadingNumber(text, from, negative, magnitude))
        return 0;
    // The magnitude of INT_MIN does not fit an int, so it is returned directly instead of being
    // negated.
    if (negative)
        return magnitude >= quint64(INT_MAX) + 1 ? INT_MIN : -int(magnitude);
    return magnitude > quint64(INT_MAX) ? INT_MAX : int(magnitude);
}

// Moves a damaged profile out of the way, beside itself, without replacing any file; the name it
// now has, or empty when it could not be moved.
QString KeepDamagedFile(const QString& path)
{
    const QString stem = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = stem;
    // A second file set aside within the same second gets the ending -2, the next one -3.
    for (int n = 2; QFile::exists(kept); ++n)
        kept = stem + QStringLiteral("-%1").arg(n);
    // QFile::rename fails when the target exists, so a file that appears after the check above is
    // not replaced either.
    return QFile::rename(path, kept) ? kept : QString();
}

} // namespace

int ProfileTextToInt(const QString& text)
{
    return IntFrom(text, 0);
}

// A minus sign wraps modulo 2^32, so -1 gives 4294967295, the same bits as the signed value. A
// magnitude beyond 32 bits gives the maximum, whatever the sign.
uint32_t ProfileTextToDWORD(const QString& text)
{
    bool negative = false;
    quint64 magnitude = 0;
    if (!LeadingNumber(text, 0, negative, magnitude))
        return 0;
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    const auto value = uint32_t(magnitude);
    return negative ? uint32_t(0u - value) : value;
}

// Reads left:top:right:bottom, the form SetProperty writes. A part without digits counts as 0. A
// result of 0 can leave rect partly changed: 100:2000 sets left to 100 and top to 2000, then stops
// at the missing second colon.
int ProfileTextToRect(const QString& text, RectLTRB& rect)
{
    // Seven characters is the shortest text with four numbers, as in 0:0:0:0.
    if (text.size() < 7)
        return 0;
    rect.left = IntFrom(text, 0);
    const qsizetype first = text.indexOf(u':');
    if (first < 0)
        return 0;
    rect.top = IntFrom(text, first + 1);
    // Right and bottom are taken together, once both of their colons are there.
    const qsizetype second = text.indexOf(u':', first + 1);
    const qsizetype third = second < 0 ? -1 : text.indexOf(u':', second + 1);
    if (third < 0)
        return 0;
    rect.right = IntFrom(text, second + 1);
    rect.bottom = IntFrom(text, third + 1);
    return 1;
}

CPropertiesManager::CPropertiesManager() = default;
CPropertiesManager::~CPropertiesManager() = default;

// The copy refers to the same document, so a change through either manager shows in both until one
// of them is initialised anew. Selections are copied and go separate ways afterwards. Only the
// source is locked, as no other thread can know the new object yet.
CPropertiesManager::CPropertiesManager(const CPropertiesManager& other)
{
    std::lock_guard lock(other.m_selectionLock);
    m_doc = other.m_doc;
    m_path = other.m_path;
    m_current = other.m_current;
    m_keptDamaged = other.m_keptDamaged;
    m_damagedLeft = other.m_damagedLeft;
}

CPropertiesManager& CPropertiesManager::operator=(const CPropertiesManager& other)
{
    if (this == &other)
        return *this;
    // Takes both locks without a deadlock even when two threads assign a pair of managers to each
    // other. Self-assignment has to return before this, or the same mutex would be passed twice.
    std::scoped_lock lock(m_selectionLock, other.m_selectionLock);
    m_doc = other.m_doc;
    m_path = other.m_path;
    m_current = other.m_current;
    m_keptDamaged = other.m_keptDamaged;
    m_damagedLeft = other.m_damagedLeft;
    return *this;
}

// Reads the file without holding the lock, then puts the new state in place in one step. A missing
// or damaged file still gives 1, with an empty document; an empty path gives 0 and changes
// nothing. Unsaved changes of an earlier document are not written here, so flush first if they
// matter.
int CPropertiesManager::Initialize(const QString& path)
{
    if (path.isEmpty())
        return 0;
    auto doc = std::make_shared<ProfileDocument>();
    QString kept;
    bool left = false;
    QFile file(path);
    if (file.exists()) {
        std::vector<ProfileNode> nodes;
        bool read = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = read ? file.readAll() : QByteArray();
        // readAll has no failure result of its own, so the error state is what shows that the
        // bytes may be incomplete.
        read = read && file.error() == QFileDevice::NoError;
        file.close();
        if (read && ParseProfile(bytes, nodes)) {
            doc->nodes = std::move(nodes);
        } else {
            // The file goes out of the way before anything can be written over it.
            kept = KeepDamagedFile(path);
            left = kept.isEmpty();
        }
    }
    std::lock_guard lock(m_selectionLock);
    m_path = path;
    m_doc = std::move(doc);
    // Selections are positions in the old document and would point at unrelated containers in the
    // new one. Each thread has to call FindContainer again.
    m_current.clear();
    m_keptDamaged = kept;
    m_damagedLeft = left;
    m_writeError.clear();
    return 1;
}

int CPropertiesManager::Uninitialize()
{
    // Called before locking, because Flush takes m_selectionLock itself. The document is let go
    // even when the write fails, so a result of 0 is the caller's sign that changes may not have
    // reached the disk.
    const int written = Flush();
    std::lock_guard lock(m_selectionLock);
    m_doc.reset();
    m_current.clear();
    return written;
}

QString CPropertiesManager::KeptDamagedFile() const
{
    std::lock_guard lock(m_selectionLock);
    return m_keptDamaged;
}

// While this is true, Flush refuses to write; a further Initialize decides it anew.
bool CPropertiesManager::DamagedFileLeftInPlace() const
{
    std::lock_guard lock(m_selectionLock);
    return m_damagedLeft;
}

// Emptied by Initialize and by a successful flush. A flush without a document leaves it as it was.
QString CPropertiesManager::LastWriteError() const
{
    std::lock_guard lock(m_selectionLock);
    return m_writeError;
}

int CPropertiesManager::Flush()
{
    std::shared_ptr<ProfileDocument> doc;
    QString path;
    {
        std::lock_guard lock(m_selectionLock);
        doc = m_doc;
        path = m_path;
        // The unreadable original still lies at this path, and writing would destroy whatever
        // could be recovered from it.
        if (doc && m_damagedLeft) {
            m_writeError = QStringLiteral("the damaged file could not be kept aside, so it is not replaced");
            return 0;
        }
    }
    if (!doc)
        return 0;
    // Must come before the snapshot and not just before the write: a flush that had to wait here
    // then picks up the changes made meanwhile, instead of putting an older state over a newer
    // one.
    std::lock_guard order(doc->writeLock);
    QByteArray bytes;
    {
        // Held just while the bytes are built, so getters and setters do not wait for the disk.
        std::lock_guard lock(doc->lock);
        bytes = Utf16LeWithBom(ProfileText(doc->nodes));
    }
    QString error;
    const bool written = WriteFileSafely(path, bytes, &error);
    std::lock_guard lock(m_selectionLock);
    m_writeError = written ? QString() : error;
    return written ? 1 : 0;
}

// Selects the container for the calling thread, comparing names exactly, letter case included.
// With create non-zero a missing one is added at the end.
int CPropertiesManager::FindContainer(const QString& name, int create)
{
    std::shared_ptr<ProfileDocument> doc;
    {
        std::lock_guard lock(m_selectionLock);
        doc = m_doc;
        // The old selection goes first, so after any result of 0 this thread's getters and setters
        // fail instead of touching the container chosen before.
        m_current.erase(std::this_thread::get_id());
    }
    if (!doc)
        return 0;
    std::size_t index = 0;
    {
        std::lock_guard lock(doc->lock);
        auto& nodes = doc->nodes;
        bool found = false;
        for (std::size_t i = 0; i < nodes.size() && !found; ++i) {
            if (nodes[i].name != kContainer)
                continue;
            for (const auto& [key, value] : nodes[i].attributes) {
                if (key == kNameKey && value == name) {
                    index = i;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            if (!create || !IsXmlText(name))
                return 0;
            ProfileNode node;
            node.name = kContainer;
            node.attributes.emplace_back(kNameKey, Owned(name));
            nodes.push_back(std::move(node));
            // Containers are appended and never removed or reordered, so a position stays valid as
            // long as the document lives.
            index = nodes.size() - 1;
        }
    }
    std::lock_guard lock(m_selectionLock);
    // The manager may have been given another document, or none, since the first lock was
    // released; the position found would not belong to it.
    if (m_doc != doc)
        return 0;
    m_current[std::this_thread::get_id()] = index;
    return 1;
}

// Returns false and leaves index alone when the calling thread has no selection. It takes
// m_selectionLock itself, so a caller must not hold it.
bool CPropertiesManager::CurrentContainer(std::size_t& index) const
{
    std::lock_guard lock(m_selectionLock);
    const auto it = m_current.find(std::this_thread::get_id());
    if (it == m_current.end())
        return false;
    index = it->second;
    return true;
}

// Replaces the value of an existing attribute or appends a new one, so the file order is kept.
// Blanks around the key are dropped. Keys differ by letter case: Width and width are two settings.
int CPropertiesManager::SetProperty(const QString& key, const QString& value)
{
    const QString name = key.trimmed();
    // The name attribute identifies the container, and changing it here could give two containers
    // the same name. It is refused in any letter case.
    if (name.compare(kNameKey, Qt::CaseInsensitive) == 0 || !IsAttributeName(name) || !IsXmlText(value))
        return 0;
    std::size_t index = 0;
    std::shared_ptr<ProfileDocument> doc;
    {
        std::lock_guard lock(m_selectionLock);
        doc = m_doc;
    }
    if (!doc || !CurrentContainer(index))
        return 0;
    std::lock_guard lock(doc->lock);
    if (index >= doc->nodes.size())
        return 0;
    auto& attributes = doc->nodes[index].attributes;
    for (auto& [k, v] : attributes) {
        if (k == name) {
            v = Owned(value);
            return 1;
        }
    }
    attributes.emplace_back(Owned(name), Owned(value));
    return 1;
}

int CPropertiesManager::SetProperty(const QString& key, int value)
{
    return SetProperty(key, QString::number(value));
}

int CPropertiesManager::SetProperty(const QString& key, uint32_t value)
{
    return SetProperty(key, QString::number(value));
}

// A null rect is refused and leaves a stored value as it is.
int CPropertiesManager::SetProperty(const QString& key, const RectLTRB* rect)
{
    if (!rect)
        return 0;
    return SetProperty(key, QStringLiteral("%1:%2:%3:%4").arg(rect->left).arg(rect->top).arg(rect->right).arg(rect->bottom));
}

// The read path shared by GetProperty and GetString; value is left alone on false. Unlike
// SetProperty it lets the key name through, so a caller can read the name of the selected
// container.
bool CPropertiesManager::Attribute(const QString& key, QString& value) const
{
    const QString name = key.trimmed();
    std::size_t index = 0;
    std::shared_ptr<ProfileDocument> doc;
    {
        std::lock_guard lock(m_selectionLock);
        doc = m_doc;
    }
    if (!doc || !CurrentContainer(index))
        return false;
    std::lock_guard lock(doc->lock);
    if (index >= doc->nodes.size())
        return false;
    for (const auto& [k, v] : doc->nodes[index].attributes) {
        if (k == name) {
            value = v;
            return true;
        }
    }
    return false;
}

int CPropertiesManager::GetProperty(const QString& key, QString& value) const
{
    return Attribute(key, value) ? 1 : 0;
}

// A missing key leaves value alone, so a caller can preset a default. A stored text without a
// number is a success that gives 0.
int CPropertiesManager::GetProperty(const QString& key, int& value) const
{
    QString text;
    if (!Attribute(key, text))
        return 0;
    value = ProfileTextToInt(text);
    return 1;
}

int CPropertiesManager::GetProperty(const QString& key, uint32_t& value) const
{
    QString text;
    if (!Attribute(key, text))
        return 0;
    value = ProfileTextToDWORD(text);
    return 1;
}

// 0 means either a missing key, with rect untouched, or a text that does not hold four parts, when
// rect may be partly changed.
int CPropertiesManager::GetProperty(const QString& key, RectLTRB& rect) const
{
    QString text;
    if (!Attribute(key, text))
        return 0;
    return ProfileTextToRect(text, rect);
}

// Empty for a missing key as well as for an empty value; GetProperty tells the two apart.
QString CPropertiesManager::GetString(const QString& key) const
{
    QString text;
    Attribute(key, text);
    return text;
}

// 0 stands for a missing key, for a text without a number and for a stored 0.
int CPropertiesManager::GetINT(const QString& key) const
{
    int value = 0;
    GetProperty(key, value);
    return value;
}

uint32_t CPropertiesManager::GetDWORD(const QString& key) const
{
    uint32_t value = 0;
    GetProperty(key, value);
    return value;
}

// Gives the text that Flush would encode, unsaved changes included, and needs no selected
// container. Without a document, content stays unchanged.
int CPropertiesManager::GetAllContent(QString& content) const
{
    std::shared_ptr<ProfileDocument> doc;
    {
        std::lock_guard lock(m_selectionLock);
        doc = m_doc;
    }
    if (!doc)
        return 0;
    std::lock_guard lock(doc->lock);
    content = ProfileText(doc->nodes);
    return 1;
}
