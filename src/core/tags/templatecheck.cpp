#include "core/tags/templatecheck.h"

#include "core/docengine/otherstories.h"
#include "core/docengine/tworddocument.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

QString FindingKindName(TFindingKind kind)
{
    switch (kind) {
    case TFindingKind::Unclosed: return QStringLiteral("unclosed");
    case TFindingKind::StrayClose: return QStringLiteral("stray-close");
    case TFindingKind::MixedFormat: return QStringLiteral("mixed-format");
    case TFindingKind::CaseClash: return QStringLiteral("case-clash");
    case TFindingKind::OutsideMainText: return QStringLiteral("outside-main-text");
    case TFindingKind::EmptyName: return QStringLiteral("empty-name");
    case TFindingKind::Nested: return QStringLiteral("nested");
    }
    return {};
}

namespace {

// Longest piece of the surrounding text a message quotes.
constexpr qsizetype kExcerptLength = 30;

using TPair = TBracketPairing::TPair;
using TPairing = TBracketPairing;

QString quoted(const QString &text)
{
    return QChar(0x201C) + text + QChar(0x201D);
}

// The text from `from` on, up to the end of its line and kExcerptLength
// characters, marked with an ellipsis where it was cut.
QString excerptAfter(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && end - from < kExcerptLength && text[end].unicode() >= 32)
        ++end;
    const bool cut = end < text.size() && text[end].unicode() >= 32;
    return text.mid(from, end - from) + (cut ? QString(QChar(0x2026)) : QString());
}

// The same for the text before `to` (exclusive).
QString excerptBefore(const QString &text, qsizetype to)
{
    qsizetype start = to;
    while (start > 0 && to - start < kExcerptLength && text[start - 1].unicode() >= 32)
        --start;
    const bool cut = start > 0 && text[start - 1].unicode() >= 32;
    return (cut ? QString(QChar(0x2026)) : QString()) + text.mid(start, to - start);
}

// The name as SameTagName compares it: ASCII letters in lower case, no
// spaces around it.
QString foldedName(QString name)
{
    name = name.trimmed();
    for (QChar &c : name)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return name;
}

// The standard hash of the characters: QHash costs several times as much
// per lookup with short keys such as tag names.
struct TTextHash {
    size_t operator()(const QString &text) const
    {
        return std::hash<std::u16string_view>{}(std::u16string_view(QStringView(text).utf16(), size_t(text.size())));
    }
};

// A tag text for a message: its line breaks and tabs shown as spaces.
QString shown(QString tag)
{
    for (QChar &c : tag)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return tag;
}

class TChecker {
public:
    TChecker(TWordDocument &document, const QString &lb, const QString &rb) : FDocument(document), FLeft(lb), FRight(rb)
    {
    }

    std::vector<TTemplateFinding> run()
    {
        const QString raw = FDocument.Range().Text();
        const std::vector<std::pair<int, int>> spans = StorySpans(FDocument.Backend());
        // Brackets pair within each story, as the scan pairs them.
        for (const auto &[start, end] : spans) {
            const QString story = spans.size() == 1 ? raw : raw.mid(start, end - start);
            const TPairing pairing = PairBrackets(story, FLeft, FRight);
            TPair last{-1, -1};
            for (const TPair &pair : pairing.Pairs) {
                const TPair here{pair.Start + start, pair.End + start};
                if (!checkTag(raw, here))
                    continue;
                if (last.End > here.Start)
                    nested(raw, last, here);
                last = here;
            }
            FOffset = start;
            checkStop(story, pairing);
            FOffset = 0;
        }
        checkCaseClashes();
        std::stable_sort(FFindings.begin(), FFindings.end(),
                         [](const TTemplateFinding &a, const TTemplateFinding &b) { return a.Position < b.Position; });
        checkOtherStories();
        return std::move(FFindings);
    }

private:
    // One tag the scan lists, with its first place.
    struct TNamed {
        QString Name;
        QString TagText;
        int Position = 0;
    };

    TWordDocument &FDocument;
    const QString &FLeft;
    const QString &FRight;
    std::vector<TTemplateFinding> FFindings;
    std::vector<TNamed> FNames; // first occurrence of each distinct name, in order
    std::unordered_set<QString, TTextHash> FSeenNames;
    qsizetype FOffset = 0; // where the story that checkStop looks at starts

    void add(TFindingKind kind, const QString &message, qsizetype position, qsizetype length)
    {
        FFindings.push_back({kind, message, int(position + FOffset), int(length)});
    }

    // Whether the pair is a tag the scan lists.
    bool checkTag(const QString &raw, const TPair &pair)
    {
        const QString tag = raw.mid(pair.Start, pair.End - pair.Start);
        // The same search the scan makes: a pair it does not find yields no tag.
        TWordRange range = FDocument.Range(int(pair.Start)).Duplicate();
        if (!range.Find().Execute(tag))
            return false;
        const QString name = TWordLabel::DeriveTagName(tag, FLeft, FRight);
        if (FSeenNames.insert(name).second)
            FNames.push_back({name, tag, range.Start()});

        if (name.trimmed().isEmpty())
            add(TFindingKind::EmptyName,
                QStringLiteral("The tag %1 has no name between its brackets, so no value can be "
                               "given for it by name.")
                    .arg(quoted(shown(tag))),
                range.Start(), tag.size());

        const TCharFormat format = FDocument.Backend().Format(range.Start(), range.End());
        if (format.NameMixed || format.SizeMixed) {
            const QString size = QStringLiteral("%1 pt").arg(format.Size);
            const QString what = format.NameMixed && format.SizeMixed ? QStringLiteral("font and size")
                : format.NameMixed                                    ? QStringLiteral("font")
                                                                      : QStringLiteral("size");
            const QString first = format.NameMixed && format.SizeMixed ? format.Name + QStringLiteral(", ") + size
                : format.NameMixed                                     ? format.Name
                                                                       : size;
            add(TFindingKind::MixedFormat,
                QStringLiteral("The %1 of the tag %2 changes inside it; its value gets the first "
                               "character's (%3).")
                    .arg(what, quoted(shown(tag)), first),
                range.Start(), tag.size());
        }
        return true;
    }

    // Brackets inside a tag pair up with the ones around it: the two tags
    // share text, and a build fills only the first of them.
    void nested(const QString &raw, const TPair &outer, const TPair &inner)
    {
        const QString first = raw.mid(outer.Start, outer.End - outer.Start);
        const QString second = raw.mid(inner.Start, inner.End - inner.Start);
        FFindings.push_back({TFindingKind::Nested,
                             QStringLiteral("The tags %1 and %2 overlap: brackets inside a tag pair up with the ones "
                                            "around it. A build fills the first and leaves the second as it stands.")
                                 .arg(quoted(shown(first)), quoted(shown(second))),
                             int(inner.Start), int(second.size())});
    }

    // Where and why the scan stopped, when it stopped before the text ran
    // out of brackets of both kinds.
    void checkStop(const QString &raw, const TPairing &pairing)
    {
        const qsizetype s = pairing.NextLeft;
        const qsizetype e = pairing.NextRight;
        if (s >= 0 && e < 0) {
            unclosed(raw, pairing, s);
            return;
        }
        if (e < 0)
            return;
        if (s < 0) {
            add(TFindingKind::StrayClose,
                QStringLiteral("The closing %1 in %2 has no opening %3 before it.")
                    .arg(quoted(FRight), quoted(excerptBefore(raw, e + FRight.size())), quoted(FLeft)),
                e, FRight.size());
            return;
        }
        if (s == e && FLeft == FRight) {
            add(TFindingKind::StrayClose,
                QStringLiteral("The opening and closing brackets are both %1, so no tag can be found.")
                    .arg(quoted(FLeft)),
                e, FRight.size());
            return;
        }
        if (s == e) {
            add(TFindingKind::StrayClose,
                QStringLiteral("The closing %1 in %2 is also the start of an opening %3, so it "
                               "closes nothing; the scan for tags stops there.")
                    .arg(quoted(FRight), quoted(excerptAfter(raw, e)), quoted(FLeft)),
                e, FRight.size());
            return;
        }
        // s > e: every opening bracket before this closing one is taken.
        add(TFindingKind::StrayClose,
            QStringLiteral("The closing %1 in %2 has no opening %3 before it; the scan for tags "
                           "stops there, so no tag is found from %4 on.")
                .arg(quoted(FRight), quoted(excerptBefore(raw, e + FRight.size())), quoted(FLeft),
                     quoted(excerptAfter(raw, s))),
            e, FRight.size());
    }

    // The length of the opening bracket at start with the name typed after
    // it: up to a space, punctuation, a line's end or the next opening
    // bracket at next ("{{Name}" of "{{Name}, from {{Sender}}").
    qsizetype openTagLength(const QString &raw, qsizetype start, qsizetype next) const
    {
        qsizetype end = start + FLeft.size();
        while (end < next && end < raw.size()) {
            const QChar c = raw[end];
            if (c.isSpace() || c.unicode() < 32 || c == QLatin1Char(',') || c == QLatin1Char('.')
                || c == QLatin1Char(';') || c == QLatin1Char(':') || c == QLatin1Char('!') || c == QLatin1Char('?'))
                break;
            ++end;
        }
        return end - start;
    }

    void unclosed(const QString &raw, const TPairing &pairing, qsizetype s)
    {
        // Every closing bracket is taken. One after s closes an earlier
        // opening bracket: s then lies inside that tag, which runs on
        // through it.
        if (!pairing.Pairs.empty() && s < pairing.Pairs.back().End) {
            // The bracket left open is the first of the run of tags that
            // overlap one another up to here, not the one inside the last
            // of them that the next closing bracket happens to end.
            size_t first = pairing.Pairs.size() - 1;
            while (first > 0 && pairing.Pairs[first].Start < pairing.Pairs[first - 1].End)
                --first;
            const TPair &outer = pairing.Pairs[first];
            const QString tag = raw.mid(outer.Start, outer.End - outer.Start);
            const qsizetype next = first + 1 < pairing.Pairs.size() ? pairing.Pairs[first + 1].Start : s;
            const QString open = raw.mid(outer.Start, openTagLength(raw, outer.Start, next));
            add(TFindingKind::Unclosed,
                QStringLiteral("The opening %1 of %2 is not closed before the next opening %1: "
                               "everything up to the next %3 is read as one tag named %4. A closing %3 "
                               "is probably missing after %2.")
                    .arg(quoted(FLeft), quoted(shown(open)), quoted(FRight),
                         quoted(shown(TWordLabel::DeriveTagName(tag, FLeft, FRight)))),
                outer.Start, open.size());
            return;
        }
        add(TFindingKind::Unclosed,
            QStringLiteral("The opening %1 in %2 has no closing %3 after it, so it is not a tag; "
                           "the scan for tags stops there.")
                .arg(quoted(FLeft), quoted(excerptAfter(raw, s)), quoted(FRight)),
            s, FLeft.size());
    }

    // Values given by name (auto-fill, value files) match names without
    // regard to ASCII case, while every spelling has rows of its own.
    void checkCaseClashes()
    {
        // Spellings by their folded name, in the order they first appear.
        std::unordered_map<QString, std::vector<size_t>, TTextHash> spellings;
        QStringList order;
        for (size_t i = 0; i < FNames.size(); ++i) {
            const QString key = foldedName(FNames[i].Name);
            if (key.isEmpty())
                continue; // reported as a tag without a name
            auto [it, added] = spellings.try_emplace(key);
            if (added)
                order << key;
            it->second.push_back(i);
        }
        for (const QString &key : order) {
            const std::vector<size_t> &group = spellings[key];
            if (group.size() < 2)
                continue;
            QStringList tags;
            for (const size_t i : group)
                tags << quoted(shown(FNames[i].TagText));
            const TNamed &second = FNames[group[1]];
            add(TFindingKind::CaseClash,
                QStringLiteral("The tags %1 differ only in letter case or spaces around the name: they "
                               "get separate rows, but auto-fill and values given by name fill them alike.")
                    .arg(tags.mid(0, tags.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                         + tags.last()),
                second.Position, second.TagText.size());
        }
    }

    void checkOtherStories()
    {
        std::unordered_set<QString, TTextHash> reported;
        std::vector<TOtherStory> stories;
        try {
            stories = FDocument.Backend().OtherStories();
        } catch (const EWordError &) {
            // The main text has opened; parts that cannot be read again are
            // parts the scan and the build do not read either, and the
            // findings in the main text still hold.
            return;
        }
        // Opened with all stories, only comments are left unfilled.
        const bool filled = FDocument.Backend().HasAllStories();
        for (const TOtherStory &story : stories) {
            if (filled && story.Kind != TStoryKind::Comment)
                continue;
            const TPairing pairing = PairBrackets(story.Text, FLeft, FRight);
            for (const TPair &pair : pairing.Pairs) {
                const QString tag = story.Text.mid(pair.Start, pair.End - pair.Start);
                const QString kind = StoryKindName(story.Kind);
                const QString where =
                    (kind.startsWith(QLatin1Char('e')) ? QStringLiteral("an ") : QStringLiteral("a ")) + kind;
                if (!reported.insert(where + QLatin1Char('\n') + tag).second)
                    continue;
                FFindings.push_back(
                    {TFindingKind::OutsideMainText,
                     QStringLiteral("The tag %1 is in %2, where tags are not filled.").arg(quoted(shown(tag)), where),
                     -1, 0});
            }
        }
    }
};

} // namespace

std::vector<TTemplateFinding> CheckTemplate(TWordDocument &document, const TBrackets &brackets)
{
    if (brackets.Left.isEmpty() || brackets.Right.isEmpty())
        return {};
    return TChecker(document, brackets.Left, brackets.Right).run();
}

std::vector<TTemplateFinding> CheckTemplate(TWordReport &report, const TBrackets &brackets)
{
    if (!report.WordDoc() || !report.WordDoc()->IsOpen())
        throw EWordError(WordConst::ErrBadFile, QStringLiteral("No document is open"));
    return CheckTemplate(*report.WordDoc(), brackets);
}
