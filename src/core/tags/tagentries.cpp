/*
 * Reads, merges and writes per-tag values and formatting given as JSON. TEntryReader turns a JSON
 * object into TTagEntries, where each key maps either to a plain value or to an object of value
 * and format fields, and any bad input fails with an Exception naming the file and the tag.
 * TTagEntries keeps its entries in insertion order with a key-to-position map, and rebuilds two
 * lookups on the first query after a change so that ValueFor and FormatFor can prefer an
 * occurrence key "Name#n" over the plain tag name. TFormatOverride holds every format field as
 * optional, so it is applied to labels or merged only where set. TagEntriesJson writes entries
 * back using the keys and spellings the reader accepts.
 */
#include "core/tags/tagentries.h"

#include "core/docengine/highlightcolors.h"
#include "core/exception.h"
#include "core/platform/jsontext.h"
#include "core/platform/wellformedtext.h"
#include "core/tags/highlightpalette.h"
#include "core/tags/twordlabel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// Sizes the word processor accepts, in points.
constexpr double kMinSize = 1;
constexpr double kMaxSize = 1638;

QString perOccurrenceKey(const TWordLabel &label)
{
    // The key for one occurrence: the label with Occurrence 2 of tag Client gives "Client#2".
    return label.TagName + QLatin1Char('#') + QString::number(label.Occurrence);
}

} // namespace

void TFormatOverride::ApplyTo(TWordLabel &label) const
{
    // Only fields the override sets are changed; the label keeps the rest.
    if (Font)
        label.Font.Name = *Font;
    if (Size)
        label.Font.Size = *Size;
    const auto style = [&label](const std::optional<bool> &on, TFontStyle flag) {
        if (on)
            label.Font.Style.setFlag(flag, *on);
    };
    style(Bold, TFontStyle::Bold);
    style(Italic, TFontStyle::Italic);
    style(Underline, TFontStyle::Underline);
    style(Strike, TFontStyle::StrikeOut);
    if (Color)
        label.Font.Color = *Color;
    if (Highlight)
        label.SetHighlightColor(*Highlight);
}

void TFormatOverride::OverrideWith(const TFormatOverride &upper)
{
    // Each field set in upper replaces this one's; a field upper leaves unset keeps its current
    // value.
    if (upper.Font)
        Font = upper.Font;
    if (upper.Size)
        Size = upper.Size;
    if (upper.Bold)
        Bold = upper.Bold;
    if (upper.Italic)
        Italic = upper.Italic;
    if (upper.Underline)
        Underline = upper.Underline;
    if (upper.Strike)
        Strike = upper.Strike;
    if (upper.Color)
        Color = upper.Color;
    if (upper.Highlight)
        Highlight = upper.Highlight;
}

TFormatOverride TFormatOverride::Of(const TWordLabel &label)
{
    const TFontStyles style = label.Font.Style;
    // White, or a colour with no highlight index, gives index 0 and is stored as clNone, so the
    // snapshot states that there is no highlight.
    const int index = ColorToWordColorIndex(label.HighlightColor);
    return {label.Font.Name,
            label.Font.Size,
            style.testFlag(TFontStyle::Bold),
            style.testFlag(TFontStyle::Italic),
            style.testFlag(TFontStyle::Underline),
            style.testFlag(TFontStyle::StrikeOut),
            label.Font.Color,
            index == 0 ? clNone : WordColorIndexToColor(index)};
}

// A repeated key merges into the first entry and keeps its position: a given value replaces the
// old one, a missing value keeps it, and format fields override one by one.
void TTagEntries::Set(const QString &key, const TTagEntry &entry)
{
    // Any change drops the lookups; reindex rebuilds them on the next query.
    FIndexed = false;
    const auto known = FPositions.constFind(key);
    if (known == FPositions.cend()) {
        FPositions.insert(key, FEntries.size());
        FEntries.append({key, entry});
        return;
    }
    TTagEntry &existing = FEntries[*known].second;
    if (entry.Value)
        existing.Value = entry.Value;
    existing.Format.OverrideWith(entry.Format);
}

void TTagEntries::SetValue(const QString &key, const QString &value)
{
    // Goes through Set, so a key that already has a format keeps it.
    Set(key, TTagEntry{value, {}});
}

void TTagEntries::reindex()
{
    if (FIndexed)
        return;
    // Both lookups map a key to the entry's position written as text, because TTagValues holds
    // strings. Keys without a value, or with an empty format, are left out of the matching lookup
    // so that a search falls through to the next key.
    FWithValue = TTagValues();
    FWithFormat = TTagValues();
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        const auto &[key, entry] = FEntries[i];
        if (entry.Value)
            FWithValue.Set(key, QString::number(i));
        if (!entry.Format.isEmpty())
            FWithFormat.Set(key, QString::number(i));
    }
    FIndexed = true;
}

QString TTagEntries::ValueFor(const TWordLabel &label, bool perOccurrence, bool *found) const
{
    // The lookups are built lazily inside a const query, which is why the cast is needed.
    const_cast<TTagEntries *>(this)->reindex();
    bool hit = false;
    QString index;
    // With perOccurrence, an entry for "Name#n" wins over one for Name; a miss falls back to the
    // tag name.
    if (perOccurrence)
        index = FWithValue.ValueFor(perOccurrenceKey(label), &hit);
    if (!hit)
        index = FWithValue.ValueFor(label.TagName, &hit);
    if (found)
        *found = hit;
    // The found entry always has a Value, because only such entries go into FWithValue.
    return hit ? *FEntries[index.toInt()].second.Value : QString();
}

TFormatOverride TTagEntries::FormatFor(const TWordLabel &label, bool perOccurrence) const
{
    const_cast<TTagEntries *>(this)->reindex();
    bool hit = false;
    QString index;
    if (perOccurrence)
        index = FWithFormat.ValueFor(perOccurrenceKey(label), &hit);
    if (!hit)
        index = FWithFormat.ValueFor(label.TagName, &hit);
    return hit ? FEntries[index.toInt()].second.Format : TFormatOverride();
}

QStringList TTagEntries::UnmatchedKeys(const QStringList &tagNames) const
{
    // Tag names go into a TTagValues so that keys are matched the same way ValueFor matches them.
    TTagValues names;
    for (const QString &name : tagNames)
        names.Set(name, name);
    QStringList unmatched;
    for (const auto &[key, entry] : FEntries) {
        bool found = false;
        names.ValueFor(key, &found);
        // "Name#2" names an occurrence of Name.
        const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
        // Requiring hash > 0 keeps a key that starts with '#' whole. "Name#2" counts when Name is
        // a tag; "Name#x" counts only if it is itself a tag name.
        if (!found && hash > 0) {
            bool number = false;
            key.mid(hash + 1).toInt(&number);
            if (number)
                names.ValueFor(key.left(hash), &found);
        }
        if (!found)
            unmatched << key;
    }
    return unmatched;
}

namespace {

bool holdsControlCharacter(const QString &text)
{
    // Code points below 0x20, and 0x7F, count as control characters.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

class TEntryReader {
public:
    TEntryReader(const QString &fileName, bool formatsOnly) : FFile(fileName), FFormatsOnly(formatsOnly) {}

    TTagEntries read(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (doc.isNull())
            throw Exception(QStringLiteral("%1: %2 at byte %3").arg(FFile, error.errorString()).arg(error.offset));
        if (!doc.isObject())
            throw Exception(QStringLiteral("%1: expected a JSON object of tag names and values").arg(FFile));
        // The reader keeps the last of a repeated key; which of the two the
        // user meant is theirs to say.
        const QStringList repeated = FindRepeatedJsonKey(json);
        // A single repeated name is reported as a tag given twice; a longer list is reported with
        // its first element as the tag and its last as the key given twice.
        if (repeated.size() == 1)
            throw Exception(QStringLiteral("%1: tag \"%2\" is given twice").arg(FFile, repeated[0]));
        if (!repeated.isEmpty())
            fail(repeated[0], QStringLiteral("\"%1\" is given twice").arg(repeated.last()));
        // A parsed number is a double, which rewrites long ones
        // (1.23456789012346e+19); the same file with its numbers quoted gives
        // each value as the file spells it.
        const QJsonObject spelled = QJsonDocument::fromJson(QuoteJsonNumbers(json)).object();
        TTagEntries entries;
        const QJsonObject object = doc.object();
        // Entries are set in QJsonObject's iteration order, which is sorted by key. Each entry
        // also gets the matching part of the quoted copy, so numbers keep their spelling.
        for (auto it = object.begin(); it != object.end(); ++it)
            entries.Set(it.key(), entry(it.key(), it.value(), spelled.value(it.key())));
        return entries;
    }

private:
    QString FFile;
    bool FFormatsOnly;

    [[noreturn]] void fail(const QString &tag, const QString &problem) const
    {
        throw Exception(QStringLiteral("%1: tag \"%2\": %3").arg(FFile, tag, problem));
    }

    // A value given as text, or as a number taken as the file spells it.
    QString text(const QString &tag, const QString &key, const QJsonValue &value, const QJsonValue &spelled) const
    {
        // A string in the quoted copy is the string itself; a number there is its text as written,
        // so 1.50 stays "1.50".
        if (value.isString() || value.isDouble())
            return spelled.toString();
        // Booleans, null, arrays and objects end here; fail always throws.
        fail(tag, QStringLiteral("%1 is not text").arg(key));
    }

    bool flag(const QString &tag, const QString &key, const QJsonValue &value) const
    {
        if (!value.isBool())
            fail(tag, QStringLiteral("\"%1\" must be true or false").arg(key));
        return value.toBool();
    }

    TTagEntry entry(const QString &tag, const QJsonValue &value, const QJsonValue &spelled) const
    {
        // A non-object is a plain value with no format, which a formats file refuses.
        if (!value.isObject()) {
            if (FFormatsOnly)
                fail(tag, QStringLiteral("a formats file gives formatting objects, not values"));
            return TTagEntry{text(tag, QStringLiteral("the value"), value, spelled), {}};
        }
        TTagEntry result;
        TFormatOverride &f = result.Format;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            const QJsonValue v = it.value();
            if (key == QLatin1String("value")) {
                if (FFormatsOnly)
                    fail(tag, QStringLiteral("a formats file gives no \"value\""));
                // The quoted copy's nested "value" keeps the spelling of a numeric value too.
                result.Value = text(tag, QStringLiteral("\"value\""), v, spelled.toObject().value(key));
            } else if (key == QLatin1String("font")) {
                if (!v.isString() || v.toString().trimmed().isEmpty())
                    fail(tag, QStringLiteral("\"font\" must be a font name"));
                // No font is named so, and the document formats end a name at
                // U+0000: the font would be another one than the file says.
                if (holdsControlCharacter(v.toString()))
                    fail(tag,
                         QStringLiteral("\"font\" must be a font name, without control characters such as "
                                        "\\u0000"));
                // Spaces at either end are dropped from the stored name.
                f.Font = v.toString().trimmed();
            } else if (key == QLatin1String("size")) {
                // Sizes outside 1 to 1638 points fail; accepted sizes are rounded to the nearest
                // half point, so 10.3 becomes round(20.6)/2 = 10.5.
                if (!v.isDouble() || v.toDouble() < kMinSize || v.toDouble() > kMaxSize)
                    fail(tag,
                         QStringLiteral("\"size\" must be a number of points from %1 to %2")
                             .arg(kMinSize)
                             .arg(kMaxSize));
                // The word processor keeps half points.
                f.Size = std::round(v.toDouble() * 2) / 2;
            } else if (key == QLatin1String("bold")) {
                // Each style key must be a JSON boolean, and false is stored as set, so it turns
                // the style off instead of leaving it unchanged.
                f.Bold = flag(tag, key, v);
            } else if (key == QLatin1String("italic")) {
                f.Italic = flag(tag, key, v);
            } else if (key == QLatin1String("underline")) {
                f.Underline = flag(tag, key, v);
            } else if (key == QLatin1String("strike")) {
                f.Strike = flag(tag, key, v);
            } else if (key == QLatin1String("color")) {
                f.Color = color(tag, v);
            } else if (key == QLatin1String("highlight")) {
                f.Highlight = highlight(tag, v);
            } else {
                // Any other key fails, and the message lists the known keys.
                fail(tag,
                     QStringLiteral("unknown key \"%1\" (known: value, font, size, bold, italic, "
                                    "underline, strike, color, highlight)")
                         .arg(key));
            }
        }
        return result;
    }

    TColor color(const QString &tag, const QJsonValue &v) const
    {
        const QString name = v.toString();
        // "auto" in any case means no explicit colour and is stored as clNone.
        if (name.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
            return clNone;
        // Only "#" followed by six hex digits passes; a non-string gives an empty name and fails
        // as well.
        bool ok = name.size() == 7 && name.startsWith(QLatin1Char('#'));
        const uint rgb = ok ? name.mid(1).toUInt(&ok, 16) : 0;
        if (!v.isString() || !ok)
            fail(tag, QStringLiteral("\"color\" must be \"#RRGGBB\" or \"auto\""));
        // TColor keeps red in the low byte, so the outer bytes are swapped: "#FF8000" gives
        // 0x0080FF.
        return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }

    TColor highlight(const QString &tag, const QJsonValue &v) const
    {
        // JSON null and "none" both mean no highlight; other names are looked up
        // case-insensitively among the highlight colours.
        if (v.isNull())
            return clNone;
        const QString name = v.toString();
        if (name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            return clNone;
        if (const THighlightColor *known = highlightByName(name, Qt::CaseInsensitive))
            return known->Color;
        fail(
            tag,
            QStringLiteral("\"highlight\" must be null or one of the highlight colours (%1)").arg(highlightNameList()));
    }
};

} // namespace

TTagEntries ParseTagEntries(const QByteArray &json, const QString &fileName, bool formatsOnly)
{
    return TEntryReader(fileName, formatsOnly).read(json);
}

TTagEntries ReadTagEntries(const QString &path, bool formatsOnly)
{
    QFile file(path);
    // A file that cannot be opened fails with its path and the reason given by the file system.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return ParseTagEntries(file.readAll(), path, formatsOnly);
}

QString ColorName(TColor color)
{
    // clNone and values above 0xFFFFFF have no #RRGGBB form, so they are written as "auto", which
    // the reader turns back into clNone.
    if (color == clNone || color > 0xFFFFFF)
        return QStringLiteral("auto");
    // Swaps back to RGB order: 0x0080FF gives "#FF8000".
    const uint rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

QString HighlightName(TColor color)
{
    const int index = ColorToWordColorIndex(color);
    // A colour without a highlight index gives an empty name, which TagEntriesJson writes as null.
    return index == 0 ? QString() : QString::fromLatin1(highlightByIndex(index)->Name);
}

QByteArray TagEntriesJson(const QList<QPair<QString, TTagEntry>> &entries)
{
    // Written by hand: QJsonObject would sort the keys, and the order of the
    // tags in the template is what a reader expects.
    const auto quoted = [](const QString &text) {
        // A one-element compact JSON array gives the string with JSON escaping; cutting off its
        // brackets leaves the quoted literal.
        const QByteArray array = QJsonDocument(QJsonArray{WellFormedText(text)}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    QByteArray out = "{";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &[key, entry] = entries[i];
        const TFormatOverride &f = entry.Format;
        QByteArrayList fields;
        if (entry.Value)
            fields << "\"value\": " + quoted(*entry.Value);
        if (f.Font)
            fields << "\"font\": " + quoted(*f.Font);
        // QByteArray::number uses six significant digits by default, which is enough for half
        // points up to 1638, such as 1637.5.
        if (f.Size)
            fields << "\"size\": " + QByteArray::number(*f.Size);
        const auto flag = [&fields](const char *name, const std::optional<bool> &on) {
            if (on)
                fields << QByteArray("\"") + name + "\": " + (*on ? "true" : "false");
        };
        flag("bold", f.Bold);
        flag("italic", f.Italic);
        flag("underline", f.Underline);
        flag("strike", f.Strike);
        if (f.Color)
            fields << "\"color\": " + quoted(ColorName(*f.Color));
        if (f.Highlight) {
            const QString name = HighlightName(*f.Highlight);
            fields << "\"highlight\": " + (name.isEmpty() ? QByteArray("null") : quoted(name));
        }
        // Each entry is one line of the form "key": {fields}, indented by two spaces and holding
        // only the set fields; an entry with no fields writes {}.
        out += (i ? ",\n  " : "\n  ") + quoted(key) + ": {" + fields.join(", ") + '}';
    }
    // An empty list gives "{}" followed by a newline.
    out += entries.isEmpty() ? "}\n" : "\n}\n";
    return out;
}
