/*
 * Cuts a script into statements at the word GO, dropping comments and folding blanks outside
 * quotes on the way. One scanner walks the bytes once, and stretches that need no change are
 * copied in one go as a run; whatever must be left out or altered first flushes the run and then
 * starts another. Text comes out as UTF-8 in both encodings. A caller can pull statements one by
 * one, count them without building text, or have them all gathered in one buffer as start and end
 * positions. Positions in the script are byte offsets, which can be turned into line numbers
 * afterwards.
 */
#include "ScriptSplitter.h"

#include "platform/TextCodec.h"

#include <cstdint>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

using uchar = unsigned char;

enum : uchar { Blank = 1, Digit = 2, Hex = 4, WordStart = 8, WordPart = 16, Plain = 32 };

// Character classes of the ASCII range; bytes from 0x80 on depend on the encoding.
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
        // The hex flag is or-ed in after the letter loops, whose plain assignments would wipe it;
        // 'a' ends up as word start, word part and hex digit.
        for (int c = 'a'; c <= 'f'; ++c)
            of[c] |= Hex;
        for (int c = 'A'; c <= 'F'; ++c)
            of[c] |= Hex;
        of[uchar('_')] = of[uchar('$')] = WordStart | WordPart;
        // Inside quotes, what needs no attention.
        for (int c = 0; c < 256; ++c) {
            // Bytes from 0x80 on count as plain too, so text beyond ASCII in quotes is skipped
            // without decoding: no byte of a multi-byte UTF-8 character equals a quote, backslash
            // or line break.
            if (c != '\\' && c != '\'' && c != '"' && c != '`' && c != '\r' && c != '\n')
                of[c] |= Plain;
        }
    }
};
constexpr Classes kClasses;

inline bool isBlank(uchar c) { return kClasses.of[c] & Blank; }
inline bool isDigit(uchar c) { return kClasses.of[c] & Digit; }
inline bool isHex(uchar c) { return kClasses.of[c] & Hex; }

inline bool isAsciiWord(uchar c, bool digitsToo)
{
    return kClasses.of[c] & (digitsToo ? WordPart : WordStart);
}

// The characters Windows-1252 puts at 0x80-0x9F, which the word rule reads as symbols.
bool isWindows1252Symbol(unsigned code)
{
    switch (code) {
    case 0x0152: case 0x0153: case 0x0160: case 0x0161: case 0x0178: case 0x017D:
    case 0x017E: case 0x0192: case 0x02C6: case 0x02DC:
        return true;
    default:
        // The range takes in the dashes, curly quotes and the euro sign (0x20AC), and also arrows
        // and box drawing that Windows-1252 lacks.
        return code >= 0x2000 && code <= 0x2BFF;
    }
}

// The code point of the valid UTF-8 character at p and its length, or -1.
inline int decodeUtf8(const uchar *p, const uchar *end, int &length)
{
    const uchar c = *p;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only codes
    // past 0x10FFFF.
    if (c < 0xC2 || c > 0xF4)
        return -1;
    length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (end - p < length)
        return -1;
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For C3 A9 that gives 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const unsigned minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    return int(code);
}

// The length of the character at p when it is a letter beyond ASCII, else 0. In
// Windows-1252 the letters are the codes 192-255; a UTF-8 character counts by its
// Windows-1252 code when it has one, and as the letter or symbol it is otherwise.
inline int wordChar(const uchar *p, const uchar *end, ScriptSplitter::Encoding encoding)
{
    if (encoding == ScriptSplitter::Encoding::Windows1252)
        return *p >= 0xC0 ? 1 : 0;
    int length = 0;
    const int code = decodeUtf8(p, end, length);
    if (code < 0)
        return 0;
    if (code <= 0xFF)
        return code >= 0xC0 ? length : 0;
    if (isWindows1252Symbol(unsigned(code)) || (code >= 0x3000 && code <= 0x303F))
        return 0;
    return length;
}

// The width of a symbol: a whole UTF-8 character, or one byte of anything else.
inline int symbolWidth(const uchar *p, const uchar *end, ScriptSplitter::Encoding encoding)
{
    int length = 1;
    if (encoding != ScriptSplitter::Encoding::Utf8 || decodeUtf8(p, end, length) < 0)
        return 1;
    return length;
}

// Filling a large fresh buffer is bound by page faults; large pages cut them by
// hundreds where the system offers them on request.
void adviseLargePages(char *data, qsizetype size)
{
#ifdef Q_OS_LINUX
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    if (size < qsizetype(4 * kLarge))
        return;
    // The start is rounded up and the end down, so the advice covers only whole large pages inside
    // the buffer. A 9 MB buffer starting 1 MB past a boundary gets the 8 MB from the first
    // boundary on. The result is ignored because this is a hint: without it the pages are ordinary
    // ones.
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

Reader::Reader(QByteArrayView script, Encoding encoding)
    : m_begin(reinterpret_cast<const uchar *>(script.data())), m_p(m_begin), m_end(m_begin + script.size()),
      m_encoding(encoding)
{
    // m_begin stays on the byte order mark, so offsets still count its three bytes and match the
    // script as given.
    if (encoding == Encoding::Utf8 && script.startsWith("\xEF\xBB\xBF"))
        m_p += 3;
}

void Reader::reset()
{
    // When statements are kept, the text is cut back to m_base, which drops the remains of an
    // empty statement but not the finished ones before it.
    m_text.truncate(m_keep ? m_base : 0);
    m_start = m_text.size();
    m_offset = -1;
    m_semicolons = 0;
    m_content = false;
    m_unclosedQuote = false;
}

void Reader::append(const uchar *from, const uchar *to)
{
    if (to <= from)
        return;
    // Set before the counting check, since while counting this flag is the sole sign that a
    // statement has anything in it.
    m_content = true;
    if (m_counting)
        return;
    if (m_encoding == Encoding::Utf8)
        m_text.append(reinterpret_cast<const char *>(from), to - from);
    else
        TextCodec::appendWindows1252AsUtf8(m_text, QByteArrayView(from, to - from));
}

void Reader::flush(const uchar *p)
{
    if (m_run)
        append(m_run, p);
    m_run = nullptr;
}

void Reader::trimEnd()
{
    qsizetype n = m_text.size();
    // Without the cast, bytes of UTF-8 characters could be negative as char and be trimmed as
    // blanks. Stopping at m_start protects the statements before this one.
    while (n > m_start && uchar(m_text[n - 1]) <= 32)
        --n;
    m_text.truncate(n);
}

void Reader::whitespace()
{
    if (m_counting || m_text.size() == m_start)
        return;
    trimEnd();
    m_text.append(' ');
}

bool Reader::finish()
{
    if (m_counting)
        return m_content;
    trimEnd();
    while (m_start < m_text.size() && uchar(m_text[m_start]) <= 32)
        ++m_start;
    return m_start < m_text.size();
}

bool Reader::endsWithSemicolon() const
{
    // With an open quote the last semicolon is part of the quoted text and ends nothing.
    return !m_unclosedQuote && m_text.size() > m_start && m_text.back() == ';';
}

// Counts from where the reader stands and leaves it at the script's end, so a following next()
// returns false.
qsizetype Reader::count()
{
    m_counting = true;
    qsizetype n = 0;
    while (next())
        ++n;
    m_counting = false;
    return n;
}

// Moves to the next statement that isn't empty; separators with nothing between them are passed
// over within one call. The previous text is discarded unless m_keep is set.
bool Reader::next()
{
    if (m_keep)
        m_base = m_text.size();
    reset();
    const uchar *p = m_p;
    const uchar *const end = m_end;
    // Remembers where the first token starts; blanks and comments don't call it, so the offset
    // points at the statement proper.
    const auto token = [this](const uchar *at) {
        if (m_offset < 0)
            m_offset = at - m_begin;
    };
    startRun(p);
    while (p < end) {
        const uchar c = *p;
        if (isBlank(c)) {
            // One blank after a token copied in this run is already the folded form.
            if (c == ' ' && inRun(p) && (p + 1 == end || !isBlank(p[1]))) {
                ++p;
                continue;
            }
            flush(p);
            while (p < end && isBlank(*p))
                ++p;
            whitespace();
            startRun(p);
        } else if (c == '#' || (c == '-' && p + 1 < end && p[1] == '-')) {
            flush(p);
            // The line break is left for the blank branch, which turns it into the space between
            // the tokens on either side.
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
            startRun(p);
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            flush(p);
            p += 2;
            while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/'))
                ++p;
            p = p < end ? p + 2 : end;
            startRun(p);
        } else if (c == '\'' || c == '"' || c == '`') {
            token(p);
            // Line breaks inside a quoted text take the CR LF of the script's lines.
            ++p;
            bool closed = false;
            while (p < end) {
                while (p < end && (kClasses.of[*p] & Plain))
                    ++p;
                if (p >= end)
                    break;
                const uchar d = *p;
                if (d == '\\') {
                    // The escaped character is ordinary, but a line break stays a line break.
                    if (p + 1 < end && (p[1] == '\r' || p[1] == '\n'))
                        ++p;
                    else
                        p = p + 1 < end ? p + 2 : end;
                } else if (d == c) {
                    ++p;
                    // A doubled quote stands for the quote itself, so 'it''s' is one text and the
                    // scan goes on.
                    if (p < end && *p == c) {
                        ++p;
                    } else {
                        closed = true;
                        break;
                    }
                } else if (d == '\r' && p + 1 < end && p[1] == '\n') {
                    // CR LF is already in the wanted form and stays in the run; a lone CR or LF
                    // has to break the run to be replaced.
                    p += 2;
                } else if (d == '\r' || d == '\n') {
                    flush(p);
                    static const uchar kCrLf[] = {'\r', '\n'};
                    append(kCrLf, kCrLf + 2);
                    ++p;
                    startRun(p);
                } else {
                    ++p;
                }
            }
            if (!closed)
                m_unclosedQuote = true;
        } else if (isDigit(c) || (c == '.' && p + 1 < end && isDigit(p[1]))) {
            token(p);
            if (c == '0' && p + 2 < end && (p[1] == 'x' || p[1] == 'X') && isHex(p[2])) {
                p += 2;
                while (p < end && isHex(*p))
                    ++p;
            } else {
                // For .5 this loop takes nothing and the next branch reads the point and its
                // digits.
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
                    // The exponent is taken only once a digit is seen after the optional sign:
                    // 1.5e-3 is one number, while in 1e+x the number ends before the e.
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
        } else if (int n = isAsciiWord(c, false) ? 1 : (c >= 0x80 ? wordChar(p, end, m_encoding) : 0)) {
            const uchar *start = p;
            p += n;
            for (;;) {
                while (p < end && (kClasses.of[*p] & WordPart))
                    ++p;
                if (p < end && *p >= 0x80 && (n = wordChar(p, end, m_encoding)))
                    p += n;
                else
                    break;
            }
            // The whole word has been read, so "go" inside "category" or "go_1" doesn't separate.
            // Setting bit 0x20 makes the test ignore case. The word needs no line of its own:
            // "select 1 go select 2" gives two statements.
            if (p - start == 2 && (start[0] | 0x20) == 'g' && (start[1] | 0x20) == 'o') {
                // Flushing up to start keeps the separator itself out of the text.
                flush(start);
                if (finish()) {
                    m_p = p;
                    return true;
                }
                reset();
                startRun(p);
            } else {
                token(start);
            }
        } else {
            // A symbol; multi-byte characters that are no letters stay whole.
            token(p);
            // Quotes and comments are consumed by their own branches, so semicolons inside them
            // aren't counted.
            if (c == ';')
                ++m_semicolons;
            p += symbolWidth(p, end, m_encoding);
        }
    }
    flush(end);
    m_p = end;
    return finish();
}

Statements split(QByteArrayView script, Encoding encoding)
{
    // The statements are built one after another in the reader's own buffer.
    Reader reader(script, encoding);
    reader.m_keep = true;
    // An estimate, not a limit: a euro sign in Windows-1252 becomes three bytes, and a lone line
    // break in quotes becomes two.
    const qsizetype expected = encoding == Encoding::Utf8 ? script.size() : script.size() * 2;
    reader.m_text.reserve(expected + 16);
    // Has to come after the reserve and before the first statement is written, as pages already
    // touched have had their faults.
    adviseLargePages(reader.m_text.data(), reader.m_text.capacity());
    Statements statements;
    while (reader.next()) {
        // Read after next(), which may move the start past blanks and trims the end. Positions
        // rather than pointers stay valid when the buffer grows or is moved out.
        statements.m_starts.push_back(reader.m_start);
        statements.m_ends.push_back(reader.m_text.size());
    }
    statements.m_text = std::move(reader.m_text);
    return statements;
}

qsizetype lineAt(QByteArrayView script, qsizetype offset)
{
    const char *p = script.data();
    const char *const end = p + std::clamp<qsizetype>(offset, 0, script.size());
    qsizetype line = 1;
    while (p < end) {
        const char c = *p++;
        if (c == '\n') {
            ++line;
        } else if (c == '\r') {
            ++line;
            if (p < end && *p == '\n')
                ++p;
        }
    }
    return line;
}

} // namespace ScriptSplitter
