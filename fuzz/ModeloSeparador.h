/*
 * Cuts a script into trimmed statements at each word go outside quotes and comments, as a plain
 * reference result. separar is the entry: it has unidades turn the bytes into units, evens out the
 * line ends, then walks the units once, gathering the current statement as UTF-8 through utf8. One
 * windows1252 value must run through the whole chain, because it decides whether a code is a byte
 * or a code point.
 */
#pragma once

// A small, slow model of the script splitting rules, written apart from the splitter:
// the bytes become code points, the text becomes its lines each followed by CR LF,
// then tokens one by one, then statements. The fuzzer compares the two.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace ModeloSeparador {

// A unit of the script: a code point, or a byte that is no part of valid UTF-8.
struct Unidad
{
    char32_t codigo;
    // Under windows1252 bytes from 0x80 up have it set, valid or not, so there it says nothing
    // about errors.
    bool byteSuelto;
};

inline std::vector<Unidad> unidades(const QByteArray &bytes, bool windows1252)
{
    std::vector<Unidad> u;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (windows1252 || c < 0x80) {
            u.push_back({c, windows1252 && c >= 0x80});
            ++i;
            continue;
        }
        int largo = 0;
        char32_t codigo = 0;
        char32_t minimo = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            largo = 2;
            codigo = c & 0x1F;
            minimo = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            largo = 3;
            codigo = c & 0x0F;
            minimo = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            largo = 4;
            codigo = c & 0x07;
            minimo = 0x10000;
        }
        // The length is tested first, so the loop never reads past the end. A lead byte outside
        // the three ranges leaves largo at 0 and fails here too.
        bool bien = largo > 0 && i + largo <= n;
        for (int k = 1; bien && k < largo; ++k) {
            bien = (p[i + k] & 0xC0) == 0x80;
            codigo = (codigo << 6) | (p[i + k] & 0x3F);
        }
        // Turns down overlong forms, surrogates and codes past the Unicode limit: E0 80 80 decodes
        // to 0, under the minimum 0x800.
        bien = bien && codigo >= minimo && codigo <= 0x10FFFF && !(codigo >= 0xD800 && codigo <= 0xDFFF);
        if (bien) {
            u.push_back({codigo, false});
            i += largo;
        } else {
            // Just the lead byte is given up, and decoding starts again at the next one: E2 82 41
            // yields stray E2, stray 82 and the letter A.
            u.push_back({c, true});
            ++i;
        }
    }
    return u;
}

// The Windows-1252 code of a character, or -1 when it has none.
inline int codigo1252(char32_t c)
{
    static const char32_t altos[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                       0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i) {
        if (altos[i] == c)
            return 0x80 + i;
    }
    return -1;
}

inline bool esLetra(const Unidad &u, bool windows1252)
{
    const char32_t c = u.codigo;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$')
        return true;
    if (c < 0x80)
        return false;
    if (windows1252 || u.byteSuelto)
        return windows1252 && c >= 0xC0;
    // Latin-1: the codes 192-255. Beyond it, by the Windows-1252 code where there is one;
    // other characters are letters but those of the punctuation and symbol blocks.
    if (c <= 0xFF)
        return c >= 0xC0;
    // Characters past 0xFF that have a code get one from 0x80 to 0x9F, so they are no letters, as
    // in Windows-1252 input: U+0152 gives 0x8C. U+0100 has none and counts as a letter.
    const int w = codigo1252(c);
    if (w >= 0)
        return w >= 0xC0;
    return !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F);
}

inline bool esCifra(char32_t c)
{
    return c >= '0' && c <= '9';
}

inline bool esHex(char32_t c)
{
    return esCifra(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline QByteArray utf8(const std::vector<Unidad> &texto, size_t desde, size_t hasta, bool windows1252)
{
    QByteArray salida;
    for (size_t i = desde; i < hasta; ++i) {
        const Unidad &u = texto[i];
        if (u.byteSuelto && !windows1252) {
            salida.append(char(u.codigo));
            continue;
        }
        char32_t c = u.codigo;
        if (windows1252 && c >= 0x80 && c <= 0x9F) {
            // Unlike in codigo1252, codes without a character map to themselves, so byte 0x81 goes
            // out as U+0081 and isn't lost.
            static const char32_t altos[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                               0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
            c = altos[c - 0x80];
        }
        // By hand: Qt's own conversions take a leading U+FEFF for a byte-order mark.
        if (c < 0x80) {
            salida.append(char(c));
        } else if (c < 0x800) {
            salida.append(char(0xC0 | (c >> 6)));
            salida.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            salida.append(char(0xE0 | (c >> 12)));
            salida.append(char(0x80 | ((c >> 6) & 0x3F)));
            salida.append(char(0x80 | (c & 0x3F)));
        } else {
            salida.append(char(0xF0 | (c >> 18)));
            salida.append(char(0x80 | ((c >> 12) & 0x3F)));
            salida.append(char(0x80 | ((c >> 6) & 0x3F)));
            salida.append(char(0x80 | (c & 0x3F)));
        }
    }
    return salida;
}

inline QByteArray recortar(const QByteArray &s)
{
    qsizetype a = 0, b = s.size();
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // blanks, cutting accented text.
    while (a < b && static_cast<unsigned char>(s[a]) <= 32)
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32)
        --b;
    return s.mid(a, b - a);
}

inline QList<QByteArray> separar(QByteArray bytes, bool windows1252)
{
    if (!windows1252 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The script text: each line followed by CR LF.
    std::vector<Unidad> crudo = unidades(bytes, windows1252);
    std::vector<Unidad> t;
    for (size_t i = 0; i < crudo.size(); ++i) {
        const bool cr = crudo[i].codigo == '\r' && !crudo[i].byteSuelto;
        const bool lf = crudo[i].codigo == '\n' && !crudo[i].byteSuelto;
        if (cr || lf) {
            t.push_back({'\r', false});
            t.push_back({'\n', false});
            if (cr && i + 1 < crudo.size() && crudo[i + 1].codigo == '\n')
                ++i;
        } else {
            t.push_back(crudo[i]);
        }
    }
    const size_t n = t.size();
    // Past the end this gives a value that equals no character, so the rules below can look ahead
    // from i without checking the length.
    const auto c = [&](size_t i) -> char32_t { return i < n ? t[i].codigo : 0xFFFFFFFF; };
    const auto blanco = [&](size_t i) { return i < n && !t[i].byteSuelto && t[i].codigo <= 32; };
    QList<QByteArray> sentencias;
    QByteArray actual;
    const auto cerrar = [&] {
        const QByteArray s = recortar(actual);
        if (!s.isEmpty())
            sentencias << s;
        actual.clear();
    };
    size_t i = 0;
    while (i < n) {
        if (blanco(i)) {
            while (blanco(i))
                ++i;
            // Trimming first keeps a single space where a comment has blanks on both sides. Blanks
            // before the first token leave nothing.
            if (!actual.isEmpty())
                actual = recortar(actual) + ' ';
        } else if (c(i) == '#' || (c(i) == '-' && c(i + 1) == '-')) {
            while (i < n && c(i) != '\r')
                ++i;
        } else if (c(i) == '/' && c(i + 1) == '*') {
            i += 2;
            while (i < n && !(c(i) == '*' && c(i + 1) == '/'))
                ++i;
            // An unclosed comment takes the rest of the script; the limit keeps i from passing n.
            // A closed one adds nothing, not even a space.
            i = std::min(i + 2, n);
        } else if (c(i) == '\'' || c(i) == '"' || c(i) == '`') {
            const char32_t q = c(i);
            const size_t inicio = i++;
            while (i < n) {
                // The backslash is tested first, so an escaped quote can't close the text. A
                // doubled quote stays inside as well, and an unclosed text runs to the end. The
                // token is copied as it stands, with its blanks, line breaks and any go.
                if (c(i) == '\\') {
                    i = std::min(i + 2, n);
                } else if (c(i) == q && c(i + 1) == q) {
                    i += 2;
                } else if (c(i) == q) {
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
            actual += utf8(t, inicio, i, windows1252);
        } else if (esCifra(c(i)) || (c(i) == '.' && esCifra(c(i + 1)))) {
            const size_t inicio = i;
            // Without a hex digit after the x, the number is just 0 and the x starts a word: 0xgo
            // is 0 and xgo, while 0x1go ends the statement after 0x1.
            if (c(i) == '0' && (c(i + 1) == 'x' || c(i + 1) == 'X') && esHex(c(i + 2))) {
                i += 2;
                while (esHex(c(i)))
                    ++i;
            } else {
                while (esCifra(c(i)))
                    ++i;
                if (c(i) == '.' && esCifra(c(i + 1))) {
                    ++i;
                    while (esCifra(c(i)))
                        ++i;
                } else if (c(i) == '.') {
                    ++i;
                }
                if (c(i) == 'e' || c(i) == 'E') {
                    // j looks ahead and i moves only once a digit is found: 1e+5 is one number,
                    // but in 1e+x the number is 1 and e starts a word.
                    size_t j = i + 1;
                    if (c(j) == '+' || c(j) == '-')
                        ++j;
                    if (esCifra(c(j))) {
                        i = j;
                        while (esCifra(c(i)))
                            ++i;
                    }
                }
            }
            actual += utf8(t, inicio, i, windows1252);
        } else if (esLetra(t[i], windows1252)) {
            const size_t inicio = i;
            while (i < n && (esLetra(t[i], windows1252) || esCifra(c(i))))
                ++i;
            // Setting bit 0x20 lowers ASCII letters, so GO and Go count too. The word needn't
            // stand alone on its line: a go b gives a and b, while gogo and a1go are plain words.
            if (i - inicio == 2 && (c(inicio) | 0x20) == 'g' && (c(inicio + 1) | 0x20) == 'o')
                cerrar();
            else
                actual += utf8(t, inicio, i, windows1252);
        } else {
            actual += utf8(t, i, i + 1, windows1252);
            ++i;
        }
    }
    cerrar();
    return sentencias;
}

} // namespace ModeloSeparador
