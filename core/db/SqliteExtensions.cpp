/*
 * Registers case-blind comparison and LIKE on an SQLite connection. Both rest on Unicode case
 * folding of the two texts, after which plain character comparison is enough. CompareNoCase() and
 * LikeNoCase() hold the rules, and the callbacks translate SQLite's arguments for them; only the
 * UTF-8 collation settles plain ASCII by itself.
 */
#include "core/db/SqliteExtensions.h"

#include <QString>
#include <algorithm>
#include <sqlite3.h>

namespace {

// The characters are not copied, so the string must not be used after the memory behind s is gone.
QString View(const char16_t* s, int length)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(s), length);
}

// Simple (one-to-one) case folding, so that lengths and positions stay comparable.
QString Folded(const char16_t* s, int length)
{
    return View(s, length).toCaseFolded();
}

int CollateNoCase(void*, int bytesA, const void* a, int bytesB, const void* b)
{
    // SQLite gives lengths in bytes; a UTF-16 unit takes two.
    return CompareNoCase(static_cast<const char16_t*>(a), bytesA / 2, static_cast<const char16_t*>(b), bytesB / 2);
}

// The same comparison on the file's own UTF-8 text, which spares SQLite a conversion of both
// texts for every comparison (a sort of names makes hundreds of thousands). ASCII letters fold in
// place, which gives the order of the folded UTF-16 texts; a text with any other character is
// compared as UTF-16.
int CollateNoCaseUtf8(void*, int bytesA, const void* a, int bytesB, const void* b)
{
    const auto* textA = static_cast<const unsigned char*>(a);
    const auto* textB = static_cast<const unsigned char*>(b);
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    const int common = std::min(bytesA, bytesB);
    for (int i = 0; i < common; ++i) {
        // A set high bit marks part of a non-ASCII character, whose folding can even give an ASCII
        // letter (the Kelvin sign folds to k). The whole texts are converted, so the result is
        // that of CollateNoCase().
        if ((textA[i] | textB[i]) & 0x80) {
            const QString wideA = QString::fromUtf8(reinterpret_cast<const char*>(textA), bytesA);
            const QString wideB = QString::fromUtf8(reinterpret_cast<const char*>(textB), bytesB);
            return CompareNoCase(reinterpret_cast<const char16_t*>(wideA.utf16()), int(wideA.size()),
                                 reinterpret_cast<const char16_t*>(wideB.utf16()), int(wideB.size()));
        }
        const unsigned char foldedA = fold(textA[i]);
        const unsigned char foldedB = fold(textB[i]);
        // The first difference decides, on folded values: "Z" counts as 122 and so comes after "_"
        // at 95, although its own code is 90.
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
    }
    // Equal so far: the longer text is greater, whatever its remaining characters.
    return bytesA == bytesB ? 0 : (bytesA < bytesB ? -1 : 1);
}

// Matches the pattern from p against the text from t. Both must be folded already, since
// characters are compared exactly.
bool MatchFrom(const QString& pattern, int p, const QString& text, int t, QChar escape)
{
    while (p < pattern.size()) {
        QChar c = pattern[p];
        // The escape is looked at before the wildcards: with a backslash as escape, 50\% matches
        // only the text 50%. An escape that ends the pattern has nothing to protect and counts as
        // an ordinary character.
        if (!escape.isNull() && c == escape && p + 1 < pattern.size()) {
            if (t >= text.size() || text[t] != pattern[p + 1])
                return false;
            p += 2;
            ++t;
            continue;
        }
        if (c == u'%') {
            while (p < pattern.size() && pattern[p] == u'%')
                ++p;
            if (p == pattern.size())
                return true;
            // The rest of the pattern is tried at each later place. For "a%c" on "abc", the rest
            // "c" fails at position 1 and matches at 2, where the text ends too.
            for (int start = t; start <= text.size(); ++start) {
                if (MatchFrom(pattern, p, text, start, escape))
                    return true;
            }
            return false;
        }
        if (t >= text.size())
            return false;
        if (c != u'_' && c != text[t])
            return false;
        ++p;
        ++t;
    }
    return t == text.size();
}

void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // SQLite turns "text LIKE pattern" into like(pattern, text), so the pattern is the first
    // argument. A null on either side gives null, not false.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* pattern = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    // The length is asked after the text, because sqlite3_value_text16 may convert the value to
    // UTF-16 first.
    const int patternLength = sqlite3_value_bytes16(argv[0]) / 2;
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
    const int textLength = sqlite3_value_bytes16(argv[1]) / 2;
    char16_t escape = 0;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const auto* e = static_cast<const char16_t*>(sqlite3_value_text16(argv[2]));
        // One UTF-16 unit is two bytes; an empty escape, or a character needing two units, is
        // refused before e[0] is read.
        if (sqlite3_value_bytes16(argv[2]) != 2) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    sqlite3_result_int(context, LikeNoCase(pattern, patternLength, text, textLength, escape) ? 1 : 0);
}

} // namespace

int CompareNoCase(const char16_t* a, int lengthA, const char16_t* b, int lengthB)
{
    const QString fa = Folded(a, lengthA);
    const QString fb = Folded(b, lengthB);
    return QString::compare(fa, fb, Qt::CaseSensitive);
}

bool LikeNoCase(const char16_t* pattern, int patternLength, const char16_t* text, int textLength, char16_t escape)
{
    // The pattern is folded before matching, so the escape must be folded too: an escape "X"
    // stands in the folded pattern as "x".
    return MatchFrom(Folded(pattern, patternLength), 0, Folded(text, textLength), 0,
                     escape ? QChar(QChar(escape).toCaseFolded()) : QChar());
}

int InstallSqliteExtensions(sqlite3* db)
{
    if (!db)
        return -3004;
    // The aligned form makes SQLite pass addresses fit for the char16_t cast in CollateNoCase().
    int rc = sqlite3_create_collation(db, "UNOCASE", SQLITE_UTF16_ALIGNED, nullptr, &CollateNoCase);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation(db, "UNOCASE", SQLITE_UTF8, nullptr, &CollateNoCaseUtf8);
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    // The LIKE operator calls like() with two arguments, or three with ESCAPE. Both forms are
    // replaced; otherwise one would keep SQLite's ASCII-only rule.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 2, flags, nullptr, &LikeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 3, flags, nullptr, &LikeFunction, nullptr, nullptr);
    return rc == SQLITE_OK ? 0 : -3004;
}
