/*
 * Makes file operations of the running process fail, or SQLite see another time, by three routes:
 * a kernel limit on file size, a fault function given to the safe writer, and an SQLite VFS put in
 * front of the default one. The folder fault and the clock share that VFS and one state guarded by
 * a mutex. Their constructors register the VFS on first use and then fill the state; their
 * destructors only reset the state, so the VFS stays registered and goes on forwarding to the real
 * one.
 */
#include "tests/support/FileFaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Only the soft limit is lowered. The hard limit is kept, so that the destructor can raise the
    // soft one again without privileges.
    getrlimit(RLIMIT_FSIZE, &m_previous);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead. It
    // is ignored before the limit applies, and the destructor undoes both in the opposite order,
    // so no write meets the limit with the signal active.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, m_previous.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

namespace {

// The fault SQLite meets, kept for the life of the process: a connection opened under it keeps
// calling into it after the fault has gone.
struct FolderFaultState {
    std::mutex lock;
    QByteArray folder;  // with a trailing '/'; empty: no fault
    SqliteFolderFault::Kind kind = SqliteFolderFault::Kind::ReadOnlyFile;
    // Null until RegisterOnce has run, which is how that function recognises its first call.
    sqlite3_vfs* base = nullptr;
    // SQLite keeps this address once it is registered, so the object must neither move nor die
    // while SQLite is in use.
    sqlite3_vfs vfs{};
    sqlite3_int64 clock = 0;  // SQLite's time (Julian day in milliseconds); 0: the system's
};

FolderFaultState& State()
{
    static FolderFaultState state;
    return state;
}

sqlite3_vfs* Base()
{
    return State().base;
}

int FaultyOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    FolderFaultState& state = State();
    QByteArray folder;
    SqliteFolderFault::Kind kind;
    {
        // The state is copied out so that the lock is not held during the file access below.
        std::lock_guard guard(state.lock);
        folder = state.folder;
        kind = state.kind;
    }
    // Only files directly in the folder match: for "/t/a/", "/t/a/x.db" does and "/t/a/b/x.db"
    // does not. SQLite passes a null name for some temporary files, which never match.
    const bool inFolder = name != nullptr && !folder.isEmpty() && QByteArray(name).startsWith(folder)
                          && !QByteArray(name).mid(folder.size()).contains('/');
    // The open is downgraded, not refused, and the create flag goes too, since it belongs to
    // read-write opens only. Journals and logs do not carry the main database flag, so they open
    // as asked.
    if (inFolder && kind == SqliteFolderFault::Kind::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB)
        && (flags & SQLITE_OPEN_READWRITE))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    // The create flag is also set when an existing file is opened, so only a missing one is
    // refused.
    if (inFolder && kind == SqliteFolderFault::Kind::ReadOnlyFolder && (flags & SQLITE_OPEN_CREATE)
        && ::access(name, F_OK) != 0)
        return SQLITE_READONLY_DIRECTORY;  // what SQLite reports when the folder refuses a new file
    return Base()->xOpen(Base(), name, file, flags, outFlags);
}

// The forwards pass Base() and not the VFS they were called with, so that the real system finds
// its own pAppData, which is null in the copy.
int FaultyDelete(sqlite3_vfs*, const char* name, int syncDir) { return Base()->xDelete(Base(), name, syncDir); }
int FaultyAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return Base()->xAccess(Base(), name, flags, out); }
int FaultyFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return Base()->xFullPathname(Base(), name, size, out);
}
void* FaultyDlOpen(sqlite3_vfs*, const char* name) { return Base()->xDlOpen(Base(), name); }
void FaultyDlError(sqlite3_vfs*, int size, char* out) { Base()->xDlError(Base(), size, out); }
void (*FaultyDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return Base()->xDlSym(Base(), handle, symbol); }
void FaultyDlClose(sqlite3_vfs*, void* handle) { Base()->xDlClose(Base(), handle); }
int FaultyRandomness(sqlite3_vfs*, int size, char* out) { return Base()->xRandomness(Base(), size, out); }
int FaultySleep(sqlite3_vfs*, int micros) { return Base()->xSleep(Base(), micros); }
sqlite3_int64 SetClock()
{
    FolderFaultState& state = State();
    std::lock_guard guard(state.lock);
    return state.clock;
}
int FaultyCurrentTime(sqlite3_vfs*, double* out)
{
    // This form of the time is in days: 210866760000000 ms / 86400000 gives 2440587.5, the start
    // of 1970.
    if (const sqlite3_int64 clock = SetClock(); clock != 0) {
        *out = double(clock) / 86400000.0;
        return SQLITE_OK;
    }
    return Base()->xCurrentTime(Base(), out);
}
int FaultyGetLastError(sqlite3_vfs*, int size, char* out) { return Base()->xGetLastError(Base(), size, out); }
int FaultyCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    if (const sqlite3_int64 clock = SetClock(); clock != 0) {
        *out = clock;
        return SQLITE_OK;
    }
    return Base()->xCurrentTimeInt64(Base(), out);
}
int FaultySetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return Base()->xSetSystemCall(Base(), name, call);
}
sqlite3_syscall_ptr FaultyGetSystemCall(sqlite3_vfs*, const char* name) { return Base()->xGetSystemCall(Base(), name); }
const char* FaultyNextSystemCall(sqlite3_vfs*, const char* name) { return Base()->xNextSystemCall(Base(), name); }

// Registers the faulty system as the default one, once; it passes everything on to the system
// that was the default before, but for the opens it changes.
void RegisterOnce()
{
    FolderFaultState& state = State();
    if (state.base != nullptr)
        return;
    // Looked up before the registration below. Afterwards the default would be this very VFS, and
    // each forward would call itself.
    state.base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& vfs = state.vfs;
    // The copy also brings szOsFile, the size of the file object that SQLite allocates and the
    // real xOpen fills.
    vfs = *state.base;
    vfs.pNext = nullptr;
    vfs.zName = "korvel-test-folder-fault";
    vfs.pAppData = nullptr;
    vfs.xOpen = FaultyOpen;
    vfs.xDelete = FaultyDelete;
    vfs.xAccess = FaultyAccess;
    vfs.xFullPathname = FaultyFullPathname;
    vfs.xDlOpen = FaultyDlOpen;
    vfs.xDlError = FaultyDlError;
    vfs.xDlSym = FaultyDlSym;
    vfs.xDlClose = FaultyDlClose;
    vfs.xRandomness = FaultyRandomness;
    vfs.xSleep = FaultySleep;
    vfs.xCurrentTime = FaultyCurrentTime;
    vfs.xGetLastError = FaultyGetLastError;
    vfs.xCurrentTimeInt64 = FaultyCurrentTimeInt64;
    vfs.xSetSystemCall = FaultySetSystemCall;
    vfs.xGetSystemCall = FaultyGetSystemCall;
    vfs.xNextSystemCall = FaultyNextSystemCall;
    // The 1 makes it the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace

SqliteFolderFault::SqliteFolderFault(const QString& folder, Kind kind)
{
    RegisterOnce();
    FolderFaultState& state = State();
    std::lock_guard guard(state.lock);
    // SQLite opens databases by full path, so a relative folder is made absolute first. The slash
    // keeps "/t/a" from matching "/t/ab". There is one folder at a time: a second fault replaces
    // the first.
    state.folder = QFile::encodeName(QDir(folder).absolutePath() + u'/');
    state.kind = kind;
}

SqliteFolderFault::~SqliteFolderFault()
{
    FolderFaultState& state = State();
    std::lock_guard guard(state.lock);
    state.folder.clear();
}

SafeWriteStepFault::SafeWriteStepFault(SafeWriteStep step, int error)
{
    // Only the chosen step gets the error number; 0 lets the other steps go on.
    SetSafeWriteFault([step, error](SafeWriteStep at, const QString&) { return at == step ? error : 0; });
}

SafeWriteStepFault::~SafeWriteStepFault()
{
    SetSafeWriteFault({});
}

SqliteClock::SqliteClock(const QDateTime& time)
{
    RegisterOnce();
    // SQLite counts from the Julian day origin and Qt from 1970; this is the distance, 2440587.5
    // days in milliseconds. The clock then stands still at the sum until it is reset.
    constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000;
    FolderFaultState& state = State();
    std::lock_guard guard(state.lock);
    state.clock = time.toMSecsSinceEpoch() + kUnixEpochJulianMs;
}

SqliteClock::~SqliteClock()
{
    FolderFaultState& state = State();
    std::lock_guard guard(state.lock);
    state.clock = 0;
}
