#include "ProfileFile.h"

#include "Error.h"
#include "TextCodec.h"

#include <QFile>
#include <QSaveFile>

namespace {

// "[name]" gives name; anything else gives nullopt.
std::optional<QString> sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

std::optional<QString> keyName(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Each line decodes on its own: a line that Windows-1252 could not hold was written as UTF-8.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        if (i == n && start == n)
            break;
        lines.append(TextCodec::decode(bytes.mid(start, i - start)));
        if (i + 1 < n && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

} // namespace

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path)), m_lines(readLines(m_path))
{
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
    if (v.size() > 1 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(maxLength);
}

void ProfileFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + u'=' + value;
    const qsizetype s = findSection(section);
    if (s < 0) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(entry);
    } else if (const qsizetype k = findKey(s, key); k >= 0) {
        m_lines[k] = *keyName(m_lines[k]) + u'=' + value;
    } else {
        // After the section's last non-blank line, so a blank line before the next
        // section stays where it is.
        qsizetype at = sectionEnd(s);
        while (at > s + 1 && m_lines[at - 1].trimmed().isEmpty())
            --at;
        m_lines.insert(at, entry);
    }
    save();
}

void ProfileFile::save() const
{
    QByteArray bytes;
    for (const QString &line : m_lines) {
        bytes += TextCodec::fitsWindows1252(line) ? TextCodec::toWindows1252(line) : line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Unable to write to %1").arg(m_path));
}

QString ProfileFile::pathFor(const QString &executablePath)
{
    qsizetype sep = -1;
    for (const QChar c : {u'\\', u':', u'/'})
        sep = std::max(sep, executablePath.lastIndexOf(c));
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    const QString stem = dot > sep ? executablePath.left(dot) : executablePath;
    return stem + QStringLiteral(".INI");
}
