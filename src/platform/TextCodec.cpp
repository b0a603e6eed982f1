/*
 * Converts between Windows-1252, UTF-8 and QString, and evens out line breaks. Decoding tries
 * strict UTF-8 first and falls back to Windows-1252, which accepts any byte, so decode never
 * fails. Both directions share the kHigh table, so a byte decoded to text encodes back to the same
 * byte.
 */
#include "TextCodec.h"

#include <cstring>


namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, read as Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Returns the Windows-1252 byte of a UTF-16 unit, or -1 when there is none. U+20AC is entry 0 and
// gives 0x80; U+0081 meets the 0 of entry 1 and gives 0x81.
int toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c || (kHigh[i] == 0 && c == 0x80 + i))
            return 0x80 + i;
    }
    return -1;
}

} // namespace

namespace TextCodec {

// Pure ASCII and empty input pass as UTF-8, which changes nothing, since both encodings agree
// there.
QString decode(const QByteArray &bytes)
{
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

bool isUtf8(QByteArrayView bytes)
{
    // A scan without building the text: scripts can be large.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, most of most texts, go eight bytes at a time.
        for (quint64 word; end - p >= 8; p += 8) {
            // memcpy because p may not be aligned for a 64-bit read. The mask tests the top bit of
            // all eight bytes at once.
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        // ASCII bytes still get here: those ahead of the first high byte in a word, and a tail
        // shorter than eight.
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        // The smallest code point that needs this length. A lower result is an overlong form: E0
        // 80 80 decodes to 0, below 0x800, and is refused.
        unsigned min = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, leaving 2; the
        // next bytes make it 0x82 and then 0x20AC.
        unsigned code = c & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

QString fromWindows1252(const QByteArray &bytes)
{
    // Each byte becomes exactly one UTF-16 unit, so the size is known and every position gets
    // written.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char16_t c = b;
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
            c = kHigh[b - 0x80];
        *out++ = QChar(c);
    }
    return text;
}

bool fitsWindows1252(const QString &text)
{
    for (const QChar c : text) {
        if (toByte(c.unicode()) < 0)
            return false;
    }
    return true;
}

// A unit that does not fit becomes '?', so a character outside the BMP, a surrogate pair, becomes
// two. Ask fitsWindows1252 first when loss matters.
QByteArray toWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = toByte(c.unicode());
        bytes.append(char(b < 0 ? '?' : b));
    }
    return bytes;
}

void appendWindows1252AsUtf8(QByteArray &out, QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII go over as they are.
        const auto *ascii = p;
        while (p < end && *p < 0x80)
            ++p;
        if (p > ascii)
            out.append(reinterpret_cast<const char *>(ascii), p - ascii);
        if (p == end)
            break;
        const unsigned char b = *p++;
        char16_t c = b;
        // The ASCII run above has taken everything below 0x80, so the index cannot be negative.
        if (b <= 0x9F && kHigh[b - 0x80] != 0)
            c = kHigh[b - 0x80];
        char utf8[3];
        // 0xE9 takes two bytes, C3 A9; 0x80 maps to U+20AC and takes three, E2 82 AC. No table
        // entry needs four.
        if (c < 0x800) {
            utf8[0] = char(0xC0 | (c >> 6));
            utf8[1] = char(0x80 | (c & 0x3F));
            out.append(utf8, 2);
        } else {
            utf8[0] = char(0xE0 | (c >> 12));
            utf8[1] = char(0x80 | ((c >> 6) & 0x3F));
            utf8[2] = char(0x80 | (c & 0x3F));
            out.append(utf8, 3);
        }
    }
}

QString normalizeBreaks(QStringView text, bool pairLfCr)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            out.append(c);
            continue;
        }
        out.append(u'\n');
        if (i + 1 < n) {
            const QChar next = text[i + 1];
            // Skips the second half of a pair so it counts as one break. "\n\r" is two breaks
            // unless pairLfCr is set, and "\r\r\n" is two either way.
            if ((c == u'\r' && next == u'\n') || (pairLfCr && c == u'\n' && next == u'\r'))
                ++i;
        }
    }
    return out;
}

} // namespace TextCodec
