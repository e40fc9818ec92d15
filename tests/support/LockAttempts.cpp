/*
 * Counts lock requests the engine is refused. The constructor registers a copy of the default file
 * system layer as the new default, changing only xOpen. xOpen opens each file through the former
 * layer and gives the engine a File whose methods forward every call. xLock and xShmLock add each
 * SQLITE_BUSY to an atomic counter that refused() reads. Files opened through the default layer
 * while the object lives are counted; the destructor makes the former layer the default again and
 * removes the wrapper.
 */
#include "support/LockAttempts.h"

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstring>

namespace testsupport {

namespace {

// The engine's own file system layer, wrapped: every call goes through to it, and a lock it
// refuses is counted.
sqlite3_vfs *inner = nullptr;
sqlite3_vfs wrapper;
std::atomic<int> refusals{0};

// base comes first so the engine's sqlite3_file pointer can be cast to File. The real layer's file
// sits right behind it in the same block, whose size the constructor sets.
struct File {
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

int xClose(sqlite3_file *f)
{
    sqlite3_file *r = real(f);
    // After a failed real open pMethods is null, and the real close is skipped.
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 n)
{
    return real(f)->pMethods->xTruncate(real(f), n);
}
int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *n)
{
    return real(f)->pMethods->xFileSize(real(f), n);
}
int xLock(sqlite3_file *f, int level)
{
    const int rc = real(f)->pMethods->xLock(real(f), level);
    // The low byte is the primary code, so extended busy codes count too.
    if ((rc & 0xff) == SQLITE_BUSY)
        ++refusals;
    return rc;
}
int xUnlock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **p)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    const int rc = real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    if ((rc & 0xff) == SQLITE_BUSY)
        ++refusals;
    return rc;
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

// Version 2 lets the engine use the shared-memory methods; xFetch and xUnfetch are left null.
const sqlite3_io_methods methods = {
    2,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    nullptr,
    nullptr,
};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    // Zeroed so that a failed open leaves pMethods null, which the next line and xClose test.
    std::memset(file->real, 0, size_t(inner->szOsFile));
    const int rc = inner->xOpen(inner, name, file->real, flags, outFlags);
    // A null method table tells the engine the open failed and no xClose is owed.
    f->pMethods = file->real->pMethods ? &methods : nullptr;
    return rc;
}

} // namespace

LockAttempts::LockAttempts()
{
    // Each object starts counting from zero.
    refusals = 0;
    inner = sqlite3_vfs_find(nullptr);
    wrapper = *inner;
    // Room for File plus the real layer's file behind it.
    wrapper.szOsFile = int(sizeof(File)) + inner->szOsFile;
    wrapper.zName = "pisto-lockattempts";
    wrapper.xOpen = xOpen;
    // The 1 makes the wrapper the default layer.
    sqlite3_vfs_register(&wrapper, 1);
}

LockAttempts::~LockAttempts()
{
    // The former layer becomes the default before the wrapper is removed.
    sqlite3_vfs_register(inner, 1);
    sqlite3_vfs_unregister(&wrapper);
}

int LockAttempts::refused() const
{
    return refusals;
}

} // namespace testsupport
