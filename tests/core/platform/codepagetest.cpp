/*
 * Tests the single-byte code page conversion and the locale-aware text helpers. Every byte value
 * must decode to one character and encode back unchanged, and chosen bytes must map to chosen code
 * points in both directions. Characters with no byte must become '?' and be listed once each by
 * unencodable. Case-insensitive comparison must ignore case but not accents or alphabetical order,
 * and the ANSI case helpers must keep the byte count. Each _data slot feeds rows to the slot of
 * the same name without the suffix.
 */
#include "qftest.h"

#include "core/platform/codepage.h"
#include "core/platform/localetext.h"

#include <QTest>

class CodePageTest : public QObject {
    Q_OBJECT
private slots:
    void everyByteRoundTrips();
    void knownCharacters_data();
    void knownCharacters();
    void unencodable_data();
    void unencodable();
    void compareIgnoresCaseOnly_data();
    void compareIgnoresCaseOnly();
    void ansiCaseKeepsLength();
};

void CodePageTest::everyByteRoundTrips()
{
    // All 256 byte values in order. A size of 256 proves one character per byte, and an empty
    // unencodable result proves that no byte decodes to something fromUnicode cannot write back.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = CodePage::toUnicode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(CodePage::fromUnicode(text), all);
    QVERIFY2(CodePage::unencodable(text).isEmpty(), qPrintable(CodePage::unencodable(text)));
}

void CodePageTest::knownCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("ASCII") << 0x41 << 0x41;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("low double quote") << 0x84 << 0x201E;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    // Bytes without an assigned character are expected to pass through to the code point of the
    // same number, so decoding never loses a byte. U+0080 itself has no byte, as the C1 row in
    // unencodable_data shows, because 0x80 decodes to the euro sign.
    QTest::newRow("undefined 0x81") << 0x81 << 0x81;
    QTest::newRow("undefined 0x9D") << 0x9D << 0x9D;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("u diaeresis") << 0xFC << 0xFC;
}

void CodePageTest::knownCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(CodePage::toUnicode(static_cast<unsigned char>(byte))), unicode);
    // The reverse direction is checked too, so each row pins a mapping that works both ways.
    QCOMPARE(CodePage::fromUnicode(QString(QChar(unicode))), QByteArray(1, char(byte)));
}

void CodePageTest::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("missing");
    // The missing column lists each unencodable character once, in order of first appearance. In
    // "Иван Ива" the letters И, в and а repeat, so missing is "Иван" while every letter still
    // becomes '?'. A surrogate pair counts as one character and gives one '?', and a lone
    // surrogate also gives one.
    QTest::newRow("Western text") << QStringLiteral("Müller – “Straße” €5") << QByteArray("M\xFCller \x96 \x93Stra\xDF" "e\x94 \x80" "5")
                                  << QString();
    QTest::newRow("Cyrillic, each once") << QStringLiteral("Иван Ива") << QByteArray("???? ???")
                                         << QStringLiteral("Иван");
    QTest::newRow("C1 control without a byte") << QStringLiteral("a\u0080b") << QByteArray("a?b")
                                               << QStringLiteral("\u0080");
    QTest::newRow("emoji is one character") << QStringLiteral("x😀y😀") << QByteArray("x?y?")
                                            << QStringLiteral("😀");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?")
                                    << QString(QChar(0xD800));
}

void CodePageTest::unencodable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, missing);
    QCOMPARE(CodePage::fromUnicode(text), bytes);
    QCOMPARE(CodePage::unencodable(text), missing);
}

void CodePageTest::compareIgnoresCaseOnly_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    // Results are exactly -1, 0 or 1, and the slot also checks that swapping the arguments flips
    // the sign. The "a" versus "B" row gives -1, which shows the order is alphabetic: by code, 'B'
    // (0x42) would sort before 'a' (0x61).
    QTest::newRow("case only") << "abc" << "ABC" << 0;
    QTest::newRow("accented case") << QStringLiteral("ÄÖÜ") << QStringLiteral("äöü") << 0;
    QTest::newRow("alphabetic, not by code") << "a" << "B" << -1;
    QTest::newRow("greater") << "b" << "A" << 1;
    QTest::newRow("accent counts") << QStringLiteral("a") << QStringLiteral("á") << -1;
    QTest::newRow("prefix first") << "ab" << "abc" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
}

void CodePageTest::compareIgnoresCaseOnly()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(LocaleText::compareIgnoreCase(a, b), result);
    QCOMPARE(LocaleText::compareIgnoreCase(b, a), -result);
}

void CodePageTest::ansiCaseKeepsLength()
{
    // Upper case leaves ß and µ as they are, and lower case leaves ß as well, so each output byte
    // stands for one input byte. ÿ and Ÿ both have a byte, so that pair does change case.
    const QByteArray mixed = CodePage::fromUnicode(QStringLiteral("Äbc Straße µ Œœ ÿŸ"));
    QCOMPARE(CodePage::toUnicode(LocaleText::toUpperAnsi(mixed)), QStringLiteral("ÄBC STRAßE µ ŒŒ ŸŸ"));
    QCOMPARE(CodePage::toUnicode(LocaleText::toLowerAnsi(mixed)), QStringLiteral("äbc straße µ œœ ÿÿ"));
}

QF_TEST(CodePageTest)
#include "codepagetest.moc"
