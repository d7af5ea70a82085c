#pragma once

#include <QStringList>
#include <QTextStream>

// Each command takes its own arguments (without the command name) and
// returns the exit status: 0 done, 1 failed, 2 bad usage.
int RunScan(const QStringList &args, QTextStream &out, QTextStream &err);
int RunRtf(const QStringList &args, QTextStream &out, QTextStream &err);
int RunBuild(const QStringList &args, QTextStream &out, QTextStream &err);
// One document per row of a CSV table; one JSON line per row on out.
int RunBatch(const QStringList &args, QTextStream &out, QTextStream &err);
