#pragma once

#include <QString>

#include <sys/types.h>

// What an interrupted run (SIGINT, SIGTERM, SIGHUP) must not leave behind:
// temporary folders and files (a .doc template's copy, a batch's work folder, a half
// written document) and converter process groups. The handler removes and
// ends what is registered at that moment, then lets the signal end the
// program as it would have. Registration is cheap and safe from any thread.
namespace InterruptCleanup {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (the command-line
// tool and the desktop program do, once, at start).
void install();

// A path to remove, file or folder with everything in it; -1 when the table
// is full (the path is then simply not cleaned on a signal).
int addPath(const QString &path);
// A process group to end with SIGKILL.
int addProcessGroup(pid_t group);
// Forgets a registration (done, or removed by its owner).
void remove(int slot);

} // namespace InterruptCleanup

// Registers a path for the lifetime of the guard.
class TInterruptCleanupPath {
public:
    explicit TInterruptCleanupPath(const QString &path) : FSlot(InterruptCleanup::addPath(path)) {}
    ~TInterruptCleanupPath() { InterruptCleanup::remove(FSlot); }
    TInterruptCleanupPath(const TInterruptCleanupPath &) = delete;
    TInterruptCleanupPath &operator=(const TInterruptCleanupPath &) = delete;

private:
    int FSlot;
};
