#include "core/tags/twordlabel.h"

#include <string_view>

namespace {

// 1-based position of the first occurrence, 0 when there is none; an empty
// needle is never found.
qsizetype position(const QString &needle, const QString &text)
{
    if (needle.isEmpty())
        return 0;
    // A plain search: QString::indexOf sets up hashing that costs more than
    // searching a tag's few characters.
    const auto view = [](const QString &s) { return std::u16string_view(QStringView(s).utf16(), size_t(s.size())); };
    const size_t at = view(text).find(view(needle));
    return at == std::u16string_view::npos ? 0 : qsizetype(at) + 1;
}

} // namespace

QString TWordLabel::DeriveTagName(const QString &text, const QString &leftBracket, const QString &rightBracket)
{
    const qsizetype a = position(leftBracket, text);
    const qsizetype start = a + leftBracket.size();
    qsizetype b = position(QStringLiteral("<%"), text);
    if (b == 0)
        b = position(rightBracket, text);
    const qsizetype count = b - start;
    if (count <= 0 || start > text.size())
        return {};
    // A start before the first character counts from the first one.
    return text.mid(qMax<qsizetype>(start, 1) - 1, count);
}

void TWordLabel::SetTagText(const QString &text, const TBrackets &brackets)
{
    TagText = text;
    TagName = DeriveTagName(text, brackets.Left, brackets.Right);
}
