/*
 * Answers registry-style lookups from odbc.ini through the ODBC installer library. Both public
 * calls go through keyEntries, which turns the key path into a section name, puts the library in
 * the mode of one root and returns that section as key and value pairs for the caller to search.
 * The mode is the library's own state, not this code's, so it is restored after each lookup. No
 * entries are kept between calls.
 */
#include "RegistryView.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <QDir>
#include <QFile>

#include <odbcinst.h>

// The folder of the system odbc.ini, as the installer library finds it (ODBCSYSINI first).
extern "C" char *odbcinst_system_file_path(char *buffer);

namespace {

const QString kOdbcIni = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\");
const QString kDataSources = QStringLiteral("ODBC Data Sources");

using Entries = QList<QPair<QString, QString>>;

// Runs the installer library in the mode of one root and puts its mode back after.
class ConfigMode
{
public:
    explicit ConfigMode(RegistryView::Root root)
    {
        // The old mode is read before it is replaced; the destructor then restores it on every way
        // out, early returns included.
        SQLGetConfigMode(&m_previous);
        SQLSetConfigMode(root == RegistryView::Root::LocalMachine ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    }
    ~ConfigMode() { SQLSetConfigMode(m_previous); }

private:
    UWORD m_previous = ODBC_BOTH_DSN;
};

// With a null section the library lists section names; with a section, the keys in it.
QStringList nulSeparated(const char *section)
{
    QByteArray buffer(256 * 1024, '\0');
    // The null key asks for names instead of a value. They arrive in one buffer with a NUL after
    // each, so a list larger than 256 KB does not fit whole.
    const int length = SQLGetPrivateProfileString(section, nullptr, "", buffer.data(), int(buffer.size()),
                                                  "odbc.ini");
    QStringList names;
    if (length <= 0)
        return names;
    // "A\0B\0" splits into "A", "B" and an empty tail, which is dropped.
    for (const QByteArray &name : buffer.left(length).split('\0')) {
        if (!name.isEmpty())
            names << QString::fromUtf8(name);
    }
    return names;
}

// A missing key gives the empty default, so here it cannot be told from a key with an empty value.
QString profileString(const QString &section, const QString &key)
{
    QByteArray buffer(64 * 1024, '\0');
    const int length = SQLGetPrivateProfileString(section.toUtf8().constData(), key.toUtf8().constData(), "",
                                                  buffer.data(), int(buffer.size()), "odbc.ini");
    // A negative length would make fromUtf8 look for the terminator itself; clamping it to 0 gives
    // an empty string.
    return QString::fromUtf8(buffer.constData(), std::max(0, length));
}

// Returns the spelling the file uses, so the section is then read by its own name whatever case
// the caller wrote.
std::optional<QString> find(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return std::nullopt;
}

// The installer library keeps "[ODBC Data Sources]" out of its section list, and an
// empty one looks like none: the file itself says whether it is there.
bool hasDataSourcesSection(RegistryView::Root root)
{
    QString path;
    if (root == RegistryView::Root::LocalMachine) {
        char buffer[4096] = {};
        const char *folder = odbcinst_system_file_path(buffer);
        path = QFile::decodeName(folder ? folder : buffer) + QStringLiteral("/odbc.ini");
    } else {
        // ODBCINI, when set and not empty, replaces the .odbc.ini of the home folder.
        const QByteArray user = qgetenv("ODBCINI");
        path = user.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : QFile::decodeName(user);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        // Spaces around the line and inside the brackets are ignored, so "[ odbc data sources ]"
        // counts too.
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[') && line.endsWith(']')
            && line.mid(1, line.size() - 2).trimmed().compare(kDataSources.toLatin1(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Entries sectionEntries(const QString &section)
{
    Entries entries;
    for (const QString &key : nulSeparated(section.toUtf8().constData()))
        entries.append({key, profileString(section, key)});
    return entries;
}

// The entries of a key, or nullopt when it does not exist.
std::optional<Entries> keyEntries(RegistryView::Root root, const QString &keyPath)
{
    if (!keyPath.startsWith(kOdbcIni, Qt::CaseInsensitive))
        return std::nullopt;
    // "SOFTWARE\ODBC\ODBC.INI\Sales" leaves "Sales"; a deeper path such as "Sales\Sub" has no
    // counterpart in an ini file and counts as missing.
    const QString name = keyPath.mid(kOdbcIni.size());
    if (name.isEmpty() || name.contains(u'\\'))
        return std::nullopt;

    // Must come before the first query and live until the return: the section list and the values
    // have to come from the same root.
    const ConfigMode mode(root);
    const QStringList sections = nulSeparated(nullptr);
    if (name.compare(kDataSources, Qt::CaseInsensitive) == 0) {
        if (hasDataSourcesSection(root))
            return sectionEntries(kDataSources);
        // Without that section, every data-source section stands for one source.
        Entries sources;
        // Builds the list the section would have held: source name as key, driver as value. A
        // section without a Driver line is still listed, with an empty driver.
        for (const QString &section : sections) {
            if (section.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0
                || section.compare(kDataSources, Qt::CaseInsensitive) == 0)
                continue;
            const Entries entries = sectionEntries(section);
            QString driver;
            for (const auto &[key, value] : entries) {
                if (key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0) {
                    driver = value;
                    break;
                }
            }
            sources.append({section, driver});
        }
        return sources;
    }
    const auto section = find(sections, name);
    if (!section)
        return std::nullopt;
    return sectionEntries(*section);
}

} // namespace

namespace RegistryView {

// A value that is present but empty comes back as an empty string, not nullopt. If names differ
// only in case, the first one wins.
std::optional<QString> readString(Root root, const QString &keyPath, const QString &valueName)
{
    const auto entries = keyEntries(root, keyPath);
    if (!entries)
        return std::nullopt;
    for (const auto &[key, value] : *entries) {
        if (key.compare(valueName, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QStringList> valueNames(Root root, const QString &keyPath)
{
    const auto entries = keyEntries(root, keyPath);
    if (!entries)
        return std::nullopt;
    QStringList names;
    for (const auto &entry : *entries)
        names << entry.first;
    return names;
}

} // namespace RegistryView
