/*
 * Tests WildMatch and MatchRange, a byte matcher whose masks use * for any run of bytes, ? for one
 * byte, + for zero or one byte, [sets] with ranges and ! for negation, and a backquote that makes
 * the next byte literal. Mask and text positions are 1-based and inclusive: i..m in the mask and
 * j..t in the text. Fixed rows check the grammar. A seeded random run of 30000 pairs then compares
 * both matchers with referenceMatch, a direct backtracking matcher. That run covers case-sensitive
 * matching, case-insensitive matching through LocaleText::toLowerAnsi, and the clamping of
 * out-of-range bounds. A star-heavy mask shows that the real matcher does not take exponential
 * time.
 */
#include "qftest.h"

#include "core/db/wildmatch.h"
#include "core/platform/localetext.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The plain backtracking matcher, written straight from the rules: the
// bounded matcher must agree with it everywhere.
bool referenceMatch(const QByteArray &mask, int i, int m, const QByteArray &text, int j, int t)
{
    // Turns the 1-based position p into QByteArray's 0-based index.
    auto maskAt = [&](int p) { return mask[p - 1]; };
    for (;;) {
        // Mask used up: a match only if the text is used up too.
        if (i > m)
            return j > t;
        // Text used up: only trailing * and + can still match nothing, so skip them and see
        // whether the mask ends.
        if (j > t) {
            while (i <= m && (maskAt(i) == '*' || maskAt(i) == '+'))
                ++i;
            return i > m;
        }
        const char c = maskAt(i);
        const auto byte = static_cast<unsigned char>(text[j - 1]);
        if (c == '?') {
            ++i;
            ++j;
        } else if (c == '*') {
            while (i <= m && maskAt(i) == '*')
                ++i;
            if (i > m)
                return true;
            for (int k = j; k <= t; ++k) {
                if (referenceMatch(mask, i, m, text, k, t))
                    return true;
            }
            return false;
        } else if (c == '+') {
            // + is tried both ways: skipped without a byte, or taking the current byte.
            return referenceMatch(mask, i + 1, m, text, j, t)
                || referenceMatch(mask, i + 1, m, text, j + 1, t);
        } else if (c == '[') {
            // A set may start with !. A set that is empty, or cut off by the end of the mask,
            // never matches.
            ++i;
            const bool negated = i <= m && maskAt(i) == '!';
            if (negated)
                ++i;
            if (i > m || maskAt(i) == ']')
                return false;
            bool found = false;
            while (i <= m && maskAt(i) != ']') {
                const auto low = static_cast<unsigned char>(maskAt(i));
                // A - after a byte makes a range. Its ends may come in either order and compare as
                // unsigned bytes, so [c-a] equals [a-c] and bytes from 0x80 sort above ASCII.
                if (i + 1 <= m && maskAt(i + 1) == '-') {
                    // A range whose end byte is missing fails.
                    if (i + 2 > m)
                        return false;
                    const auto high = static_cast<unsigned char>(maskAt(i + 2));
                    found = found || (byte >= qMin(low, high) && byte <= qMax(low, high));
                    i += 3;
                } else {
                    found = found || byte == low;
                    ++i;
                }
            }
            // A set passes when found differs from negated: found in a plain set, or not found in
            // a negated one. A set left unclosed fails.
            if (i > m || found == negated)
                return false;
            ++i;
            ++j;
        } else if (c == '`') {
            // A backquote matches the next mask byte literally. A backquote at the very end of the
            // mask fails.
            if (i == m || maskAt(i + 1) != char(byte))
                return false;
            i += 2;
            ++j;
        } else {
            if (c != char(byte))
                return false;
            ++i;
            ++j;
        }
    }
}

QByteArray randomBytes(QRandomGenerator &random, const QByteArray &alphabet, int maxLength)
{
    QByteArray out;
    // Length 0 to maxLength inclusive, so empty masks and texts are tested too.
    const int length = random.bounded(maxLength + 1);
    for (int k = 0; k < length; ++k)
        out.append(alphabet[random.bounded(int(alphabet.size()))]);
    return out;
}

} // namespace

class WildMatchTest : public QObject {
    Q_OBJECT
private slots:
    void grammar_data();
    void grammar();
    void caseInsensitive();
    void clampsRanges_data();
    void clampsRanges();
    void agreesWithBacktracking();
    void starHeavyMaskFinishes();
};

void WildMatchTest::grammar_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star inside") << QByteArray("a*c") << QByteArray("abc") << true;
    QTest::newRow("case counts") << QByteArray("A*") << QByteArray("abc") << false;
    QTest::newRow("plus takes none") << QByteArray("a+c") << QByteArray("ac") << true;
    QTest::newRow("plus takes one") << QByteArray("a+c") << QByteArray("abc") << true;
    QTest::newRow("plus takes no two") << QByteArray("a+c") << QByteArray("abbc") << false;
    QTest::newRow("trailing plus, text used up") << QByteArray("ab+") << QByteArray("ab") << true;
    QTest::newRow("text left over") << QByteArray("ab") << QByteArray("abc") << false;
    QTest::newRow("range") << QByteArray("[a-c]x") << QByteArray("bx") << true;
    QTest::newRow("range reversed") << QByteArray("[c-a]x") << QByteArray("bx") << true;
    QTest::newRow("negated range") << QByteArray("[!a-c]x") << QByteArray("bx") << false;
    QTest::newRow("negated, outside") << QByteArray("[!a-c]x") << QByteArray("dx") << true;
    // ] right after - ends the range instead of closing the set. Z-] covers the backslash, which
    // lies between Z and ].
    QTest::newRow("] as range end") << QByteArray("[Z-]]") << QByteArray("\\") << true;
    QTest::newRow("high bytes compare unsigned") << QByteArray("[\x80-\xFF]") << QByteArray("\xE9") << true;
    QTest::newRow("unclosed set") << QByteArray("[abc") << QByteArray("a") << false;
    // [] is an empty set, so it fails, and it does not read ] as a member.
    QTest::newRow("empty set") << QByteArray("[]a") << QByteArray("a") << false;
    QTest::newRow("range without end") << QByteArray("[a-") << QByteArray("a") << false;
    QTest::newRow("quoted star") << QByteArray("`*") << QByteArray("*") << true;
    QTest::newRow("quoted star is no wildcard") << QByteArray("`*") << QByteArray("a") << false;
    // A backquote with nothing after it fails even against the same bytes.
    QTest::newRow("trailing backquote") << QByteArray("a`") << QByteArray("a`") << false;
    QTest::newRow("question needs a byte") << QByteArray("a?") << QByteArray("a") << false;
    QTest::newRow("stars alone") << QByteArray("**") << QByteArray("") << true;
    QTest::newRow("empty mask, empty text") << QByteArray("") << QByteArray("") << true;
    QTest::newRow("empty mask, some text") << QByteArray("") << QByteArray("a") << false;
}

void WildMatchTest::grammar()
{
    QFETCH(QByteArray, mask);
    QFETCH(QByteArray, text);
    QFETCH(bool, matches);
    // Each row must hold for both matchers, so the rows also check the reference.
    QCOMPARE(WildMatch(mask, text, true), matches);
    QCOMPARE(referenceMatch(mask, 1, int(mask.size()), text, 1, int(text.size())), matches);
}

void WildMatchTest::caseInsensitive()
{
    // With false as the third argument, case is ignored.
    QVERIFY(WildMatch("A*", "abc", false));
    QVERIFY(WildMatch("[A-C]\xC4", "b\xE4", false)); // Ä against ä in the code page
    QVERIFY(!WildMatch("A*", "abc", true));
}

void WildMatchTest::clampsRanges_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("j");
    QTest::addColumn<int>("t");
    QTest::addColumn<bool>("matches");
    // mask "a*c", text "xabc"
    QTest::newRow("whole text") << 1 << 3 << 1 << 4 << false;
    QTest::newRow("text from 2") << 1 << 3 << 2 << 4 << true;
    // m = -5 and t = -1 are below 0, so they stand for the full lengths 3 and 4.
    QTest::newRow("last below 0 means length") << 1 << -5 << 2 << -1 << true;
    // i = 0 counts as 1, and ends past the length count as the length.
    QTest::newRow("last beyond length") << 0 << 99 << 2 << 99 << true;
    QTest::newRow("mask part a*") << 1 << 2 << 2 << 3 << true;
    // i past m and j past t leave both ranges empty, and two empty ranges match.
    QTest::newRow("both ranges empty") << 3 << 2 << 5 << 4 << true;
    // An empty mask range does not match a text range that has bytes.
    QTest::newRow("mask empty, text not") << 4 << 3 << 1 << 4 << false;
}

void WildMatchTest::clampsRanges()
{
    QFETCH(int, i);
    QFETCH(int, m);
    QFETCH(int, j);
    QFETCH(int, t);
    QFETCH(bool, matches);
    QCOMPARE(MatchRange("a*c", i, m, "xabc", j, t), matches);
}

void WildMatchTest::agreesWithBacktracking()
{
    QRandomGenerator random(20261212);
    const QByteArray maskAlphabet("ab*?+[]!-`aA");
    const QByteArray textAlphabet("abAB*-]`");
    for (int n = 0; n < 30000; ++n) {
        const QByteArray mask = randomBytes(random, maskAlphabet, 9);
        const QByteArray text = randomBytes(random, textAlphabet, 10);
        const bool expected = referenceMatch(mask, 1, int(mask.size()), text, 1, int(text.size()));
        // Case-sensitive matching must agree exactly with the reference.
        if (WildMatch(mask, text, true) != expected)
            QFAIL(qPrintable(QStringLiteral("mask \"%1\" text \"%2\": expected %3")
                                 .arg(QString::fromLatin1(mask), QString::fromLatin1(text))
                                 .arg(expected)));

        // Case-insensitive matching must equal a case-sensitive reference run on mask and text
        // lowered by the same code-page mapping.
        const QByteArray lowMask = LocaleText::toLowerAnsi(mask);
        const QByteArray lowText = LocaleText::toLowerAnsi(text);
        QCOMPARE(WildMatch(mask, text, false),
                 referenceMatch(lowMask, 1, int(lowMask.size()), lowText, 1, int(lowText.size())));

        // Sub-ranges, some out of bounds, must clamp as the rules say.
        int i = random.bounded(-1, 5), m = random.bounded(-2, 11);
        int j = random.bounded(-1, 5), t = random.bounded(-2, 12);
        // The clamping the reference expects. Starts below 1 become 1, and ends below 0 or past
        // the length become the length. A start past its end leaves an empty range.
        const int ci = qMax(i, 1), cj = qMax(j, 1);
        const int cm = (m < 0 || m > mask.size()) ? int(mask.size()) : m;
        const int ct = (t < 0 || t > text.size()) ? int(text.size()) : t;
        QCOMPARE(MatchRange(mask, i, m, text, j, t), referenceMatch(mask, ci, cm, text, cj, ct));
    }
}

void WildMatchTest::starHeavyMaskFinishes()
{
    // Backtracking needs about 60^10 steps here; a bounded matcher answers at once.
    const QByteArray mask = QByteArray("*a").repeated(10) + "*b";
    // The mask needs ten a's and a final b. 60 a's are enough for the a's, but with no b the
    // answer is no; with b appended it is yes.
    const QByteArray text(60, 'a');
    QVERIFY(!WildMatch(mask, text, true));
    QVERIFY(WildMatch(mask, text + "b", true));
}

QF_TEST(WildMatchTest)
#include "wildmatchtest.moc"
