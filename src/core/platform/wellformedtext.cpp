/*
 * Finds and replaces UTF-16 surrogates that lack their partner, judging each code unit by its
 * neighbours in the input.
 */
#include "core/platform/wellformedtext.h"

namespace {

// Whether text[i] is a surrogate without its other half.
bool unpairedAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

bool IsWellFormedText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isSurrogate() && unpairedAt(text, i))
            return false;
    return true;
}

QString WellFormedText(const QString &text)
{
    // Well-formed input is returned as is, with no copy made.
    if (IsWellFormedText(text))
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i].isSurrogate() && unpairedAt(text, i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}
