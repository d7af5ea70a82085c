/*
 * Tests TFileVersionInfo, which parses a version resource into a fixed version, string tables and
 * translation ids. The test bytes are built with TBlockWriter, which nests blocks the way the
 * resource does: a length, a value length, an optional type word, a key, padding, the value, then
 * the children, with the length filled in last. The cases cover both key layouts, version and flag
 * decoding, table keys, raw values, the single refusal message for broken input, random damage,
 * and reading the test program's own file.
 */
#include "qftest.h"

#include "core/platform/paths.h"
#include "core/support/tfileversioninfo.h"
#include "core/support/version.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Builds version blocks in the 32-bit (wide) or 16-bit layout.
struct TBlockWriter {
    // True writes a type word and UTF-16 keys. False writes Latin-1 keys and no type word.
    bool Wide = true;

    static void put16(QByteArray &b, quint16 v)
    {
        char bytes[2];
        qToLittleEndian(v, bytes);
        b.append(bytes, 2);
    }
    static void put32(QByteArray &b, quint32 v)
    {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    }
    // Pads to a multiple of 4 counted from the start of this buffer, which is the block being
    // built.
    static void align(QByteArray &b)
    {
        while (b.size() % 4)
            b.append('\0');
    }

    QByteArray block(const QString &key, quint16 valueLength, quint16 type, const QByteArray &value,
                     const QList<QByteArray> &children = {}) const
    {
        QByteArray b;
        // Placeholder for the total length, overwritten once the block is complete.
        put16(b, 0);
        put16(b, valueLength);
        if (Wide) {
            put16(b, type);
            for (QChar c : key)
                put16(b, c.unicode());
            put16(b, 0);
        } else {
            b.append(key.toLatin1()).append('\0');
        }
        align(b);
        b.append(value);
        for (const QByteArray &child : children) {
            align(b);
            b.append(child);
        }
        qToLittleEndian(quint16(b.size()), b.data());
        return b;
    }

    QByteArray text(const QString &name, const QString &value) const
    {
        QByteArray v;
        if (Wide) {
            for (QChar c : value)
                put16(v, c.unicode());
            put16(v, 0);
        } else {
            v = value.toLatin1() + '\0';
        }
        return block(name, quint16(value.size() + 1), 1, v);
    }

    // Thirteen 32-bit words, 52 bytes in all, which is the value length that resource declares for
    // the root. ms and ls each appear twice.
    static QByteArray fixed(quint32 ms, quint32 ls, quint32 mask = 0x3F, quint32 flags = 0)
    {
        QByteArray f;
        for (quint32 v : {0xFEEF04BDu, 0x10000u, ms, ls, ms, ls, mask, flags, 4u, 1u, 0u, 0u, 0u})
            put32(f, v);
        return f;
    }

    QByteArray resource(const QByteArray &fixedInfo, const QList<QByteArray> &tables,
                        const QList<quint32> &translations = {0x04B00409},
                        const QString &rootKey = QStringLiteral("VS_VERSION_INFO")) const
    {
        QByteArray ids;
        for (quint32 id : translations)
            put32(ids, id);
        const QByteArray var = block(QStringLiteral("Translation"), quint16(ids.size()), 0, ids);
        // In the wide layout the root key ends at byte 38, so padding puts the fixed part at
        // offset 40. The signature is at 40, ms at 48 and ls at 52.
        return block(rootKey, 52, 0, fixedInfo,
                     {block(QStringLiteral("StringFileInfo"), 0, 1, {}, tables),
                      block(QStringLiteral("VarFileInfo"), 0, 1, {}, {var})});
    }

    QByteArray table(const QString &key, const QList<QByteArray> &strings) const
    {
        return block(key, 0, 1, {}, strings);
    }

    QByteArray standard() const
    {
        return resource(fixed(0x00020000, 0x00030038),
                        {table(QStringLiteral("040904b0"),
                               {text(QStringLiteral("ProductName"), QStringLiteral("Quillform")),
                                text(QStringLiteral("FileVersion"), QStringLiteral("2.0.3.56"))})});
    }
};

// Returns the parser's message when it refuses the data, or accepted when FromData returns
// normally.
QString fails(const QByteArray &data)
{
    try {
        TFileVersionInfo::FromData(data);
        return QStringLiteral("accepted");
    } catch (const EFileVersionInfo &e) {
        return e.message();
    }
}

} // namespace

class TFileVersionInfoTest : public QObject {
    Q_OBJECT
private slots:
    void parsesBothLayouts_data();
    void parsesBothLayouts();
    void fixedVersion_data();
    void fixedVersion();
    void tableKeys_data();
    void tableKeys();
    void rawValues_data();
    void rawValues();
    void flags();
    void rejectsMalformed_data();
    void rejectsMalformed();
    void survivesMangledBlocks();
    void readsOwnExecutable();
    void fileWithoutBlock();
};

void TFileVersionInfoTest::parsesBothLayouts_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("32-bit layout") << true;
    QTest::newRow("16-bit layout") << false;
}

void TFileVersionInfoTest::parsesBothLayouts()
{
    QFETCH(bool, wide);
    const TBlockWriter w{wide};
    const TFileVersionInfo info = TFileVersionInfo::FromData(w.standard());
    QCOMPARE(info.FixedFileVersion(), QStringLiteral("2.0.3.56"));
    // The table key 040904b0 yields 0x04B00409. The first four hex digits become the low 16 bits
    // and the last four the high 16 bits.
    QCOMPARE(info.TableLanguages(), QList<quint32>{0x04B00409});
    QCOMPARE(info.LanguageStrings(),
             (QList<TVersionString>{{QStringLiteral("ProductName=Quillform"), 0x04B00409},
                                    {QStringLiteral("FileVersion=2.0.3.56"), 0x04B00409}}));
    // AllStrings tags each string with the index of its table, 0 here, while LanguageStrings
    // carries the table's language id.
    QCOMPARE(info.AllStrings().at(1), (TVersionString{QStringLiteral("FileVersion=2.0.3.56"), 0}));
    QCOMPARE(info.TranslationIds(), QList<quint32>{0x04B00409});
    QCOMPARE(info.LanguageString(QStringLiteral("ProductName")), QStringLiteral("Quillform"));
}

void TFileVersionInfoTest::fixedVersion_data()
{
    QTest::addColumn<quint32>("ms");
    QTest::addColumn<quint32>("ls");
    QTest::addColumn<QString>("version");
    QTest::newRow("2.0.3.56") << 0x00020000u << 0x00030038u << "2.0.3.56";
    // Each part is an unsigned 16-bit half: 0xFFFF0001 gives 65535.1 and 0x0002FFFF gives 2.65535.
    QTest::newRow("65535 unsigned") << 0xFFFF0001u << 0x0002FFFFu << "65535.1.2.65535";
    QTest::newRow("zero") << 0u << 0u << "0.0.0.0";
}

void TFileVersionInfoTest::fixedVersion()
{
    QFETCH(quint32, ms);
    QFETCH(quint32, ls);
    QFETCH(QString, version);
    const TBlockWriter w;
    const QByteArray data = w.resource(TBlockWriter::fixed(ms, ls), {});
    QCOMPARE(TFileVersionInfo::FromData(data).FixedFileVersion(), version);
}

void TFileVersionInfoTest::tableKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("language");
    QTest::newRow("plain") << "040904b0" << true << 0x04B00409u;
    // The 0x prefix and the blank are skipped, which leaves eight hex digits.
    QTest::newRow("0x and blank") << "0x0409 04b0" << true << 0x04B00409u;
    QTest::newRow("upper case") << "041104E4" << true << 0x04E40411u;
    // A key that does not come to eight hex digits makes the whole resource be refused, not just
    // that table.
    QTest::newRow("too short") << "0409" << false << 0u;
    QTest::newRow("too long") << "040904b000" << false << 0u;
}

void TFileVersionInfoTest::tableKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QFETCH(quint32, language);
    const TBlockWriter w;
    const QByteArray data = w.resource(TBlockWriter::fixed(1, 1), {w.table(key, {})});
    if (!valid) {
        QCOMPARE(fails(data), QStringLiteral("RsFileUtilsNoVersionInfo"));
        return;
    }
    QCOMPARE(TFileVersionInfo::FromData(data).TableLanguages(), QList<quint32>{language});
}

void TFileVersionInfoTest::rawValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    // A non-string value reads as $ and the hex of its little-endian number, so bytes 34 12 become
    // $1234. Up to four bytes are shown, and five give an empty string.
    QTest::newRow("two bytes") << QByteArray("\x34\x12", 2) << "$1234";
    QTest::newRow("one byte") << QByteArray("\x0a", 1) << "$0A";
    QTest::newRow("four bytes") << QByteArray("\x01\x00\x00\xff", 4) << "$FF000001";
    QTest::newRow("five bytes") << QByteArray("\x01\x02\x03\x04\x05", 5) << "";
}

void TFileVersionInfoTest::rawValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    const TBlockWriter w;
    const QByteArray raw = w.block(QStringLiteral("Build"), quint16(bytes.size()), 0, bytes);
    const QByteArray data = w.resource(TBlockWriter::fixed(1, 1), {w.table(QStringLiteral("040904b0"), {raw})});
    QCOMPARE(TFileVersionInfo::FromData(data).LanguageString(QStringLiteral("Build")), value);
}

void TFileVersionInfoTest::flags()
{
    const TBlockWriter w;
    // Debug and pre-release set, but the mask lets only debug through.
    const QByteArray data = w.resource(TBlockWriter::fixed(1, 1, 0x31, 0x03 | 0x10 | 0x20), {});
    QCOMPARE(TFileVersionInfo::FromData(data).VersionFlags(),
             TVersionFlags(TVersionFlag::vfDebug) | TVersionFlag::vfInfoInferred
                 | TVersionFlag::vfSpecialBuild);
}

void TFileVersionInfoTest::rejectsMalformed_data()
{
    QTest::addColumn<QByteArray>("data");
    const TBlockWriter w;
    const QByteArray good = w.standard();

    QByteArray badSignature = good;
    // Offset 40 is the first signature byte in the wide layout.
    badSignature[40] = 0;
    QByteArray zeroRootLength = good;
    zeroRootLength[0] = zeroRootLength[1] = 0;
    QByteArray longString = good;
    // The first string's length claims far more than the block holds.
    const qsizetype at = good.indexOf(QByteArray("P\0r\0o\0d", 8)) - 6;
    longString[at] = char(0xFF);
    longString[at + 1] = char(0x7F);
    QByteArray hugeValue = good;
    hugeValue[at + 2] = char(0xFF);
    hugeValue[at + 3] = char(0x7F);

    QTest::newRow("empty") << QByteArray();
    // Three bytes cannot hold a block header in either layout.
    QTest::newRow("three bytes") << QByteArray("\x10\x00\x00", 3);
    QTest::newRow("wrong root key")
        << w.resource(TBlockWriter::fixed(1, 1), {}, {}, QStringLiteral("VS_VERSION"));
    QTest::newRow("value length not 52") << w.block(QStringLiteral("VS_VERSION_INFO"), 48, 0,
                                                    TBlockWriter::fixed(1, 1).left(48));
    QTest::newRow("bad signature") << badSignature;
    QTest::newRow("zero root length") << zeroRootLength;
    // Sixty bytes end inside the fixed part, which runs from byte 40 to byte 92.
    QTest::newRow("truncated in fixed info") << good.left(60);
    QTest::newRow("truncated in strings") << good.left(good.size() - 60);
    QTest::newRow("string length past end") << longString;
    QTest::newRow("string value past end") << hugeValue;
    QTest::newRow("unknown string type")
        << w.resource(TBlockWriter::fixed(1, 1),
                      {w.table(QStringLiteral("040904b0"), {w.block(QStringLiteral("X"), 2, 7, "ab")})});
}

void TFileVersionInfoTest::rejectsMalformed()
{
    QFETCH(QByteArray, data);
    QCOMPARE(fails(data), QStringLiteral("RsFileUtilsNoVersionInfo"));
}

void TFileVersionInfoTest::survivesMangledBlocks()
{
    // The sanitizer build turns any read outside the buffer into a failure.
    const QByteArray good = TBlockWriter{}.standard();
    // The root block claims every byte of the good one, so each shorter
    // piece of it is refused.
    for (qsizetype n = 0; n < good.size(); ++n)
        QCOMPARE(fails(good.left(n)), QString::fromLatin1(TFileVersionInfo::NoVersionInfo));

    // Random changes and cuts: refused with the one message the parser has,
    // or parsed into what the bytes say. A block that parses kept its 32-bit
    // layout (a changed type word makes the key unreadable), so its fixed
    // information sits right after the root's key.
    QRandomGenerator random(20261212);
    int parsed = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray data = good;
        // One to four random bytes are overwritten, then the data is cut to any length from zero
        // to its full size.
        const int changes = 1 + random.bounded(4);
        for (int i = 0; i < changes; ++i)
            data[random.bounded(int(data.size()))] = char(random.bounded(256));
        data.truncate(random.bounded(int(data.size()) + 1));
        const QString outcome = fails(data);
        if (outcome != QStringLiteral("accepted")) {
            QCOMPARE(outcome, QString::fromLatin1(TFileVersionInfo::NoVersionInfo));
            ++refused;
            continue;
        }
        ++parsed;
        const TFileVersionInfo info = TFileVersionInfo::FromData(data);
        // Accepted data must still hold the signature at 40, and the version must match the words
        // at 48 and 52.
        QCOMPARE(qFromLittleEndian<quint32>(data.constData() + 40), 0xFEEF04BDu);
        const quint32 ms = qFromLittleEndian<quint32>(data.constData() + 48);
        const quint32 ls = qFromLittleEndian<quint32>(data.constData() + 52);
        QCOMPARE(info.FixedFileVersion(),
                 QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF));
        // Every string belongs to a table that was read, and the selected
        // table's strings are the first table's.
        QList<TVersionString> firstTable;
        for (const TVersionString &s : info.AllStrings()) {
            QVERIFY(s.Text.contains(QLatin1Char('=')));
            // A tag indexes TableLanguages, so it must be below that list's size.
            QVERIFY(s.Tag < quint32(info.TableLanguages().size()));
            if (s.Tag == 0)
                firstTable.append({s.Text, info.TableLanguages().at(0)});
        }
        QCOMPARE(info.LanguageStrings(), firstTable);
    }
    // Both outcomes come up, so both kinds of check ran.
    QVERIFY(parsed > 0);
    QVERIFY(refused > 0);
}

void TFileVersionInfoTest::readsOwnExecutable()
{
    // This test program carries the same generated block as the programs.
    const TFileVersionInfo info(Paths::executablePath());
    // The expected value is the project version with .0 appended. AppVersion must hold the same
    // text.
    const QString expected = QStringLiteral(QF_PROJECT_VERSION ".0");
    QCOMPARE(info.FixedFileVersion(), expected);
    QCOMPARE(info.LanguageString(QStringLiteral("ProductName")), QStringLiteral("Quillform"));
    QCOMPARE(AppVersion, expected);
}

void TFileVersionInfoTest::fileWithoutBlock()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A small file that holds no version block.
    file.write("\x7f" "ELF not really an executable");
    file.close();
    // LoadAppVersion returns the parser's message when no block is found, and some non-empty
    // message when the file cannot be read.
    QCOMPARE(LoadAppVersion(path), QStringLiteral("RsFileUtilsNoVersionInfo"));
    QVERIFY(!LoadAppVersion(dir.filePath(QStringLiteral("missing"))).isEmpty());
    // A failed read leaves the version that was there.
    QCOMPARE(AppVersion, QStringLiteral(QF_PROJECT_VERSION ".0"));
}

QF_TEST(TFileVersionInfoTest)
#include "tfileversioninfotest.moc"
