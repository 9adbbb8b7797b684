#pragma once

#include "core/HarbixApi.h"
#include "core/RectLTRB.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

struct ProfileDocument;

// The program's settings file: named containers of key = text settings, kept as XML
// ("profile.xml" in the program folder). Values go through a current container that
// FindContainer selects; the selection is kept per thread, so worker threads and the UI
// thread can use the one global object without stepping on each other's container.
// Every operation is guarded by the document's lock.
//
// Results: 1 success, 0 failure.
class HARBIX_API CPropertiesManager {
public:
    CPropertiesManager();
    ~CPropertiesManager();
    // Copies share the document (and its lock) and copy the path.
    CPropertiesManager(const CPropertiesManager& other);
    CPropertiesManager& operator=(const CPropertiesManager& other);

    // Loads the file. A missing file gives an empty profile. A file that cannot be read or is
    // malformed also gives an empty profile (still 1), and is first kept beside itself under a new
    // name (KeptDamagedFile); when that fails it is left in place and Flush never replaces it.
    // An empty path gives 0.
    int Initialize(const QString& path);
    // Flush, then release the document; the result of the Flush.
    int Uninitialize();
    // Writes the file (UTF-16LE with byte-order mark) through a temporary file that replaces it
    // only once it is whole on the disk. 1, or 0 when nothing was written (no document, a failed
    // write, or a damaged file that could not be kept aside): the file on the disk is then as it was.
    int Flush();

    // After Initialize: where the damaged file found at the path was kept (empty when none was).
    QString KeptDamagedFile() const;
    // After Initialize: a damaged file was found and could not be kept aside.
    bool DamagedFileLeftInPlace() const;
    // Why the last Flush wrote nothing, in the system's words; empty after a good one.
    QString LastWriteError() const;

    int FindContainer(const QString& name, int create);

    int SetProperty(const QString& key, const QString& value);
    int SetProperty(const QString& key, int value);
    int SetProperty(const QString& key, uint32_t value);
    int SetProperty(const QString& key, const struct RectLTRB* rect);

    int GetProperty(const QString& key, QString& value) const;
    int GetProperty(const QString& key, int& value) const;
    int GetProperty(const QString& key, uint32_t& value) const;
    int GetProperty(const QString& key, struct RectLTRB& rect) const;

    QString GetString(const QString& key) const;
    int GetINT(const QString& key) const;
    uint32_t GetDWORD(const QString& key) const;

    int GetAllContent(QString& content) const;

    QString Path() const { return m_path; }

private:
    bool CurrentContainer(std::size_t& index) const;
    bool Attribute(const QString& key, QString& value) const;

    std::shared_ptr<ProfileDocument> m_doc;
    QString m_path;
    QString m_keptDamaged;
    bool m_damagedLeft = false;
    QString m_writeError;
    mutable std::mutex m_selectionLock;
    std::unordered_map<std::thread::id, std::size_t> m_current;
};

HARBIX_API extern CPropertiesManager g_property;
HARBIX_API CPropertiesManager* GetGlobalPropMgr();

// Text conversions of the profile's values, also used where settings are read from text.
// Leading blanks skipped, optional sign, digits up to the first other character; no digits
// gives 0. Out-of-range values saturate.
HARBIX_API int ProfileTextToInt(const QString& text);
// As above, unsigned 32-bit; a leading minus negates modulo 2^32 as the C library does.
HARBIX_API uint32_t ProfileTextToDWORD(const QString& text);
// "l:t:r:b"; 0 when shorter than 7 characters or a colon is missing (edges read before the
// missing colon are already stored).
HARBIX_API int ProfileTextToRect(const QString& text, struct RectLTRB& rect);
