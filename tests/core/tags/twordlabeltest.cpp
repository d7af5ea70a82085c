/*
 * Tests how a TWordLabel takes its TagName from its TagText and how a TLabelsList numbers, counts
 * and owns labels. SetTagText stores the text unchanged and takes the name between the brackets,
 * "{{" and "}}" when none are given, cutting it at a "<%" that comes before the right bracket.
 * AddOccurrence numbers each label by how many labels of the same exact text the list already
 * holds, and NextOccurrence and HasTag answer from those counts, which Delete lowers again. A
 * default list deletes the labels it holds; a list built with false only refers to labels another
 * list owns.
 */
#include "qftest.h"

#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"

#include <QTest>

class TWordLabelTest : public QObject {
    Q_OBJECT
private slots:
    void numbersOccurrencesByText();
    void derivesName_data();
    void derivesName();
    void nextOccurrenceAndHasTag();
    void ownership();
    void deleteKeepsCounts();
};

// Labels as a scan adds them, in document order: each is named from its text
// and numbered among the labels of the same text, not of the same name.
void TWordLabelTest::numbersOccurrencesByText()
{
    TLabelsList list;
    // Traced in order: {{A}} 1, {{B<%first}} 1, {{A}} 2, {{a}} 1, {{B<%second}} 1, {{A}} 3,
    // {{B<%first}} 2; the two "B<%" texts share a name but are counted apart.
    const QStringList texts = {"{{A}}", "{{B<%first}}", "{{A}}", "{{a}}", "{{B<%second}}", "{{A}}", "{{B<%first}}"};
    for (const QString &text : texts) {
        auto *label = new TWordLabel;
        label->SetTagText(text);
        // Before the list numbers it, every label starts at 1.
        QCOMPARE(label->Occurrence, 1); // on its own, a label is the first
        list.AddOccurrence(label);
    }
    QStringList names;
    QList<int> occurrences;
    for (const TWordLabel *label : list) {
        names << label->TagName;
        occurrences << label->Occurrence;
    }
    QCOMPARE(names, (QStringList{"A", "B", "A", "a", "B", "A", "B"}));
    QCOMPARE(occurrences, (QList<int>{1, 1, 2, 1, 1, 3, 2}));

    // A label given another text takes the name that text gives.
    TWordLabel label;
    // The one-argument form at the next line uses "{{" and "}}", as the name "New" shows.
    label.SetTagText(QStringLiteral("[Old]"), {QStringLiteral("["), QStringLiteral("]")});
    label.SetTagText(QStringLiteral("{{New}}"));
    QCOMPARE(label.TagName, QStringLiteral("New"));
}

void TWordLabelTest::derivesName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("name");

    const QString lb = QStringLiteral("{{"), rb = QStringLiteral("}}");
    QTest::newRow("plain") << "{{Customer}}" << lb << rb << "Customer";
    QTest::newRow("empty name") << "{{}}" << lb << rb << "";
    QTest::newRow("note after <%") << "{{A<%B}}" << lb << rb << "A";
    // The name stops at the first "<%", even when that lies before the first right bracket.
    QTest::newRow("<% before right bracket wins") << "{{Cust<%}}x}}" << lb << rb << "Cust";
    QTest::newRow("spaces kept") << "{{ First Name }}" << lb << rb << " First Name ";
    QTest::newRow("case kept") << "{{cITY}}" << lb << rb << "cITY";
    QTest::newRow("unicode") << QStringLiteral("{{Straße ñ 名前}}") << lb << rb
                             << QStringLiteral("Straße ñ 名前");
    // When the left bracket is itself "<%", or both brackets are the same string, no name is
    // derived.
    QTest::newRow("left bracket is <%") << "<%Name%>" << "<%" << "%>" << "";
    QTest::newRow("same brackets") << "##Name##" << "##" << "##" << "";
    QTest::newRow("custom brackets") << "[Name]" << "[" << "]" << "Name";
    // A text without a right bracket after the left one also gives an empty name.
    QTest::newRow("no right bracket") << "{{Name" << lb << rb << "";
    QTest::newRow("right before left") << "}}x{{" << lb << rb << "";
}

void TWordLabelTest::derivesName()
{
    QFETCH(QString, text);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, name);

    TWordLabel label;
    label.SetTagText(text, {left, right});
    // TagText is stored as given even when the name comes out empty.
    QCOMPARE(label.TagText, text);
    QCOMPARE(label.TagName, name);
}

void TWordLabelTest::nextOccurrenceAndHasTag()
{
    TLabelsList list;
    // An empty list offers occurrence 1 for any text and holds no tag.
    QCOMPARE(list.NextOccurrence(QStringLiteral("{{A}}")), 1);
    QVERIFY(!list.HasTag(QStringLiteral("{{A}}")));

    for (const char *text : {"{{A}}", "{{B}}", "{{A}}"}) {
        auto *label = new TWordLabel;
        label->SetTagText(QString::fromLatin1(text));
        list.AddOccurrence(label);
    }
    // After {{A}}, {{B}}, {{A}} the next A is the third and the next B the second; "{{a}}" is
    // another text, so it starts at 1.
    QCOMPARE(list.NextOccurrence(QStringLiteral("{{A}}")), 3);
    QCOMPARE(list.NextOccurrence(QStringLiteral("{{B}}")), 2);
    QCOMPARE(list.NextOccurrence(QStringLiteral("{{a}}")), 1);
    QVERIFY(list.HasTag(QStringLiteral("{{A}}")));
    QVERIFY(!list.HasTag(QStringLiteral("{{a}}")));
    // Items(2) is the third label added, the second {{A}}.
    QCOMPARE(list.Items(2)->Occurrence, 2);
}

// Each label must die exactly once, by its owning list; the sanitizer build
// reports a double free, a use after free or a leak as a failure.
void TWordLabelTest::ownership()
{
    TLabelsList owner;
    {
        // Built with false, this list only refers to the labels that owner holds.
        TLabelsList merged(false);
        QVERIFY(!merged.OwnsObjects());
        for (int i = 0; i < 3; ++i) {
            auto *label = new TWordLabel;
            label->SetTagText(QStringLiteral("{{T%1}}").arg(i));
            owner.Add(label);
            merged.Add(label);
        }
        // Delete and Clear on a list that does not own its labels only drop the pointers; the
        // labels stay with owner.
        merged.Delete(0);
        merged.Clear();
        // Re-adding a label after Clear is still a reference; leaving the scope must not free it.
        merged.Add(owner.Items(2));
    }
    // The owning list frees T1 here, leaving T0 and T2 in order.
    owner.Delete(1);
    QCOMPARE(owner.Count(), 2);
    QCOMPARE(owner.Items(0)->TagName, QStringLiteral("T0"));
    QCOMPARE(owner.Items(1)->TagName, QStringLiteral("T2"));
}

void TWordLabelTest::deleteKeepsCounts()
{
    TLabelsList list;
    for (int i = 0; i < 2; ++i) {
        auto *label = new TWordLabel;
        label->SetTagText(QStringLiteral("{{A}}"));
        // Plain Add also records the text's count, as the NextOccurrence of 2 after one Delete
        // shows.
        list.Add(label);
    }
    list.Delete(0);
    QCOMPARE(list.NextOccurrence(QStringLiteral("{{A}}")), 2);
    list.Delete(0);
    // Deleting the last {{A}} removes the text completely, so numbering starts again at 1.
    QVERIFY(!list.HasTag(QStringLiteral("{{A}}")));
    QCOMPARE(list.NextOccurrence(QStringLiteral("{{A}}")), 1);
}

QF_TEST(TWordLabelTest)
#include "twordlabeltest.moc"
