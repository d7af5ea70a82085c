#include "core/db/wildmatch.h"

#include "core/platform/localetext.h"

#include <QByteArray>

#include <array>
#include <bitset>
#include <vector>

namespace {

enum class ElementKind { AnyByte, AnyRun, OptionalByte, Set, Byte };

struct Element {
    ElementKind kind;
    // For the one-byte elements (?, a set, a plain or quoted byte): which
    // byte values they take.
    std::bitset<256> accepts;
};

struct ParsedMask {
    std::vector<Element> elements;
    // An element that is malformed (an empty set) or cut off by the end of the
    // mask follows the parsed ones: it, and so the whole rest, matches nothing.
    bool broken = false;
};

// Reads the set whose [ is at p; returns the position after its ], or -1 when
// the mask ends inside it.
qsizetype readSet(QByteArrayView mask, qsizetype p, Element &element)
{
    qsizetype k = p + 1;
    const bool negated = k < mask.size() && mask[k] == '!';
    if (negated)
        ++k;
    if (k >= mask.size() || mask[k] == ']')
        return -1; // no set may be empty
    std::bitset<256> members;
    while (k < mask.size() && mask[k] != ']') {
        const auto low = static_cast<unsigned char>(mask[k]);
        if (k + 1 < mask.size() && mask[k + 1] == '-') {
            if (k + 2 >= mask.size())
                return -1; // a range without its upper end
            auto high = static_cast<unsigned char>(mask[k + 2]);
            unsigned char from = low < high ? low : high;
            const unsigned char to = low < high ? high : low;
            for (;; ++from) {
                members.set(from);
                if (from == to)
                    break;
            }
            k += 3;
        } else {
            members.set(low);
            ++k;
        }
    }
    if (k >= mask.size())
        return -1;
    element.accepts = negated ? ~members : members;
    return k + 1;
}

ParsedMask parseMask(QByteArrayView mask)
{
    ParsedMask parsed;
    qsizetype p = 0;
    while (p < mask.size()) {
        Element element{ElementKind::Byte, {}};
        switch (mask[p]) {
        case '?':
            element.kind = ElementKind::AnyByte;
            element.accepts.set();
            ++p;
            break;
        case '*':
            element.kind = ElementKind::AnyRun;
            while (p < mask.size() && mask[p] == '*')
                ++p;
            break;
        case '+':
            element.kind = ElementKind::OptionalByte;
            ++p;
            break;
        case '[':
            element.kind = ElementKind::Set;
            p = readSet(mask, p, element);
            break;
        case '`':
            if (p + 1 < mask.size())
                element.accepts.set(static_cast<unsigned char>(mask[p + 1]));
            p = p + 1 < mask.size() ? p + 2 : -1;
            break;
        default:
            element.accepts.set(static_cast<unsigned char>(mask[p]));
            ++p;
            break;
        }
        if (p < 0) {
            parsed.broken = true;
            break;
        }
        parsed.elements.push_back(element);
    }
    return parsed;
}

// Dynamic programming over (mask element, text position), from the last
// element back: row[j] tells whether the elements from the current one on
// match text[j..]. An element depends only on the row of the element after
// it, so one row suffices. The rules are those of the plain backtracking
// matcher, which takes exponential time on masks with many stars.
bool matchParsed(const ParsedMask &parsed, QByteArrayView text)
{
    const qsizetype n = text.size();
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::vector<char> rowStore(size_t(n) + 1, 0);
    char *const row = rowStore.data();
    std::array<char, 256> accepts;
    // Past the last element only the used-up text matches; past a broken
    // element nothing does.
    bool onlyStarsAndPlusesLeft = !parsed.broken;
    row[n] = onlyStarsAndPlusesLeft;

    for (auto e = parsed.elements.rbegin(); e != parsed.elements.rend(); ++e) {
        const bool last = e == parsed.elements.rbegin() && !parsed.broken;
        switch (e->kind) {
        case ElementKind::AnyRun:
            // A star tries every start from j to the last byte of the text;
            // the used-up text is handled by the rule below.
            for (qsizetype j = n - 1; j >= 0; --j)
                row[j] = last || row[j] || (j + 1 < n && row[j + 1]);
            break;
        case ElementKind::OptionalByte:
            for (qsizetype j = 0; j < n; ++j)
                row[j] = row[j] || row[j + 1];
            break;
        default:
            for (int b = 0; b < 256; ++b)
                accepts[size_t(b)] = e->accepts.test(size_t(b));
            for (qsizetype j = 0; j < n; ++j)
                row[j] = accepts[bytes[j]] && row[j + 1];
            break;
        }
        onlyStarsAndPlusesLeft =
            onlyStarsAndPlusesLeft && (e->kind == ElementKind::AnyRun || e->kind == ElementKind::OptionalByte);
        row[n] = onlyStarsAndPlusesLeft;
    }
    return row[0] != 0;
}

QByteArrayView clampedRange(QByteArrayView bytes, qsizetype first, qsizetype last)
{
    if (first < 1)
        first = 1;
    if (last < 0 || last > bytes.size())
        last = bytes.size();
    if (first > last)
        return QByteArrayView();
    return bytes.sliced(first - 1, last - first + 1);
}

} // namespace

bool MatchRange(QByteArrayView mask, qsizetype i, qsizetype m, QByteArrayView text, qsizetype j, qsizetype t)
{
    return matchParsed(parseMask(clampedRange(mask, i, m)), clampedRange(text, j, t));
}

bool WildMatch(QByteArrayView mask, QByteArrayView text, bool caseSensitive)
{
    if (caseSensitive)
        return MatchRange(mask, 1, mask.size(), text, 1, text.size());
    const QByteArray lowerMask = LocaleText::toLowerAnsi(mask.toByteArray());
    const QByteArray lowerText = LocaleText::toLowerAnsi(text.toByteArray());
    return MatchRange(lowerMask, 1, lowerMask.size(), lowerText, 1, lowerText.size());
}
