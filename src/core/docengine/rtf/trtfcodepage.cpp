/*
 * Builds, for each single-byte code page, a 256-entry table from bytes to UTF-16 and the reverse
 * lookup from it. Every table starts as Windows-1252: bytes below 0x80 and from 0xA0 up map to
 * themselves, and 0x80–0x9F come from the fixed table. For any other number, ICU's decoding then
 * overwrites bytes 0x80–0xFF. get keeps one table per number, built on first use under a mutex;
 * each lives in a unique_ptr inside a static map, so the references it hands out stay valid.
 */
#include "core/docengine/rtf/trtfcodepage.h"

#include <unicode/ucnv.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

// The one code page that needs no ICU: also the fallback when ICU fails.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isSingleByte(int number)
{
    return (number >= 1250 && number <= 1258) || number == 874 || number == 437 || number == 850 || number == 866
        || number == 10000;
}

} // namespace

TRtfCodePage::TRtfCodePage(int number) : FNumber(number)
{
    for (int b = 0; b < 256; ++b)
        FToUnicode[b] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    // 1252 needs nothing beyond the built-in table.
    if (number == 1252)
        return;
    const QByteArray name =
        number == 10000 ? QByteArray("macintosh") : QByteArray("windows-") + QByteArray::number(number);
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(name.constData(), &status);
    // When ICU cannot open the converter, the table stays Windows-1252 even though FNumber keeps
    // the requested number.
    if (U_FAILURE(status) || !converter)
        return;
    for (int b = 0x80; b < 256; ++b) {
        const char byte = char(b);
        UChar out[4];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(converter, out, 4, &byte, 1, &status);
        // A byte that ICU does not decode to exactly one UTF-16 unit becomes U+FFFD.
        FToUnicode[b] = (U_SUCCESS(status) && n == 1) ? char16_t(out[0]) : char16_t(0xFFFD);
    }
    ucnv_close(converter);
}

const TRtfCodePage &TRtfCodePage::get(int number)
{
    // Numbers outside the single-byte list share the 1252 table. For example, 932 gives the same
    // object as 1252.
    if (!isSingleByte(number))
        number = 1252;
    static std::mutex lock;
    static std::map<int, std::unique_ptr<TRtfCodePage>> pages;
    const std::lock_guard<std::mutex> guard(lock);
    // operator[] adds an empty slot the first time; it is filled while the lock is still held, so
    // two threads never build the same page.
    auto &page = pages[number];
    if (!page)
        page.reset(new TRtfCodePage(number));
    return *page;
}

int TRtfCodePage::forCharset(int charset)
{
    switch (charset) {
    case 238: return 1250;
    case 204: return 1251;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 163: return 1258;
    case 222: return 874;
    case 77: return 10000;
    // Any charset not listed, 0 and 2 among them, names no code page.
    default: return 0;
    }
}

unsigned char TRtfCodePage::fromUnicode(char16_t ch) const
{
    if (ch < 0x80)
        return (unsigned char)ch;
    // A linear search, where the lowest byte with the character wins.
    for (int b = 0x80; b < 256; ++b)
        if (FToUnicode[b] == ch)
            return (unsigned char)b;
    return 0;
}
