#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A settings file read and written with the rules of the Windows profile-string
// functions, so settings files in the Windows profile format (Windows-1252) read
// back the same and the files written here are that format byte for byte. Each instance reads the file once; nothing is
// kept between instances.
//
// The file has one encoding as a whole: Windows-1252, or UTF-8 when it starts with a
// byte-order mark or its bytes are UTF-8 throughout. It is written in Windows-1252
// unless a value needs more, or the bytes would read as UTF-8; then as UTF-8 with a
// byte-order mark. A value read, saved and read again comes back equal.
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
    // "Unable to write to <path>" when the file cannot be written, or when it exists
    // but could not be read (it is then left alone); a value with a line break is
    // refused, since it would become lines of its own.
    void setValue(const QString &section, const QString &key, const QString &value);

    // The executable's path with its extension replaced by ".INI".
    static QString pathFor(const QString &executablePath);

    // The file's text as it is saved.
    static QByteArray encode(const QStringList &lines);
    // The lines of a file's bytes.
    static QStringList decode(const QByteArray &bytes);

private:
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;
    void save() const;

    QString m_path;
    QStringList m_lines;
    bool m_unreadable = false;
};
