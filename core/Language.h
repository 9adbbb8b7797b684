#pragma once

#include "core/ColorRef.h"
#include "core/HarbixApi.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

// Pane title colours of a language's skin.
struct CSkinParameter {
    ColorRef PaneTitleClr{0xEBD7CF};         // title bar of a pane
    ColorRef HilightPaneTitleClr{0xE68651};  // title bar of the active pane
};

// The texts of the user interface, looked up by (table type 0..3, main id, string id), with the
// language's default font and skin colours.
//
// Files under the program folder: Languages/languages.ini lists the languages (display name =
// folder name under [Languages]); Languages/<folder>/BaseString.txt holds one language's texts.
//
// Threads: any thread may read texts while the user-interface thread switches language. Readers
// take their own reference to the language data, so a switch never frees texts in use. Fonts
// and the skin are for the user-interface thread.
class HARBIX_API CLanguage {
public:
    struct LangData;

    CLanguage();
    ~CLanguage();
    CLanguage(const CLanguage&) = delete;
    CLanguage& operator=(const CLanguage&) = delete;

    // Reads the index and makes the first language whose string file opens current. 1 on success;
    // 0 also when the program folder is unknown, or when the index or that string file fails
    // part-way.
    int Initialize();
    // 1 when switched; 0 when n is out of range, already current, or its file cannot be opened or
    // fails part-way (the current language stays).
    int ChangeLanguage(int language);
    // Back to no language loaded, as before the first Initialize.
    void Unload();

    // 1 and the text when the current language has it; 0 with `text` unchanged otherwise. A text
    // asked for that a loaded language lacks is noted in the record of missing texts.
    int GetString(int type, unsigned mainId, unsigned stringId, QString& text) const;
    // GetString for a lookup whose miss is an answer (an error code without a text of its own
    // takes the common format): nothing is noted.
    int FindString(int type, unsigned mainId, unsigned stringId, QString& text) const;

    // The texts asked for through GetString that the current language lacked, in the order first
    // asked, each once; kept across language switches until cleared.
    struct MissingText {
        int type = 0;
        unsigned mainId = 0;
        unsigned stringId = 0;
        bool operator==(const MissingText&) const = default;
    };
    std::vector<MissingText> MissingTexts() const;
    void ClearMissingTexts();

    int GetLanguageCount() const;
    int GetLanguageName(int language, QString& name) const;
    int GetCurrentLanguage() const;

    // Folders end with '/'.
    void GetProgramDirectory(QString& folder) const;
    int GetLanguageDirectory(int language, QString& folder) const;
    int GetResourceDirectory(QString& folder) const;

    // Owned by the current language data: valid until that data is dropped by a switch.
    // Null when no language is loaded, the size is negative or no font can be made.
    QFont* GetFont();
    QFont* GetBoldFont();
    int SetFont(int size, const QString& faceName);
    int GetFontHeight() const;
    int GetFontFacename(QString& faceName) const;
    CSkinParameter* GetSkin();

private:
    enum class ParseResult { Parsed, NotOpened, ReadFailed };

    std::shared_ptr<LangData> Current() const;
    ParseResult ParseLanguage(int language, LangData& data) const;
    QString LanguageFolder(int language) const;

    void NoteMissing(int type, unsigned mainId, unsigned stringId) const;

    mutable std::mutex m_missingLock;
    mutable std::vector<MissingText> m_missing;

    mutable std::mutex m_lock;  // guards every member below
    QString m_programFolder;
    QStringList m_names;
    QStringList m_folders;
    std::shared_ptr<LangData> m_current;
    std::shared_ptr<LangData> m_previous;  // kept for a quick switch back; may equal m_current
    int m_language = -1;
};

HARBIX_API extern CLanguage g_language;
HARBIX_API CLanguage* GetGlobalLanguage();

// The text of (type, main id, string id) in the current language, or `fallback` when it has none.
HARBIX_API QString LangText(int type, unsigned mainId, unsigned stringId, const QString& fallback = QString());
