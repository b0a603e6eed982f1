#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A settings file read and written with the rules of the Windows profile-string
// functions, so files written by the Windows program read back the same and files
// written here look the same to it. Each instance reads the file once; nothing is
// kept between instances.
class ProfileFile
{
public:
    explicit ProfileFile(QString path);

    // The value with blanks and one pair of enclosing quotes dropped, cut to
    // maxLength characters; nullopt when the section or key is missing.
    std::optional<QString> value(const QString &section, const QString &key,
                                 qsizetype maxLength = 2047) const;

    // Replaces the key's value in place, or adds the key at the end of its section,
    // or the section at the end of the file, then saves. Throws FileError
    // "Unable to write to <path>" when the file cannot be written.
    void setValue(const QString &section, const QString &key, const QString &value);

    // The executable's path with its extension replaced by ".INI".
    static QString pathFor(const QString &executablePath);

private:
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;
    void save() const;

    QString m_path;
    QStringList m_lines;
};
