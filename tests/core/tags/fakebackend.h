/*
 * Stands in for a real document back end by keeping the document as a QString plus one TChar
 * format record per character, and every edit keeps the two the same length. Format reports a
 * range by comparing each character with the first one. Apply rewrites formats and then text,
 * working from the highest Start down. SaveAs writes only the text, as UTF-8. Tests set
 * storyStarts to make the back end claim all stories, and read applyCalls and lastEdits to see
 * what the engine sent.
 */
#pragma once

#include "core/docengine/idocumentbackend.h"

#include <QFile>

#include <algorithm>

// A document held as text with one format per character: enough to check
// what the tag engine asks of a back end, without any file format.
class TFakeBackend final : public IDocumentBackend {
public:
    struct TChar {
        QString Name = QStringLiteral("Calibri");
        double Size = 11;
        int Bold = 0, Italic = 0, Strike = 0, Underline = 0;
        quint32 Color = WordConst::wdColorAutomatic;
        int Highlight = 0;
    };

    explicit TFakeBackend(const QString &text, const QString &fileName = QStringLiteral("fake.docx"))
        : FFileName(fileName), FText(text), FFormats(text.size())
    {
    }

    // Sets the format of [start, end) through a function on each character.
    template <typename F>
    void format(int start, int end, F change)
    {
        for (int i = start; i < end; ++i)
            change(FFormats[i]);
    }
    const TChar &charAt(int i) const { return FFormats.at(i); }
    int applyCalls = 0;
    // A copy of the edits in the order Apply received them; Apply sorts only its own by-value
    // parameter, so this order is not changed.
    std::vector<TEdit> lastEdits;
    // Where stories after the main one start, as if opened with all stories.
    std::vector<int> storyStarts;
    std::vector<int> StoryStarts() override { return storyStarts; }
    bool HasAllStories() const override { return !storyStarts.empty(); }

    QString FileName() const override { return FFileName; }
    const QString &Text() override { return FText; }

    TCharFormat Format(int start, int end) override
    {
        // A zero-length range reads the single character at start, so Format(3, 3) looks at
        // character 3 alone. start must still be below the text size, because at() throws
        // otherwise.
        if (end <= start)
            end = qMin<int>(start + 1, int(FText.size()));
        TCharFormat f;
        const TChar &first = FFormats.at(start);
        f.Name = first.Name;
        f.Size = first.Size;
        f.Bold = first.Bold;
        f.Italic = first.Italic;
        f.StrikeThrough = first.Strike;
        f.Underline = first.Underline;
        f.Color = first.Color;
        f.HighlightColorIndex = first.Highlight;
        // Each attribute starts as the first character's value. A later character that differs
        // sets the Name or Size Mixed flag, or turns an int attribute into wdUndefined: bold
        // values 1, 0, 1 over three characters give Bold = wdUndefined.
        for (int i = start + 1; i < end; ++i) {
            const TChar &c = FFormats.at(i);
            f.NameMixed |= c.Name != first.Name;
            f.SizeMixed |= c.Size != first.Size;
            if (c.Bold != first.Bold) f.Bold = WordConst::wdUndefined;
            if (c.Italic != first.Italic) f.Italic = WordConst::wdUndefined;
            if (c.Strike != first.Strike) f.StrikeThrough = WordConst::wdUndefined;
            if (c.Underline != first.Underline) f.Underline = WordConst::wdUndefined;
            if (c.Highlight != first.Highlight) f.HighlightColorIndex = WordConst::wdUndefined;
        }
        return f;
    }

    void Apply(std::vector<TEdit> edits) override
    {
        ++applyCalls;
        lastEdits = edits;
        // Sorted by descending Start, so a text replacement, which changes the length, never
        // shifts the offsets of edits still waiting at lower positions.
        std::sort(edits.begin(), edits.end(),
                  [](const TEdit &a, const TEdit &b) { return a.Start > b.Start; });
        for (const TEdit &edit : edits) {
            for (int i = edit.Start; i < edit.End; ++i) {
                TChar &c = FFormats[i];
                const TFormatChange &f = edit.Format;
                if (f.Name) c.Name = *f.Name;
                if (f.Size) c.Size = *f.Size;
                if (f.Bold) c.Bold = *f.Bold;
                if (f.Italic) c.Italic = *f.Italic;
                if (f.StrikeThrough) c.Strike = *f.StrikeThrough;
                if (f.Underline) c.Underline = *f.Underline;
                if (f.Color) c.Color = *f.Color;
                if (f.HighlightColorIndex) c.Highlight = *f.HighlightColorIndex;
            }
            if (!edit.Text)
                continue;
            QString value = *edit.Text;
            value.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
            value.replace(QLatin1Char('\n'), QLatin1Char('\r'));
            // Taken after the format loop above, so the replacing text gets the first replaced
            // character's format with this edit's changes already in it. An insertion at an empty
            // range gets a default TChar instead.
            const TChar model = edit.End > edit.Start ? FFormats[edit.Start] : TChar();
            FText.replace(edit.Start, edit.End - edit.Start, value);
            // Erasing and reinserting formats keeps FFormats as long as FText: replacing 4
            // characters with a 1-character value removes 4 entries and inserts 1.
            FFormats.erase(FFormats.begin() + edit.Start, FFormats.begin() + edit.End);
            FFormats.insert(FFormats.begin() + edit.Start, value.size(), model);
        }
    }

    std::unique_ptr<IDocumentBackend> Clone() const override
    {
        return std::make_unique<TFakeBackend>(*this);
    }

    void SaveAs(const QString &path, TSaveFormat) override
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw EWordError(WordConst::ErrWriteFailed, path + QStringLiteral(": cannot write"));
        file.write(FText.toUtf8());
    }
    QString NativeExtension() const override { return QStringLiteral("docx"); }

private:
    QString FFileName;
    QString FText;
    std::vector<TChar> FFormats;
};
