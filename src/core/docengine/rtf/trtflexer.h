#pragma once

#include <QByteArray>
#include <QString>

// One lexical item of RTF. Offsets are bytes into the file; a control
// word's span includes the space that delimits it.
struct TRtfToken {
    enum Kind : quint8 { OpenGroup, CloseGroup, ControlWord, ControlSymbol, HexByte, TextRun, EndOfData };
    Kind Type = EndOfData;
    int Start = 0;
    int End = 0;
    // Word: the letters; Text: the bytes (never \ { } CR or LF).
    const char *Data = nullptr;
    int Size = 0;
    bool HasParam = false;
    int Param = 0;          // Word's parameter; Hex's byte value
    char Symbol = 0;        // the character after the backslash; '\n' for \<CR> or \<LF>
    bool Delimited = false; // a Word ended by a space it consumed

    bool is(const char *word) const;
};

// Splits RTF bytes into tokens without building anything. Throws
// EWordError(ErrBadFile) naming the file for a backslash at the end, a
// malformed \'hh escape and \binN data that runs past the end.
class TRtfLexer {
public:
    TRtfLexer(const QByteArray &data, QString fileName);

    TRtfToken next();
    // Consumes the N raw bytes that follow \binN.
    void skipBinary(qint64 count);
    int position() const { return FPos; }

    [[noreturn]] void fail(const QString &problem) const;
    [[noreturn]] void failAt(int offset, const QString &problem) const;
    // For a sound file beyond what the program takes.
    [[noreturn]] void refuse(const QString &problem) const;

private:
    const char *FData;
    int FSize;
    int FPos = 0;
    QString FFileName;
};
