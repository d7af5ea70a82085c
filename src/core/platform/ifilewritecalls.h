#pragma once

#include <QtGlobal>

// The system calls under every file the program writes (TAtomicFile). A full
// disk cannot be made on demand when tests run as root, so tests install calls
// that fail after a number of bytes. Each call behaves as its POSIX namesake:
// -1 with errno set on failure.
class IFileWriteCalls {
public:
    virtual ~IFileWriteCalls() = default;

    // May write fewer bytes than asked, as write(2) may.
    virtual qint64 write(int fd, const char *data, qint64 size) = 0;
    virtual int sync(int fd) = 0;
    virtual int close(int fd) = 0;
    // replace false: fails with EEXIST when to exists, in one step.
    virtual int rename(const char *from, const char *to, bool replace) = 0;
};

// The calls in use: the real ones unless a TFileWriteCallsOverride is alive.
IFileWriteCalls &FileWriteCalls();

// The real calls, for a test double that passes most calls on.
IFileWriteCalls &RealFileWriteCalls();

// Puts calls in front of every write of the process while it lives (tests).
// The calls must be safe to use from several threads: a batch writes in parallel.
class TFileWriteCallsOverride {
public:
    explicit TFileWriteCallsOverride(IFileWriteCalls &calls);
    ~TFileWriteCallsOverride();
    TFileWriteCallsOverride(const TFileWriteCallsOverride &) = delete;
    TFileWriteCallsOverride &operator=(const TFileWriteCallsOverride &) = delete;

private:
    IFileWriteCalls *FPrevious;
};
