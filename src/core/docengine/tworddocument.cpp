/*
 * Wraps an IDocumentBackend in an object model. TWordDocument owns the backend and hands out
 * TWordRange spans over its main text. Ranges, and the TWordFind and TWordFont built on them, read
 * through Backend().Text() or Format() and change the document with a single TEdit passed to
 * Backend().Apply. Backend() throws EWordError once the document is closed or its backend taken,
 * so a range or font used after that fails instead of reaching a released backend. A range's
 * offsets change only when that range itself edits or searches, never when another range does.
 */
#include "core/docengine/tworddocument.h"

namespace {

// A change of one property.
template<typename T, typename V>
TFormatChange changeOf(std::optional<T> TFormatChange::*property, const V &value)
{
    // Only the one member is set; every other optional member stays empty. T(value) converts the
    // setter's argument, so changeOf(&TFormatChange::Bold, true) fills Bold alone.
    TFormatChange change;
    change.*property = T(value);
    return change;
}

} // namespace

TWordDocument::TWordDocument(std::unique_ptr<IDocumentBackend> backend)
    : FBackend(std::move(backend)), FFullName(FBackend ? FBackend->FileName() : QString())
{
}

TWordDocument::~TWordDocument() = default;

IDocumentBackend &TWordDocument::Backend() const
{
    if (!FBackend)
        throw EWordError(WordConst::ErrBadFile, QStringLiteral("%1: the document is closed").arg(FFullName));
    return *FBackend;
}

TWordRange TWordDocument::Range()
{
    return TWordRange(*this, 0, StoryLength());
}

TWordRange TWordDocument::Range(int start)
{
    const int length = StoryLength();
    // The start is clamped into the text: with length 10, Range(-5) gives [0,10) and Range(99)
    // gives [10,10).
    return TWordRange(*this, qBound(0, start, length), length);
}

int TWordDocument::StoryLength()
{
    // Counts UTF-16 units, and throws through Backend() when the document is closed.
    return int(Backend().Text().size());
}

QString TWordDocument::FullName() const
{
    return FFullName;
}

void TWordDocument::SaveAs(const QString &fileName, TSaveFormat format)
{
    Backend().SaveAs(fileName, format);
}

void TWordDocument::Close()
{
    // FFullName is kept, so later errors still name the document.
    FBackend.reset();
}

std::unique_ptr<IDocumentBackend> TWordDocument::TakeBackend()
{
    // Taking twice throws here instead of handing out a null pointer.
    Backend(); // throws when already closed
    return std::move(FBackend);
}

QString StoryTextOf(const QString &value)
{
    QString text = value;
    // CR LF must go first: "a\r\nb" becomes "a\rb", whereas turning LF into CR first would give
    // "a\r\rb", two paragraph marks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

void TWordRange::SetRange(int start, int end)
{
    FStart = start;
    // An end before the start collapses to an empty range at the start: SetRange(5,3) gives [5,5).
    FEnd = qMax(start, end);
}

QString TWordRange::Text() const
{
    const QString &story = FDocument->Backend().Text();
    // mid clips a span that runs past the end of the text.
    return story.mid(FStart, FEnd - FStart);
}

void TWordRange::SetText(const QString &value)
{
    // The edit carries no format change, only the new text. The new end is counted on the text as
    // StoryTextOf turns it, so "x\r\ny" gives a length of 3, not 4.
    FDocument->Backend().Apply({TEdit{FStart, FEnd, {}, value}});
    FEnd = FStart + int(StoryTextOf(value).size());
}

int TWordRange::HighlightColorIndex() const
{
    return FDocument->Backend().Format(FStart, FEnd).HighlightColorIndex;
}

void TWordRange::SetHighlightColorIndex(int value)
{
    FDocument->Backend().Apply(
        {TEdit{FStart, FEnd, changeOf(&TFormatChange::HighlightColorIndex, value), std::nullopt}});
}

bool TWordFind::Execute(const QString &findText)
{
    // Empty text never matches.
    if (findText.isEmpty())
        return false;
    const QString &story = FRange.Document().Backend().Text();
    // Callers mostly search from where the text already is (the scan does for
    // every tag): check there before searching.
    const qsizetype start = FRange.Start();
    // qMin keeps the slice valid when the range starts past the end of the text.
    const qsizetype at = QStringView(story).sliced(qMin(start, story.size())).startsWith(findText)
        ? start
        : story.indexOf(findText, start, Qt::CaseSensitive);
    // The match must end inside the range: in [0,10), "abc" found at 8 ends at 11 and fails. On
    // failure the range is left unchanged.
    if (at < 0 || at + findText.size() > FRange.End())
        return false;
    // The range now starts on the match, so executing the same text again finds the same place.
    FRange.SetRange(int(at), int(at + findText.size()));
    return true;
}

TCharFormat TWordFont::format() const
{
    // Each getter calls this again, one backend Format query per property read.
    return FRange.Document().Backend().Format(FRange.Start(), FRange.End());
}

void TWordFont::apply(const TFormatChange &change)
{
    FRange.Document().Backend().Apply({TEdit{FRange.Start(), FRange.End(), change, std::nullopt}});
}

// clang-format off
QString TWordFont::Name() const { return format().Name; }
double TWordFont::Size() const { return format().Size; }
int TWordFont::Bold() const { return format().Bold; }
int TWordFont::Italic() const { return format().Italic; }
int TWordFont::StrikeThrough() const { return format().StrikeThrough; }
int TWordFont::Underline() const { return format().Underline; }
quint32 TWordFont::Color() const { return format().Color; }
bool TWordFont::NameMixed() const { return format().NameMixed; }
bool TWordFont::SizeMixed() const { return format().SizeMixed; }

void TWordFont::SetName(const QString &value) { apply(changeOf(&TFormatChange::Name, value)); }
void TWordFont::SetSize(double value) { apply(changeOf(&TFormatChange::Size, value)); }
// Any nonzero value, such as -1, turns the property on; Underline and Color pass their value
// through unchanged.
void TWordFont::SetBold(int value) { apply(changeOf(&TFormatChange::Bold, value != 0)); }
void TWordFont::SetItalic(int value) { apply(changeOf(&TFormatChange::Italic, value != 0)); }
void TWordFont::SetStrikeThrough(int value) { apply(changeOf(&TFormatChange::StrikeThrough, value != 0)); }
void TWordFont::SetUnderline(int value) { apply(changeOf(&TFormatChange::Underline, value)); }
void TWordFont::SetColor(quint32 value) { apply(changeOf(&TFormatChange::Color, value)); }
// clang-format on
