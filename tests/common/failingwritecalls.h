#pragma once

#include "core/platform/ifilewritecalls.h"

#include <QMutex>

#include <cerrno>

// The real write calls until a budget of bytes is spent: then writes fail as
// on a full disk (a short write first, then ENOSPC). The sync, close or
// rename can be made to fail instead. Install with TFileWriteCallsOverride.
struct TFailingWriteCalls final : IFileWriteCalls {
    explicit TFailingWriteCalls(qint64 bytes = -1) : BytesLeft(bytes) {}

    qint64 BytesLeft;    // -1: no limit
    bool FailSync = false;
    bool FailClose = false;
    bool FailRename = false;
    int Failures = 0;    // how often a call was made to fail

    qint64 write(int fd, const char *data, qint64 size) override
    {
        QMutexLocker lock(&FMutex);
        if (BytesLeft == 0) {
            ++Failures;
            errno = ENOSPC;
            return -1;
        }
        const qint64 allowed = BytesLeft < 0 ? size : qMin(size, BytesLeft);
        const qint64 written = RealFileWriteCalls().write(fd, data, allowed);
        if (written > 0 && BytesLeft > 0)
            BytesLeft -= written;
        return written;
    }
    int sync(int fd) override { return failOr(FailSync, EIO, [&] { return RealFileWriteCalls().sync(fd); }); }
    int close(int fd) override
    {
        if (FailClose)
            RealFileWriteCalls().close(fd); // the descriptor is gone either way, as with close(2)
        return failOr(FailClose, EDQUOT, [&] { return RealFileWriteCalls().close(fd); });
    }
    int rename(const char *from, const char *to, bool replace) override
    {
        return failOr(FailRename, EIO, [&] { return RealFileWriteCalls().rename(from, to, replace); });
    }

private:
    template<typename Call>
    int failOr(bool fail, int error, Call call)
    {
        if (!fail)
            return call();
        QMutexLocker lock(&FMutex);
        ++Failures;
        errno = error;
        return -1;
    }
    QMutex FMutex;
};
