#pragma once

#include "core/docengine/idocumentbackend.h"

// Saves any document in the given format: RTF of a document whose own format
// is not RTF is written from its flow (paragraphs, runs, tables), every other
// case by the back end itself. The file is written to a temporary and renamed
// into place. Throws EWordError naming the file.
void SaveDocumentAs(IDocumentBackend &backend, const QString &path, TSaveFormat format);

// Writes a document's bytes to path whole or not at all (TAtomicFile): a
// failure leaves an existing file untouched. Throws EWordError
// (ErrWriteFailed) naming the file and the reason.
void WriteDocumentBytes(const QString &path, const QByteArray &bytes);

// Saves the document in its own format into folder as base.EXT or, where
// that name is taken, "base (2).EXT" and so on (MoveToFreeName), never
// replacing a file, even one that appears while it is written. Returns the
// path written. Throws EWordError (ErrWriteFailed from a full disk or a
// failed move) naming the file; nothing is left behind.
QString SaveDocumentUnderFreeName(IDocumentBackend &backend, const QString &folder, const QString &base);
