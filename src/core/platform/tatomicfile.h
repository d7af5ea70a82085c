#pragma once

#include "core/exception.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A file that could not be written; the message names it and the reason.
class EWriteError : public Exception {
    using Exception::Exception;
};

// A file written whole or not at all: the bytes go to a new temporary file
// beside the target, every write, the sync and the close are checked, and only
// then is the temporary renamed over the target. Until commit the target is
// untouched; a failure or a destruction without commit removes the temporary.
// Every file the program writes goes through here (see IFileWriteCalls for
// the tests' seam).
class TAtomicFile {
public:
    // Nothing is created until the first write or commit. A path that is a
    // symbolic link writes the file the link points to, keeping the link.
    explicit TAtomicFile(const QString &path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    // Throws EWriteError "PATH: cannot be written (REASON)"; the temporary is
    // gone by then.
    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Replaces the target with what was written. Throws EWriteError.
    void commit();
    // As commit, but never replaces: false (and nothing written) when the
    // target exists.
    bool commitNoReplace();

    // The permissions the file gets (before the first write); by default an
    // existing file's own, else those of a new file.
    void setPermissions(unsigned mode) { FMode = int(mode & 07777); }
    const QString &path() const { return FPath; }

private:
    void open();
    void finish();
    [[noreturn]] void fail(const QString &what, int error);
    void discard() noexcept;

    QString FPath;   // as the caller gave it: messages name it
    QString FTarget; // the link's target where FPath is a link
    QString FTempPath;
    int FFd = -1;
    int FMode = -1;
    int FCleanupSlot = -1; // the temporary, removed on an interrupt
};

// While one is alive on a thread, the files that thread commits skip their
// sync; whoever keeps it syncs each file (SyncWrittenFile) before the file
// matters. A batch's workers write under one, and the batch syncs each
// document just before delivering it, so that workers never wait on the disk.
class TDeferredSync {
public:
    TDeferredSync();
    ~TDeferredSync();
    TDeferredSync(const TDeferredSync &) = delete;
    TDeferredSync &operator=(const TDeferredSync &) = delete;

private:
    bool FOuter;
};

// Syncs a file written under TDeferredSync. Throws EWriteError
// "PATH: cannot be written (REASON)".
void SyncWrittenFile(const QString &path);

// Writes bytes to path through TAtomicFile. Throws EWriteError.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Copies the file source to target through TAtomicFile in pieces, with the
// source's permissions; replaces target unless noReplace, and then returns
// false when target exists. Throws EWriteError naming source when it cannot
// be read, target when it cannot be written.
bool CopyFileAtomically(const QString &source, const QString &target, bool noReplace = false);

// A new hidden, short name in folder for a file that is written whole before
// it is given a name of its own (MoveToFreeName). It carries the program's
// name, as TAtomicFile's temporaries do, so that a leftover after a crash is
// recognisable.
// extension: the temporary's, for writers that tell a format by it.
QString TemporaryPathIn(const QString &folder, const QString &extension = QStringLiteral("tmp"));

enum class TMoveResult { Moved, Exists, Failed };

// Gives the file at from the path to, in the same file system, in one step
// that fails (Exists) when to exists, so nothing that appears at to meanwhile
// is replaced. Goes through FileWriteCalls(); error receives the reason of a
// failure.
TMoveResult MoveNoReplace(const QString &from, const QString &to, QString *error);

using TMoveNoReplaceFn = std::function<TMoveResult(const QString &from, const QString &to, QString *error)>;

// Numbering a clashing name stops somewhere: a folder holding thousands of
// documents of one name is a mistake worth reporting.
inline constexpr int MaxClashNumber = 9999;

// Moves the finished file at from into folder as base.extension or, where
// that name is taken, as "base (2).extension", "base (3).extension" and so
// on. Each name is tried by a move that never replaces (move, or
// MoveNoReplace when move is empty): finding a name free and taking it are
// one step, so a file that another program or build creates meanwhile only
// pushes this one to the next number. With next, the numbers below *next are
// skipped as known to be taken, and *next becomes the one after the number
// taken. Returns the path taken. Throws EWriteError "PATH: cannot be written
// (REASON)" naming the name tried, or "FOLDER: every name from ... is taken";
// from is left where it was.
QString MoveToFreeName(const QString &from, const QString &folder, const QString &base, const QString &extension,
                       int *next = nullptr, const TMoveNoReplaceFn &move = {});
