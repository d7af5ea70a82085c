#include "core/platform/interruptcleanup.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Enough for every temporary of the busiest run: a batch of the most jobs
// (256), each with a converter's profile and process group and a write in
// flight, and its work folder. Untouched slots cost no memory.
constexpr int SlotCount = 1024;
constexpr size_t MaxPathBytes = 4096;

enum SlotState : int { Free, Filling, Path, Group };

struct TSlot {
    std::atomic<int> State{Free};
    pid_t ProcessGroup = 0;
    char Name[MaxPathBytes] = {};
};

TSlot cleanupSlots[SlotCount];

int claim(int state, const QByteArray &name, pid_t group)
{
    if (size_t(name.size()) >= MaxPathBytes)
        return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!cleanupSlots[i].State.compare_exchange_strong(expected, Filling))
            continue;
        std::memcpy(cleanupSlots[i].Name, name.constData(), size_t(name.size()) + 1);
        cleanupSlots[i].ProcessGroup = group;
        cleanupSlots[i].State.store(state, std::memory_order_release);
        return i;
    }
    return -1;
}

// Removes the entry name in the folder dirFd (a file, or a folder with all it
// holds) with system calls alone: a signal handler may use nothing else.
void removeAt(int dirFd, const char *name, int depth)
{
    if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT)
        return;
    // Hostile nesting is no concern here: these trees are the program's own.
    if (depth > 64)
        return;
    // Entries removed while the folder is read may make the listing skip
    // some: a few passes, until the folder itself goes.
    for (int pass = 0; pass < 3; ++pass) {
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        alignas(8) char buffer[4096];
        long got;
        while ((got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < got;) {
                struct Entry {
                    ino64_t Inode;
                    off64_t Offset;
                    unsigned short Length;
                    unsigned char Type;
                    char Name[1];
                };
                const auto *entry = reinterpret_cast<const Entry *>(buffer + at);
                const char *child = entry->Name;
                if (!(child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0'))))
                    removeAt(fd, child, depth + 1);
                at += entry->Length;
            }
        }
        ::close(fd);
        if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0)
            return;
    }
}

// Other threads go on while the handler runs, and a batch's workers keep
// writing into its work folder: moved aside first, the folder takes no new
// files under its name, and what it holds can all be removed.
void removeWhileOthersRun(const char *name)
{
    static const char suffix[] = ".interrupted";
    char moved[MaxPathBytes + sizeof suffix];
    const size_t length = ::strlen(name);
    std::memcpy(moved, name, length);
    std::memcpy(moved + length, suffix, sizeof suffix);
    if (::renameat(AT_FDCWD, name, AT_FDCWD, moved) == 0)
        removeAt(AT_FDCWD, moved, 0);
    else
        removeAt(AT_FDCWD, name, 0);
}

void onSignal(int signal)
{
    const int savedErrno = errno;
    for (TSlot &slot : cleanupSlots)
        if (slot.State.load(std::memory_order_acquire) == Group)
            ::kill(-slot.ProcessGroup, SIGKILL);
    for (TSlot &slot : cleanupSlots)
        if (slot.State.load(std::memory_order_acquire) == Path)
            removeWhileOthersRun(slot.Name);
    errno = savedErrno;
    // Ended by the signal itself, so that the parent sees why.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

namespace InterruptCleanup {

void install()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SIGHUP too: the converters run in process groups of their own, so a
    // closed terminal would otherwise leave them running.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Under nohup a closed terminal must not end the run.
        struct sigaction before = {};
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int addPath(const QString &path)
{
    return claim(Path, QFile::encodeName(path), 0);
}

int addProcessGroup(pid_t group)
{
    return group > 0 ? claim(Group, QByteArray(), group) : -1;
}

void remove(int slot)
{
    if (slot >= 0 && slot < SlotCount)
        cleanupSlots[slot].State.store(Free, std::memory_order_release);
}

} // namespace InterruptCleanup
