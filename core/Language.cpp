/*
 * Loads texts, font settings and skin colours from the language files under the program folder and
 * hands them out. Initialize reads the index and loads the first language whose text file opens;
 * ChangeLanguage loads another and keeps the one before it for a quick way back. Each language's
 * data sits behind a shared pointer that is exchanged under m_lock, so a text lookup can search
 * its own reference without holding the lock. Texts that a loaded language lacks are collected
 * under a separate lock.
 */
#include "core/Language.h"

#include "core/ProgramFolder.h"
#include "core/TextConvert.h"
#include "core/UTF16File.h"

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {
constexpr int kTableCount = 4;
constexpr int kDefaultFontSize = 13;
constexpr int kMinLineLength = 2;
const QString kDefaultFace = QStringLiteral("Tahoma");
const QString kIndexFile = QStringLiteral("Languages/languages.ini");
const QString kLanguagesFolder = QStringLiteral("Languages/");
const QString kStringFile = QStringLiteral("BaseString.txt");

// Reads an unsigned number the way the C library's wcstoul does: leading blanks, an optional
// sign (a minus wraps), an optional 0x before hex digits; stops at the first other character;
// too large a number gives the largest 32-bit value.
uint32_t ParseUnsigned(QStringView text, int base)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    // 64 bits hold the largest 32-bit value times 16 plus a digit, so the overflow test below sees
    // the true result.
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0 || digit >= base)
            break;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > std::numeric_limits<uint32_t>::max()) {
            overflow = true;
            // Held at the limit so that value cannot grow past 64 bits while the remaining digits
            // are read.
            value = std::numeric_limits<uint32_t>::max();
        }
    }
    // Tested before the sign, so "-99999999999" also gives the largest value, while "-1" wraps to
    // 0xFFFFFFFF.
    if (overflow)
        return std::numeric_limits<uint32_t>::max();
    return negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
}

// A decimal number then, when that gives 0, a hexadecimal one: "12" is 12, "0x12" is 0x12.
uint32_t ParseDecimalOrHex(QStringView text)
{
    // Decimal reading of "0x12" stops at the x with 0, which brings in the hexadecimal one. "A"
    // gives 10 that way, but "12AB" stays 12, because the decimal part is not 0.
    const uint32_t value = ParseUnsigned(text, 10);
    return value != 0 ? value : ParseUnsigned(text, 16);
}

// A signed decimal number, clamped to the range of int.
int ParseSigned(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // The limit is one above the largest int, so that -2147483648 can still be reached; the
        // positive case is cut after the sign is applied.
        if (value > int64_t(std::numeric_limits<int>::max()) + 1)
            value = int64_t(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return int(value);
}

// A trimmed line that carries content: at least two characters and no comment.
bool IsContentLine(const QString& line)
{
    return line.size() >= kMinLineLength && !line.startsWith(QStringLiteral("//"));
}

// The number after `key` (e.g. "MAINID=") in a section name, when at least one character follows.
bool ValueAfter(const QString& name, QStringView key, QStringView& value)
{
    // The search is case-sensitive, so the caller passes an upper-case name. The value runs to the
    // end of the name: for "MAINID=5 TYPE=1" it is "5 TYPE=1", and the number parser stops at the
    // blank.
    const qsizetype at = name.indexOf(key);
    if (at < 0 || at + key.size() >= name.size())
        return false;
    value = QStringView(name).mid(at + key.size());
    return true;
}

// Null for a negative size, and also while there is no QGuiApplication, which QFont needs. Size 0
// keeps Qt's default size, since setPixelSize accepts only positive values.
std::unique_ptr<QFont> MakeFont(int size, const QString& face, bool bold)
{
    if (size < 0 || QGuiApplication::instance() == nullptr)
        return nullptr;
    auto font = std::make_unique<QFont>(face);
    if (size > 0)
        font->setPixelSize(size);  // the character height, as in the language file
    font->setWeight(bold ? QFont::Bold : QFont::Normal);
    font->setItalic(false);
    font->setUnderline(false);
    font->setStrikeOut(false);
    return font;
}

// The only escapes: \t (first) and \n; any other backslash stays as it is.
QString Unescape(QString text)
{
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

quint64 TextKey(unsigned mainId, unsigned stringId)
{
    // The main id fills the upper 32 bits: main id 1 with string id 3 gives 0x100000003. The cast
    // must come before the shift, as a 32-bit value cannot be shifted by 32.
    return quint64(mainId) << 32 | stringId;
}
} // namespace

// Everything read from one language file. The tables are filled before the object is shared and
// not changed afterwards, which is why FindString may read them without the lock; the font members
// do change later, under m_lock.
struct CLanguage::LangData {
    CSkinParameter skin;
    int language = -1;
    int fontSize = kDefaultFontSize;
    QString faceName = kDefaultFace;
    std::unique_ptr<QFont> font;
    std::unique_ptr<QFont> boldFont;
    // Fonts replaced by SetFont stay alive with the data: callers may still hold them.
    std::vector<std::unique_ptr<QFont>> replacedFonts;
    // One map for each table type 0 to 3, keyed by TextKey.
    std::array<std::unordered_map<quint64, QString>, kTableCount> tables;
};

CLanguage g_language;

CLanguage* GetGlobalLanguage()
{
    return &g_language;
}

QString LangText(int type, unsigned mainId, unsigned stringId, const QString& fallback)
{
    // GetString leaves text alone when it finds nothing, so the fallback survives; the miss is
    // still noted if a language is loaded.
    QString text = fallback;
    g_language.GetString(type, mainId, stringId, text);
    return text;
}

CLanguage::CLanguage() = default;
CLanguage::~CLanguage() = default;

std::shared_ptr<CLanguage::LangData> CLanguage::Current() const
{
    // The copy is taken under the lock and keeps the data alive for the caller even if the
    // language is switched or unloaded meanwhile.
    std::lock_guard lock(m_lock);
    return m_current;
}

int CLanguage::Initialize()
{
    // The index is read into local lists first, so one that is missing or fails part-way leaves
    // the loaded language as it was.
    const QString programFolder = ProgramFolder();
    QStringList names;
    QStringList folders;

    if (programFolder.isEmpty())
        return 0;
    CUTF16File index;
    if (!index.Open(programFolder + kIndexFile, 1))
        return 0;
    bool inSection = false;
    QString line;
    while (index.ReadString(line)) {
        line = line.trimmed();
        if (!IsContentLine(line))
            continue;
        if (!inSection) {
            if (line.startsWith(u'['))
                inSection = line.mid(1, line.size() - 2).trimmed().compare(QStringLiteral("Languages"),
                                                                           Qt::CaseInsensitive) == 0;
            continue;
        }
        // Pairs are read to the end of the file, later section headers notwithstanding.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.startsWith(u'['))
            continue;
        // Split at the first '=', so a folder name may itself contain one.
        const QString name = line.left(equals).trimmed();
        const QString folder = line.mid(equals + 1).trimmed();
        if (name.isEmpty() || folder.isEmpty())
            continue;
        names << name;
        folders << folder;
    }
    if (index.Error() != 0)
        return 0;
    {
        // The new lists must be in place before the loop below, because ParseLanguage takes its
        // path from m_folders. The lock is released first, since ParseLanguage takes it itself. If
        // no language loads, the names stay listed while the current language is -1.
        std::lock_guard lock(m_lock);
        m_programFolder = programFolder;
        m_names = names;
        m_folders = folders;
        m_current.reset();
        m_previous.reset();
        m_language = -1;
    }
    // Tried in index order: if the file of language 0 cannot be opened and that of 1 parses,
    // language 1 becomes the current one.
    for (int n = 0; n < names.size(); ++n) {
        auto data = std::make_shared<LangData>();
        const ParseResult parsed = ParseLanguage(n, *data);
        if (parsed == ParseResult::NotOpened)
            continue;
        if (parsed == ParseResult::ReadFailed)
            return 0;  // the load ends there: the next language is not taken instead
        std::lock_guard lock(m_lock);
        m_current = data;
        // Both pointers name the same object until the first change of language; ChangeLanguage
        // checks for that.
        m_previous = data;
        m_language = n;
        return 1;
    }
    return 0;
}

void CLanguage::Unload()
{
    std::lock_guard lock(m_lock);
    m_programFolder.clear();
    m_names.clear();
    m_folders.clear();
    m_current.reset();
    m_previous.reset();
    m_language = -1;
}

QString CLanguage::LanguageFolder(int language) const
{
    // Takes no lock itself: the caller must hold m_lock and have checked the index.
    return m_programFolder + kLanguagesFolder + m_folders.at(language) + u'/';
}

CLanguage::ParseResult CLanguage::ParseLanguage(int language, LangData& data) const
{
    QString path;
    {
        // Only the path is built under the lock; the file is read without it, so lookups in the
        // present language are not held up.
        std::lock_guard lock(m_lock);
        if (language < 0 || language >= m_folders.size())
            return ParseResult::NotOpened;
        path = LanguageFolder(language) + kStringFile;
    }
    CUTF16File file;
    if (!file.Open(path, 1))
        return ParseResult::NotOpened;
    data.language = language;

    enum class Section { None, Font, Skin, Strings };
    Section section = Section::None;
    unsigned mainId = 0;
    int type = 0;
    QString line;
    while (file.ReadString(line)) {
        line = line.trimmed();
        if (!IsContentLine(line))
            continue;
        if (line.startsWith(u'[')) {
            // Every header ends the section before it, so lines under an unknown or unclosed
            // header are skipped up to the next known one.
            section = Section::None;
            if (!line.endsWith(u']'))
                continue;
            // Upper case lets ValueAfter find its keys however the file spells them.
            const QString name = line.mid(1, line.size() - 2).trimmed().toUpper();
            QStringView value;
            if (name.compare(QStringLiteral("DefaultFont"), Qt::CaseInsensitive) == 0) {
                section = Section::Font;
            } else if (name.compare(QStringLiteral("SkinParameter"), Qt::CaseInsensitive) == 0) {
                section = Section::Skin;
            } else if (ValueAfter(name, u"MAINID=", value)) {
                section = Section::Strings;
                mainId = ParseDecimalOrHex(value);
                type = 0;
                if (ValueAfter(name, u"TYPE=", value)) {
                    const int asked = ParseSigned(value);
                    // A type outside 1 to 3 falls back to table 0, so "TYPE=4" and "TYPE=-1" both
                    // land there and the index below stays in range.
                    type = asked >= 1 && asked < kTableCount ? asked : 0;
                }
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || section == Section::None)
            continue;
        const QString key = line.left(equals).trimmed();
        // Not trimmed, unlike the key: blanks right after '=' belong to the text, so "3= Hello"
        // gives " Hello". Blanks at the line's end are already gone.
        const QString value = line.mid(equals + 1);
        switch (section) {
        case Section::Font:
            if (key.compare(QStringLiteral("FamilyName"), Qt::CaseInsensitive) == 0)
                data.faceName = value;
            else if (key.compare(QStringLiteral("Size"), Qt::CaseInsensitive) == 0)
                data.fontSize = ParseSigned(value);
            break;
        case Section::Skin: {
            // Hex digits in the order blue, green, red: "FF0000" is pure blue. An empty value
            // keeps the default colour.
            const QString colour = value.trimmed();
            if (colour.isEmpty())
                break;
            if (key.compare(QStringLiteral("PaneTitleClr"), Qt::CaseInsensitive) == 0)
                data.skin.PaneTitleClr = ColorRef(ParseUnsigned(colour, 16));
            else if (key.compare(QStringLiteral("HilightPaneTitleClr"), Qt::CaseInsensitive) == 0)
                data.skin.HilightPaneTitleClr = ColorRef(ParseUnsigned(colour, 16));
            break;
        }
        case Section::Strings:
            // A later line with the same number replaces the earlier one, and "16" and "0x10" are
            // the same number.
            data.tables[type][TextKey(mainId, ParseDecimalOrHex(key))] = Unescape(value);
            break;
        case Section::None:
            break;
        }
    }
    // A file that fails part-way is not a language, whatever was read before the failure.
    return file.Error() == 0 ? ParseResult::Parsed : ParseResult::ReadFailed;
}

int CLanguage::ChangeLanguage(int language)
{
    {
        // The lock is held for the checks and the swap, then given up while the file is parsed,
        // and taken again to put the new data in place.
        std::lock_guard lock(m_lock);
        if (language < 0 || language >= m_names.size() || language == m_language)
            return 0;
        // Going back to the language before needs no file: the two pointers change places, and
        // fonts already made for it are kept.
        if (m_previous && m_previous->language == language) {
            std::swap(m_current, m_previous);
            m_language = language;
            return 1;
        }
    }
    // Parsed into a separate object, so a file that cannot be read leaves the current language in
    // use.
    auto data = std::make_shared<LangData>();
    if (ParseLanguage(language, *data) != ParseResult::Parsed)
        return 0;
    std::shared_ptr<LangData> dropped;  // freed after the lock, and only when no reader holds it
    std::lock_guard lock(m_lock);
    // Going from 0 to 1 to 2 drops language 0 here and keeps 1 as the previous one. Right after
    // Initialize both pointers are equal and nothing is dropped.
    if (m_previous != m_current)
        dropped = std::move(m_previous);
    m_previous = std::move(m_current);
    m_current = std::move(data);
    m_language = language;
    return 1;
}

int CLanguage::FindString(int type, unsigned mainId, unsigned stringId, QString& text) const
{
    if (type < 0 || type >= kTableCount)
        return 0;
    // This reference keeps the table in place during the search. On every path that returns 0,
    // text is left unchanged.
    const std::shared_ptr<LangData> data = Current();
    if (!data)
        return 0;
    const auto& table = data->tables[type];
    const auto found = table.find(TextKey(mainId, stringId));
    if (found == table.end())
        return 0;
    text = found->second;
    return 1;
}

int CLanguage::GetString(int type, unsigned mainId, unsigned stringId, QString& text) const
{
    if (FindString(type, mainId, stringId, text))
        return 1;
    // Only a language that is there can lack a text.
    if (type >= 0 && type < kTableCount && Current())
        NoteMissing(type, mainId, stringId);
    return 0;
}

void CLanguage::NoteMissing(int type, unsigned mainId, unsigned stringId) const
{
    const MissingText missing{type, mainId, stringId};
    // A lock of its own, so noting a miss does not compete with m_lock. Each missing text is kept
    // once, however often it is asked for; neither Initialize nor ChangeLanguage empties the list.
    std::lock_guard lock(m_missingLock);
    if (std::find(m_missing.begin(), m_missing.end(), missing) == m_missing.end())
        m_missing.push_back(missing);
}

std::vector<CLanguage::MissingText> CLanguage::MissingTexts() const
{
    std::lock_guard lock(m_missingLock);
    return m_missing;
}

void CLanguage::ClearMissingTexts()
{
    std::lock_guard lock(m_missingLock);
    m_missing.clear();
}

int CLanguage::GetLanguageCount() const
{
    std::lock_guard lock(m_lock);
    // Counts the index entries, including languages whose text file may not open.
    return int(m_names.size());
}

int CLanguage::GetLanguageName(int language, QString& name) const
{
    std::lock_guard lock(m_lock);
    if (language < 0 || language >= m_names.size())
        return 0;
    name = m_names.at(language);
    return 1;
}

int CLanguage::GetCurrentLanguage() const
{
    std::lock_guard lock(m_lock);
    return m_language;
}

void CLanguage::GetProgramDirectory(QString& folder) const
{
    {
        std::lock_guard lock(m_lock);
        folder = m_programFolder;
    }
    // Before Initialize and after Unload the stored folder is empty, so the program folder is
    // asked for directly.
    if (folder.isEmpty())
        folder = ProgramFolder();
}

int CLanguage::GetLanguageDirectory(int language, QString& folder) const
{
    std::lock_guard lock(m_lock);
    if (language < 0 || language >= m_folders.size())
        return 0;
    folder = LanguageFolder(language);
    return 1;
}

int CLanguage::GetResourceDirectory(QString& folder) const
{
    std::lock_guard lock(m_lock);
    // The index is -1 while no language is loaded.
    if (m_language < 0 || m_language >= m_folders.size())
        return 0;
    folder = LanguageFolder(m_language);
    return 1;
}

QFont* CLanguage::GetFont()
{
    std::lock_guard lock(m_lock);
    if (!m_current || m_current->fontSize < 0)
        return nullptr;
    // Made on first request, because a language can be loaded before the QGuiApplication exists.
    // If that gives null, the next call tries again. The font belongs to the language data, so the
    // caller must not delete it.
    if (!m_current->font)
        m_current->font = MakeFont(m_current->fontSize, m_current->faceName, false);
    return m_current->font.get();
}

QFont* CLanguage::GetBoldFont()
{
    std::lock_guard lock(m_lock);
    if (!m_current || m_current->fontSize < 0)
        return nullptr;
    if (!m_current->boldFont)
        m_current->boldFont = MakeFont(m_current->fontSize, m_current->faceName, true);
    return m_current->boldFont.get();
}

int CLanguage::SetFont(int size, const QString& faceName)
{
    std::lock_guard lock(m_lock);
    if (!m_current)
        return 0;
    LangData& data = *m_current;
    // The face is compared without regard to case; an unchanged font counts as success and keeps
    // the present object.
    if (size == data.fontSize && faceName.compare(data.faceName, Qt::CaseInsensitive) == 0)
        return 1;
    // Made before anything is changed, so a failure leaves the size, the face and the present font
    // as they were.
    std::unique_ptr<QFont> font = MakeFont(size, faceName, false);
    if (!font)
        return 0;
    data.fontSize = size;
    data.faceName = faceName;
    // Null when nobody has asked for the font yet, and then there is nothing to keep.
    if (data.font)
        data.replacedFonts.push_back(std::move(data.font));
    data.font = std::move(font);
    return 1;
}

int CLanguage::GetFontHeight() const
{
    std::lock_guard lock(m_lock);
    // The size as set, whether or not a font has been made from it; 0 also stands for no language
    // loaded.
    return m_current ? m_current->fontSize : 0;
}

int CLanguage::GetFontFacename(QString& faceName) const
{
    std::lock_guard lock(m_lock);
    if (!m_current)
        return 0;
    faceName = m_current->faceName;
    return 1;
}

CSkinParameter* CLanguage::GetSkin()
{
    std::lock_guard lock(m_lock);
    // Points into the data of the language current at the time of the call. After a change it
    // still shows that language's colours, and it is valid only as long as that data is kept, so
    // ask again after each change.
    return m_current ? &m_current->skin : nullptr;
}
