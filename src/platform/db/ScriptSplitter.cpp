#include "ScriptSplitter.h"

namespace {

using uchar = unsigned char;

inline bool isBlank(uchar c) { return c <= 32; }
inline bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
inline bool isHex(uchar c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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

class Builder
{
public:
    explicit Builder(std::vector<QByteArray> &out) : m_out(out) {}

    void append(const uchar *from, const uchar *to) { m_current.append(reinterpret_cast<const char *>(from), to - from); }
    void append(char c) { m_current.append(c); }

    void whitespace()
    {
        if (m_current.isEmpty())
            return;
        trimEnd();
        m_current.append(' ');
    }

    void finish()
    {
        trimEnd();
        qsizetype start = 0;
        while (start < m_current.size() && uchar(m_current[start]) <= 32)
            ++start;
        if (start < m_current.size())
            m_out.push_back(m_current.mid(start));
        m_current.clear();
    }

private:
    void trimEnd()
    {
        qsizetype n = m_current.size();
        while (n > 0 && uchar(m_current[n - 1]) <= 32)
            --n;
        m_current.truncate(n);
    }

    std::vector<QByteArray> &m_out;
    QByteArray m_current;
};

} // namespace

namespace ScriptSplitter {

std::vector<QByteArray> split(const QByteArray &script)
{
    std::vector<QByteArray> statements;
    Builder b(statements);
    const auto *p = reinterpret_cast<const uchar *>(script.constData());
    const uchar *const end = p + script.size();

    while (p < end) {
        const uchar c = *p;
        if (isBlank(c)) {
            while (p < end && isBlank(*p))
                ++p;
            b.whitespace();
        } else if (c == '#' || (c == '-' && p + 1 < end && p[1] == '-')) {
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/'))
                ++p;
            p = p < end ? p + 2 : end;
        } else if (c == '\'' || c == '"' || c == '`') {
            // Line breaks inside a quoted text take the CR LF of the script's lines.
            const uchar *run = p++;
            while (p < end) {
                const uchar d = *p;
                if (d == '\\') {
                    p = p + 1 < end ? p + 2 : end;
                } else if (d == c) {
                    ++p;
                    if (p < end && *p == c)
                        ++p;
                    else
                        break;
                } else if (d == '\r' || d == '\n') {
                    b.append(run, p);
                    b.append('\r');
                    b.append('\n');
                    p += (d == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
                    run = p;
                } else {
                    ++p;
                }
            }
            b.append(run, std::min(p, end));
        } else if (isDigit(c) || (c == '.' && p + 1 < end && isDigit(p[1]))) {
            const uchar *start = p;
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
            b.append(start, p);
        } else if (int n = wordChar(p, end, false)) {
            const uchar *start = p;
            p += n;
            while (p < end && (n = wordChar(p, end, true)))
                p += n;
            if (p - start == 2 && (start[0] | 0x20) == 'g' && (start[1] | 0x20) == 'o')
                b.finish();
            else
                b.append(start, p);
        } else {
            // A symbol; multi-byte characters that are no letters stay whole.
            int width = 1;
            if (c >= 0xC2 && c <= 0xF4) {
                const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                if (end - p >= length)
                    width = length;
            }
            b.append(p, p + width);
            p += width;
        }
    }
    b.finish();
    return statements;
}

} // namespace ScriptSplitter
