#include "ScriptSplitter.h"

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

using uchar = unsigned char;

enum : uchar { Blank = 1, Digit = 2, Hex = 4, WordStart = 8, WordPart = 16, Plain = 32 };

// Character classes of the ASCII range; bytes from 0x80 on are looked at as UTF-8.
struct Classes
{
    uchar of[256] = {};
    constexpr Classes()
    {
        for (int c = 0; c <= 32; ++c)
            of[c] = Blank;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = Digit | Hex | WordPart;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = WordStart | WordPart;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] = WordStart | WordPart;
        for (int c = 'a'; c <= 'f'; ++c)
            of[c] |= Hex;
        for (int c = 'A'; c <= 'F'; ++c)
            of[c] |= Hex;
        of[uchar('_')] = of[uchar('$')] = WordStart | WordPart;
        // Inside quotes, what needs no attention.
        for (int c = 0; c < 256; ++c) {
            if (c != '\\' && c != '\'' && c != '"' && c != '`' && c != '\r' && c != '\n')
                of[c] |= Plain;
        }
    }
};
constexpr Classes kClasses;

inline bool isBlank(uchar c) { return kClasses.of[c] & Blank; }
inline bool isDigit(uchar c) { return kClasses.of[c] & Digit; }
inline bool isHex(uchar c) { return kClasses.of[c] & Hex; }

// The length of the UTF-8 character at p (1 for a stray byte) and whether it is
// a word character: a letter, '_', '$', or a letter beyond ASCII (codes 192-255 and
// the letters of other alphabets).
inline int wordChar(const uchar *p, const uchar *end, bool digitsToo)
{
    const uchar c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$')
        return 1;
    if (digitsToo && isDigit(c))
        return 1;
    if (c < 0xC2 || c > 0xF4)
        return 0;
    const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (end - p < length)
        return 0;
    unsigned code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code >= 192 && code <= 255 && code != 215 && code != 247)
        return length;
    // Beyond Latin-1 a letter is a letter; punctuation stays a symbol.
    if (code > 255 && !(code >= 0x2000 && code <= 0x2BFF) && !(code >= 0x3000 && code <= 0x303F))
        return length;
    return 0;
}

inline bool isAsciiWord(uchar c, bool digitsToo)
{
    return kClasses.of[c] & (digitsToo ? WordPart : WordStart);
}

// Filling a large fresh buffer is bound by page faults; large pages cut them by
// hundreds where the system offers them on request.
void adviseLargePages(char *data, qsizetype size)
{
#ifdef Q_OS_LINUX
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    if (size < qsizetype(4 * kLarge))
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace

namespace ScriptSplitter {

// Builds the statements into one buffer. Input copied unchanged is kept as a
// pending run and copied in one go, so ordinary text costs one copy per stretch.
class Builder
{
public:
    Builder(Statements &out, qsizetype expected) : m_out(out), m_text(out.m_text)
    {
        m_text.reserve(expected + 16);
        adviseLargePages(m_text.data(), m_text.capacity());
    }

    void startRun(const uchar *p) { m_run = p; }
    bool inRun(const uchar *p) const { return m_run && p > m_run; }

    void flush(const uchar *p)
    {
        if (m_run && p > m_run)
            m_text.append(reinterpret_cast<const char *>(m_run), p - m_run);
        m_run = nullptr;
    }

    void append(char c) { m_text.append(c); }

    void whitespace()
    {
        if (m_text.size() == m_start)
            return;
        trimEnd();
        m_text.append(' ');
    }

    void finish()
    {
        trimEnd();
        qsizetype start = m_start;
        while (start < m_text.size() && uchar(m_text[start]) <= 32)
            ++start;
        if (start < m_text.size()) {
            m_out.m_starts.push_back(start);
            m_out.m_ends.push_back(m_text.size());
        }
        m_start = m_text.size();
    }

private:
    void trimEnd()
    {
        qsizetype n = m_text.size();
        while (n > m_start && uchar(m_text[n - 1]) <= 32)
            --n;
        m_text.truncate(n);
    }

    Statements &m_out;
    QByteArray &m_text;
    qsizetype m_start = 0;
    const uchar *m_run = nullptr;
};



Statements split(const QByteArray &script)
{
    Statements statements;
    Builder b(statements, script.size());
    const auto *p = reinterpret_cast<const uchar *>(script.constData());
    const uchar *const end = p + script.size();

    b.startRun(p);
    while (p < end) {
        const uchar c = *p;
        if (isBlank(c)) {
            // One blank after a token copied in this run is already the folded form.
            if (c == ' ' && b.inRun(p) && (p + 1 == end || !isBlank(p[1]))) {
                ++p;
                continue;
            }
            b.flush(p);
            while (p < end && isBlank(*p))
                ++p;
            b.whitespace();
            b.startRun(p);
        } else if (c == '#' || (c == '-' && p + 1 < end && p[1] == '-')) {
            b.flush(p);
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
            b.startRun(p);
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            b.flush(p);
            p += 2;
            while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/'))
                ++p;
            p = p < end ? p + 2 : end;
            b.startRun(p);
        } else if (c == '\'' || c == '"' || c == '`') {
            // Line breaks inside a quoted text take the CR LF of the script's lines.
            ++p;
            while (p < end) {
                while (p < end && (kClasses.of[*p] & Plain))
                    ++p;
                if (p >= end)
                    break;
                const uchar d = *p;
                if (d == '\\') {
                    p = p + 1 < end ? p + 2 : end;
                } else if (d == c) {
                    ++p;
                    if (p < end && *p == c)
                        ++p;
                    else
                        break;
                } else if (d == '\r' && p + 1 < end && p[1] == '\n') {
                    p += 2;
                } else if (d == '\r' || d == '\n') {
                    b.flush(p);
                    b.append('\r');
                    b.append('\n');
                    ++p;
                    b.startRun(p);
                } else {
                    ++p;
                }
            }
            if (p > end)
                p = end;
        } else if (isDigit(c) || (c == '.' && p + 1 < end && isDigit(p[1]))) {
            if (c == '0' && p + 2 < end && (p[1] == 'x' || p[1] == 'X') && isHex(p[2])) {
                p += 2;
                while (p < end && isHex(*p))
                    ++p;
            } else {
                while (p < end && isDigit(*p))
                    ++p;
                if (p + 1 < end && *p == '.' && isDigit(p[1])) {
                    ++p;
                    while (p < end && isDigit(*p))
                        ++p;
                } else if (p < end && *p == '.') {
                    ++p;
                }
                if (p < end && (*p == 'e' || *p == 'E')) {
                    const uchar *q = p + 1;
                    if (q < end && (*q == '+' || *q == '-'))
                        ++q;
                    if (q < end && isDigit(*q)) {
                        p = q;
                        while (p < end && isDigit(*p))
                            ++p;
                    }
                }
            }
        } else if (int n = isAsciiWord(c, false) ? 1 : wordChar(p, end, false)) {
            const uchar *start = p;
            p += n;
            for (;;) {
                while (p < end && (kClasses.of[*p] & WordPart))
                    ++p;
                if (p < end && *p >= 0x80 && (n = wordChar(p, end, true)))
                    p += n;
                else
                    break;
            }
            if (p - start == 2 && (start[0] | 0x20) == 'g' && (start[1] | 0x20) == 'o') {
                b.flush(start);
                b.finish();
                b.startRun(p);
            }
        } else {
            // A symbol; multi-byte characters that are no letters stay whole.
            int width = 1;
            if (c >= 0xC2 && c <= 0xF4) {
                const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                if (end - p >= length)
                    width = length;
            }
            p += width;
        }
    }
    b.flush(end);
    b.finish();
    return statements;
}

} // namespace ScriptSplitter
