// Preloaded into rwatch by the tests: fsync and fdatasync fail with EIO, as a disk that lost
// the write reports it, on any file whose name begins with "rwatch.lst" and on files not yet
// named (O_TMPFILE, as QSaveFile makes the new list before it gives it its name). With
// RELAYWATCH_FAIL_SYNC=folder they fail on folders instead. Everything else syncs.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failsSync(int fd)
{
    const char* which = std::getenv("RELAYWATCH_FAIL_SYNC");
    if (which && std::strcmp(which, "folder") == 0) {
        struct stat status { };
        return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    const char* name = slash ? slash + 1 : target;
    if (std::strncmp(name, "rwatch.lst", 10) == 0)
        return true;
    // An unnamed file shows as "#inode (deleted)" in its folder.
    constexpr char deleted[] = " (deleted)";
    const std::size_t nameLength = std::strlen(name);
    return name[0] == '#' && nameLength > sizeof deleted - 1
        && std::strcmp(name + nameLength - (sizeof deleted - 1), deleted) == 0;
}

using SyncCall = int (*)(int);

int forward(const char* symbol, int fd)
{
    const auto real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, symbol));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    if (failsSync(fd)) {
        errno = EIO;
        return -1;
    }
    return forward("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    if (failsSync(fd)) {
        errno = EIO;
        return -1;
    }
    return forward("fdatasync", fd);
}
