/*
 * Holds a settings file as a list of lines and changes only the lines an edit touches, so
 * comments, blank lines and order survive a save. The constructor reads and decodes the file once;
 * after that lookups and edits work on the list. Reading and writing share the same search, which
 * ignores case and stops at the first match. An edit changes the list first, and then the whole
 * list is encoded and replaces the file.
 */
#include "ProfileFile.h"

#include "Error.h"
#include "SafeFile.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// "[name]" gives name, up to the line's last "]"; a line without one is no header.
std::optional<QString> sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    // With "[a]b]" the last bracket is at 4, so the name is "a]b"; "[]" gives an empty name, which
    // is still a header and ends the section before it.
    return t.mid(1, close - 1).trimmed();
}

std::optional<QString> keyName(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    // The first "=" divides the line, so "a=b=c" has the key "a". A line such as ";x=1" has the
    // key ";x" and is not found when "x" is looked up.
    return line.left(eq).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

QStringList ProfileFile::decode(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith(kBom))
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(kBom.size()));
    else
        text = TextCodec::decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // i goes one past the last character, so a last line without a break is added too.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        // A final break opens no further line: "a\r\n" gives one line, "a\r\n\r\n" gives two and
        // an empty file none.
        if (i == n && start == n)
            break;
        lines.append(text.mid(start, i - start));
        // "\r\n" counts as one break; a lone "\r" or "\n" ends a line as well.
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

QByteArray ProfileFile::encode(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    if (TextCodec::fitsWindows1252(text)) {
        const QByteArray ansi = TextCodec::toWindows1252(text);
        // Bytes that would read as UTF-8 do not stay Windows-1252.
        bool ascii = true;
        for (const char c : ansi)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // Plain ASCII reads the same in both encodings and needs no mark. The text "Ã©" would be
        // the bytes C3 A9, which are also UTF-8 for "é", so it goes out as UTF-8 with the mark.
        if (ascii || !TextCodec::isUtf8(ansi))
            return ansi;
    }
    return kBom + text.toUtf8();
}

ProfileFile::ProfileFile(QString path) : m_path(std::move(path))
{
    // A missing file counts as empty and the first setValue() creates it. One that exists but does
    // not open sets m_unreadable, and setValue() then refuses to write.
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        m_lines = decode(file.readAll());
    else
        m_unreadable = QFileInfo::exists(m_path);
}

qsizetype ProfileFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype ProfileFile::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i]))
        ++i;
    // The index just past the section: that of the next header, or the size of the list for the
    // last section.
    return i;
}

qsizetype ProfileFile::findKey(qsizetype sectionLine, const QString &key) const
{
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const auto name = keyName(m_lines[i]);
        if (name && sameName(*name, key))
            return i;
    }
    return -1;
}

std::optional<QString> ProfileFile::value(const QString &section, const QString &key,
                                          qsizetype maxLength) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return std::nullopt;
    const qsizetype k = findKey(s, key);
    if (k < 0)
        return std::nullopt;
    const QString &line = m_lines[k];
    QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
    // Only one matching pair goes, and blanks inside it stay; a lone quote is kept as the value.
    // The cut to maxLength comes afterwards, so the quotes do not count towards it.
    if (v.size() > 1 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(maxLength);
}

void ProfileFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // A file that is there but could not be read is never replaced by what little is known of it.
    if (m_unreadable)
        throw FileError(QStringLiteral("Unable to write to %1").arg(m_path));
    if (hasLineBreak(value) || hasLineBreak(key) || hasLineBreak(section))
        throw FileError(QStringLiteral("Un salto de línea no cabe en el valor «%1» del fichero de configuración %2")
                            .arg(key, m_path));
    const QString entry = key + u'=' + value;
    const qsizetype s = findSection(section);
    if (s < 0) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(entry);
    } else if (const qsizetype k = findKey(s, key); k >= 0) {
        // The key keeps the file's spelling, but blanks around it go: setting "host" to b turns "
        // Host = a" into "Host=b". keyName() has a value here because findKey() matched this same
        // line.
        m_lines[k] = *keyName(m_lines[k]) + u'=' + value;
    } else {
        // After the section's last non-blank line, so a blank line before the next
        // section stays where it is.
        qsizetype at = sectionEnd(s);
        // With "[a]", "x=1", "", "[b]" the section ends at 3 and at steps back to 2, just after
        // "x=1". It stops at s + 1, so the key stays below its header even when the section is all
        // blank.
        while (at > s + 1 && m_lines[at - 1].trimmed().isEmpty())
            --at;
        m_lines.insert(at, entry);
    }
    save();
}

void ProfileFile::save() const
{
    // Replaced as a whole, readable by the user only: it names the password's entry in
    // the credential store. In a folder where nothing can be created, written in place.
    SafeFile::save(m_path, encode(m_lines), SafeFile::Access::Private,
                   QStringLiteral("Unable to write to %1").arg(m_path));
}

QString ProfileFile::pathFor(const QString &executablePath)
{
    qsizetype sep = -1;
    for (const QChar c : {u'\\', u':', u'/'})
        sep = std::max(sep, executablePath.lastIndexOf(c));
    // A dot counts only after the last separator: "prog.exe" gives "prog.INI", while "C:\a.b\prog"
    // has its dot in the folder and gives "C:\a.b\prog.INI".
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    const QString stem = dot > sep ? executablePath.left(dot) : executablePath;
    return stem + QStringLiteral(".INI");
}
