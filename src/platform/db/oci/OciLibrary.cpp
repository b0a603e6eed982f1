/*
 * Finds an Oracle client on the machine, loads it once for the whole process and hands out its
 * entry points. candidates() gives the folders, handle() tries the library names in them and then
 * the loader's own search, and functions() resolves the symbols from the result. The handle, its
 * path and the function table are shared by all connections and are filled under one lock.
 * serviceNames() needs the library loaded first, since its last choice of folder is derived from
 * the library's path.
 */
#include "OciLibrary.h"

#include "platform/TextFile.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace {

// The worker threads of several connections may load the library at once.
std::recursive_mutex g_lock;
// Set once by handle() and not closed here, so the pointers taken from it stay valid.
void *g_handle = nullptr;
QString g_path;

// Tried in this order within each folder, the unversioned name first and then from the newest
// version down.
const char *const kNames[] = {
    "libclntsh.so", "libclntsh.so.23.1", "libclntsh.so.21.1", "libclntsh.so.19.1",
    "libclntsh.so.18.1", "libclntsh.so.12.1", "libclntsh.so.11.1",
};

} // namespace

namespace OciLibrary {

// Also the message when a symbol is missing or when OciSession::open() cannot create its
// environment, so these failures look the same to the user.
QString missingClientMessage()
{
    return QStringLiteral("NOE1/INIT - OCI not properly istalled on this machine");
}

QStringList candidates()
{
    QStringList folders;
    const QString home = qEnvironmentVariable("ORACLE_HOME");
    if (!home.isEmpty()) {
        folders << home + QStringLiteral("/lib") << home;
    }
    for (const QString &root : {QStringLiteral("/opt/oracle"), QStringLiteral("/usr/lib/oracle")}) {
        const QDir dir(root);
        // Reversed name order puts instantclient_21_1 ahead of instantclient_19_8. The order
        // compares text, not version numbers.
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
            folders << entry.absoluteFilePath();
            const QDir inner(entry.absoluteFilePath());
            // Reaches one level deeper for layouts such as /usr/lib/oracle/21/client64/lib.
            for (const QFileInfo &sub : inner.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders << sub.absoluteFilePath() + QStringLiteral("/lib");
        }
    }
    return folders;
}

void *handle()
{
    // Recursive, because functions() already holds this lock when it calls handle().
    const std::lock_guard lock(g_lock);
    if (g_handle)
        return g_handle;
    QStringList tries;
    for (const QString &folder : candidates()) {
        for (const char *name : kNames)
            tries << folder + u'/' + QLatin1String(name);
    }
    // Bare names come last: without a slash, dlopen searches the loader's own path, so the
    // existence check below skips them.
    for (const char *name : kNames)
        tries << QLatin1String(name);
    for (const QString &path : std::as_const(tries)) {
        if (path.contains(u'/') && !QFileInfo::exists(path))
            continue;
        // RTLD_NOW makes a library with unresolved symbols fail here, where the next candidate can
        // still be tried, and not later in the middle of a call.
        if (void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
            g_handle = h;
            Dl_info info{};
            g_path = path;
            // A bare name says nothing of the folder, so the path is asked of the loader through a
            // known symbol; serviceNames() builds on it.
            if (void *sym = dlsym(h, "OCIEnvNlsCreate"); sym && dladdr(sym, &info) && info.dli_fname)
                g_path = QFile::decodeName(info.dli_fname);
            return g_handle;
        }
    }
    throw DbError(missingClientMessage());
}

// Empty until handle() has loaded a library.
QString loadedPath()
{
    const std::lock_guard lock(g_lock);
    return g_path;
}

const oci::Functions &functions()
{
    const std::lock_guard lock(g_lock);
    static oci::Functions f{};
    static bool resolved = false;
    if (resolved)
        return f;
    void *h = handle();
    // The cast takes its type from the field, so one lambda serves all the signatures.
    const auto resolve = [h](auto &pointer, const char *name) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(h, name));
        if (!pointer)
            throw DbError(missingClientMessage());
    };
    resolve(f.EnvNlsCreate, "OCIEnvNlsCreate");
    resolve(f.HandleAlloc, "OCIHandleAlloc");
    resolve(f.HandleFree, "OCIHandleFree");
    resolve(f.DescriptorFree, "OCIDescriptorFree");
    resolve(f.Logon2, "OCILogon2");
    resolve(f.Logoff, "OCILogoff");
    resolve(f.StmtPrepare2, "OCIStmtPrepare2");
    resolve(f.StmtRelease, "OCIStmtRelease");
    resolve(f.StmtExecute, "OCIStmtExecute");
    resolve(f.StmtFetch2, "OCIStmtFetch2");
    resolve(f.AttrGet, "OCIAttrGet");
    resolve(f.ParamGet, "OCIParamGet");
    resolve(f.DefineByPos, "OCIDefineByPos");
    resolve(f.DefineDynamic, "OCIDefineDynamic");
    resolve(f.BindByPos, "OCIBindByPos");
    resolve(f.TransCommit, "OCITransCommit");
    resolve(f.TransRollback, "OCITransRollback");
    resolve(f.Break, "OCIBreak");
    resolve(f.Reset, "OCIReset");
    resolve(f.ErrorGet, "OCIErrorGet");
    // Set only after the last symbol: if one is missing the throw leaves it false, and the next
    // call resolves again from the start.
    resolved = true;
    return f;
}

// Keeps only text outside parentheses and comments. "PROD, PROD.WORLD = (ADDRESS = (HOST = h))"
// gives PROD and PROD.WORLD: the first "=" comes at depth 0, the later ones at depth 1 or 2 and
// are skipped.
QStringList parseTnsNames(const QString &text)
{
    // An alias starts at nesting level 0 and runs to its "="; comments start with "#".
    QStringList names;
    int depth = 0;
    QString current;
    bool comment = false;
    for (const QChar c : text) {
        if (comment) {
            if (c == u'\n' || c == u'\r')
                comment = false;
            continue;
        }
        if (c == u'#') {
            comment = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A stray ")" must not take the depth below 0, or the aliases after it would be
            // missed.
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            if (c == u'=') {
                for (const QString &alias : current.split(u',', Qt::SkipEmptyParts)) {
                    const QString name = alias.trimmed();
                    if (!name.isEmpty())
                        names << name;
                }
                current.clear();
            } else {
                current.append(c);
            }
        }
    }
    return names;
}

QStringList serviceNames()
{
    // Called for its effects: it throws when there is no client, and it sets g_path for the last
    // choice below.
    handle();
    QStringList folders;
    // The first variable that is set decides alone; when its folder has no tnsnames.ora the others
    // are not tried and the list is empty.
    if (const QString admin = qEnvironmentVariable("TNS_ADMIN"); !admin.isEmpty())
        folders << admin;
    else if (const QString home = qEnvironmentVariable("ORACLE_HOME"); !home.isEmpty())
        folders << home + QStringLiteral("/network/admin");
    else
        folders << QFileInfo(g_path).absolutePath() + QStringLiteral("/network/admin");
    for (const QString &folder : folders) {
        const QString file = folder + QStringLiteral("/tnsnames.ora");
        if (QFileInfo::exists(file))
            return parseTnsNames(TextFile::read(file));
    }
    return {};
}

} // namespace OciLibrary
