// Preloaded into rwatch by the tests: fsync and fdatasync fail with EIO on any file whose name
// begins with "rwatch.lst", and on files not yet named (O_TMPFILE, as QSaveFile makes the new
// list before it gives it its name), as a disk that lost the write reports it. Folders and
// every other file sync.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

bool isListFile(int fd)
{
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
    if (isListFile(fd)) {
        errno = EIO;
        return -1;
    }
    return forward("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    if (isListFile(fd)) {
        errno = EIO;
        return -1;
    }
    return forward("fdatasync", fd);
}
