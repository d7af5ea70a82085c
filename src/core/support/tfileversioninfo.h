#pragma once

#include "core/exception.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

class EFileVersionInfo : public Exception {
    using Exception::Exception;
};

enum class TVersionFlag : quint8 {
    vfDebug = 0x01,
    vfInfoInferred = 0x02,
    vfPatched = 0x04,
    vfPreRelease = 0x08,
    vfPrivateBuild = 0x10,
    vfSpecialBuild = 0x20,
};
Q_DECLARE_FLAGS(TVersionFlags, TVersionFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVersionFlags)

// One "name=value" item of a string table, with the number it carries: the
// table's position in AllStrings, the table's language value in LanguageStrings.
struct TVersionString {
    QString Text;
    quint32 Tag = 0;
    bool operator==(const TVersionString &) const = default;
};

// Reads a VS_VERSIONINFO block (the 32-bit layout with UTF-16 keys, or the
// 16-bit one with 8-bit keys). Every read is checked against the block's
// size: a block that lies about its lengths fails the parse instead of
// reading past its end.
class TFileVersionInfo {
public:
    // Plain arrays: these are used at module start, before other files' statics exist.
    static constexpr char NoVersionInfo[] = "RsFileUtilsNoVersionInfo";
    // The section of our executables that holds the block.
    static constexpr char SectionName[] = ".qfversion";

    // Reads the block from the executable's section. Throws EFileVersionInfo
    // "RsFileUtilsNoVersionInfo" when there is none or it is not valid, and
    // Exception naming the file when it cannot be read.
    explicit TFileVersionInfo(const QString &fileName);
    // Parses a block held in memory; throws as above.
    static TFileVersionInfo FromData(const QByteArray &rawData);

    // "%u.%u.%u.%u" of the fixed information's file version.
    QString FixedFileVersion() const;
    TVersionFlags VersionFlags() const { return FVersionFlags; }
    const QList<TVersionString> &AllStrings() const { return FAllStrings; }
    const QList<TVersionString> &LanguageStrings() const { return FLanguageStrings; }
    const QList<quint32> &TableLanguages() const { return FTableLanguages; }
    const QList<quint32> &TranslationIds() const { return FTranslationIds; }
    // The value of a string of the selected table; empty when there is none.
    QString LanguageString(const QString &name) const;

private:
    struct TBlockHeader {
        qsizetype Start = 0;
        quint16 Length = 0;
        quint16 ValueLength = 0;
        quint16 Type = 1;
        QString Key;
        qsizetype HeaderSize = 0;
    };

    TFileVersionInfo() = default;
    void Parse();
    bool ReadHeader(qsizetype &pos, TBlockHeader &header) const;
    bool ReadStringTables(qsizetype &pos, qsizetype length);
    bool ReadString(qsizetype &pos, qsizetype tableIndex);
    void ReadTranslations(qsizetype &pos);
    quint32 FixedField(int index) const;
    bool Has(qsizetype pos, qsizetype count) const;

    QByteArray FRawData;
    qsizetype FFixedInfo = -1; // offset of the 52-byte fixed information
    TVersionFlags FVersionFlags;
    QList<TVersionString> FAllStrings;
    QList<TVersionString> FLanguageStrings;
    QList<quint32> FTableLanguages;
    qsizetype FSelectedTable = 0;
    QList<quint32> FTranslationIds;
    bool FWideLayout = true;
};
