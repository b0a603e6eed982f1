/*
 * Saves the latest texts from a worker thread to a file this instance holds by a lock, and finds
 * the files that ended instances left. recover() comes before the first save(), since it chooses
 * the path, and with no path the worker writes nothing. save() only fills a one-place slot and
 * wakes the worker, which encodes and writes with the mutex released. Other instances' files are
 * read, moved or removed only under their own lock, and a claimed file's lock is kept until it is
 * dropped or released. A closing hash lets decode() refuse a damaged file.
 */
#include "RecoveryStore.h"

#include "Error.h"
#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const QByteArray kHeader = QByteArrayLiteral("Tarvenix recuperaci\xC3\xB3n ");
constexpr int kVersion = 1;
const QString kSuffix = QStringLiteral(".recuperacion");

void appendPart(QByteArray &out, const char *name, const QByteArray &bytes)
{
    // The length comes before the bytes, so a part may hold line breaks or text that looks like
    // another part: "a\nb" as editor is written "editor 3\na\nb\n".
    out += name;
    out += ' ';
    out += QByteArray::number(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
}

// Reads "name length\n<bytes>\n" at pos.
std::optional<QByteArray> readPart(const QByteArray &in, qsizetype &pos, const QByteArray &name)
{
    const qsizetype eol = in.indexOf('\n', pos);
    if (eol < 0)
        return std::nullopt;
    const QList<QByteArray> words = in.mid(pos, eol - pos).split(' ');
    bool ok = false;
    const qsizetype length = words.size() == 2 && words[0] == name ? words[1].toLongLong(&ok) : -1;
    // For "editor 3\nabc\n" read from 0, eol is 8, in[12] must be the closing break and pos
    // becomes 13. On failure pos stays where it was.
    if (!ok || length < 0 || eol + 1 + length + 1 > in.size() || in[eol + 1 + length] != '\n')
        return std::nullopt;
    pos = eol + 1 + length + 1;
    return in.mid(eol + 1, length);
}

} // namespace

RecoveryStore::RecoveryStore(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder)
{
    // At the end the copy still waiting is written first, as when this store goes.
    m_writer.start(
        QStringLiteral("la copia del editor"), [this](const BackgroundTask::Context &task) { writeLoop(task); },
        [this] {
            {
                // Set under the mutex: otherwise the worker could find nothing to do, miss the
                // notification and then sleep for good.
                const std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
        });
}

RecoveryStore::~RecoveryStore()
{
    flush();
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // The worker uses this object's members, so it must have returned before they are destroyed.
    // It returns only because m_stop was set first.
    m_writer.wait();
}

namespace {

// The caret, then the view: "line index firstLine xOffset".
QByteArray lugar(int line, int index, int firstLine, int xOffset)
{
    return QByteArray::number(line) + ' ' + QByteArray::number(index) + ' ' + QByteArray::number(firstLine) + ' '
           + QByteArray::number(xOffset);
}

} // namespace

QByteArray RecoveryStore::encode(const Texts &texts)
{
    QByteArray out = kHeader + QByteArray::number(kVersion) + '\n';
    appendPart(out, "editor", texts.editor);
    appendPart(out, "cursor", lugar(texts.line, texts.index, texts.firstLine, texts.xOffset));
    appendPart(out, "ultima", texts.last);
    appendPart(out, "reemplazado", texts.replaced);
    for (const Texts::Sheet &sheet : texts.sheets) {
        appendPart(out, "hoja", sheet.name);
        appendPart(out, "hoja-texto", sheet.text);
        appendPart(out, "hoja-cursor", lugar(sheet.line, sheet.index, sheet.firstLine, sheet.xOffset));
    }
    // The hash is taken before this line is added, so it covers the header and all the parts but
    // not itself.
    out += "sha256 " + QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex() + '\n';
    return out;
}

std::optional<RecoveryStore::Texts> RecoveryStore::decode(const QByteArray &bytes, bool *newer)
{
    if (newer)
        *newer = false;
    const qsizetype headerEnd = bytes.indexOf('\n');
    if (!bytes.startsWith(kHeader) || headerEnd < 0)
        return std::nullopt;
    bool ok = false;
    const int version = bytes.mid(kHeader.size(), headerEnd - kHeader.size()).toInt(&ok);
    // Only a readable, higher version number sets *newer; a number that does not parse counts as
    // damage.
    if (!ok || version != kVersion) {
        if (newer)
            *newer = ok && version > kVersion;
        return std::nullopt;
    }
    // Searched from the end, because the texts themselves may contain "sha256 ".
    const qsizetype hashAt = bytes.lastIndexOf("sha256 ");
    if (hashAt < 0 || bytes.mid(hashAt + 7).trimmed()
                          != QCryptographicHash::hash(bytes.left(hashAt), QCryptographicHash::Sha256).toHex())
        return std::nullopt;
    qsizetype pos = headerEnd + 1;
    // Read in the order encode() writes them. A failed read does not stop the ones after it, so a
    // single test of all four follows.
    const auto editor = readPart(bytes, pos, "editor");
    const auto cursor = readPart(bytes, pos, "cursor");
    const auto last = readPart(bytes, pos, "ultima");
    const auto replaced = readPart(bytes, pos, "reemplazado");
    if (!editor || !cursor || !last || !replaced)
        return std::nullopt;
    Texts texts;
    // A copy written before there were sheets ends here.
    while (pos < hashAt) {
        const auto name = readPart(bytes, pos, "hoja");
        // Each part is read only if the one before it was there, so testing the last one covers
        // the three.
        const auto text = name ? readPart(bytes, pos, "hoja-texto") : std::nullopt;
        const auto at = text ? readPart(bytes, pos, "hoja-cursor") : std::nullopt;
        if (!at)
            return std::nullopt;
        const QList<QByteArray> lineIndex = at->split(' ');
        texts.sheets.append({*name, *text, lineIndex.value(0).toInt(), lineIndex.value(1).toInt(),
                             lineIndex.value(2, "-1").toInt(), lineIndex.value(3).toInt()});
    }
    // The parts must end exactly where the hash line starts.
    if (pos != hashAt)
        return std::nullopt;
    texts.editor = *editor;
    texts.last = *last;
    texts.replaced = *replaced;
    const QList<QByteArray> at = cursor->split(' ');
    texts.line = at.value(0).toInt();
    texts.index = at.value(1).toInt();
    // Copies written before the view was kept have the caret alone.
    texts.firstLine = at.value(2, "-1").toInt();
    texts.xOffset = at.value(3).toInt();
    return texts;
}

std::optional<RecoveryStore::Texts> RecoveryStore::recover(QString *problem)
{
    QDir dir(m_folder);
    // The rights are set only on a folder created here; one that already exists keeps its own.
    if (!dir.exists() && dir.mkpath(QStringLiteral(".")))
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList problems;
    std::optional<Texts> found;
    // Newest first: the last instance to end has the text the user saw last.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time);
    for (const QFileInfo &file : files) {
        auto lock = std::make_unique<QLockFile>(file.absoluteFilePath() + QStringLiteral(".lock"));
        // Zero turns off expiry by age, so a lock goes stale only when its process is gone. With
        // the default of 30 seconds, a long-running instance could lose its file to another.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue; // a running instance holds it
        QFile in(file.absoluteFilePath());
        bool newer = false;
        std::optional<Texts> texts;
        if (in.open(QIODevice::ReadOnly))
            texts = decode(in.readAll(), &newer);
        // Closed before the rename below, which some systems refuse while a file is open.
        in.close();
        if (!texts) {
            // Kept aside, never lost: another version may read it.
            const QString aside = file.absoluteFilePath() + QStringLiteral(".apartado-")
                                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // The new name no longer ends in kSuffix, so neither a later start nor orphans() lists
            // the file again.
            QFile::rename(file.absoluteFilePath(), aside);
            problems << (newer ? QStringLiteral("El texto guardado por una versión más reciente del programa no se "
                                                "ha recuperado; queda en %1.")
                               : QStringLiteral("El texto guardado del editor estaba dañado y no se ha recuperado; "
                                                "queda en %1."))
                            .arg(QDir::toNativeSeparators(aside));
            lock->unlock();
            continue;
        }
        // The lock moves into m_lock and is held as long as this store lives. Older files stay
        // where they are, for orphans() to list.
        m_path = file.absoluteFilePath();
        m_lock = std::move(lock);
        found = texts;
        break;
    }
    if (m_path.isEmpty()) {
        // A random name keeps two instances that start together apart. The file itself appears
        // with the first write.
        m_path = dir.absoluteFilePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix);
        m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
        m_lock->tryLock(0);
    }
    if (problem)
        *problem = problems.join(u'\n');
    return found;
}

namespace {

// An orphan's text, read under its lock; nullopt for a file that cannot be read back
// (left for recover() to set aside) and for one that holds nothing the user wrote.
std::optional<RecoveryStore::Orphan> readOrphan(const QFileInfo &file)
{
    QFile in(file.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<RecoveryStore::Texts> texts = RecoveryStore::decode(in.readAll());
    if (!texts)
        return std::nullopt;
    RecoveryStore::Orphan orphan{file.absoluteFilePath(), file.lastModified(), texts->editor};
    // Empty parts add nothing, not even a gap: editor "a", nothing replaced and a sheet "b" give
    // "a\n\nb".
    const auto add = [&orphan](const QByteArray &more) {
        if (!more.isEmpty())
            orphan.text += (orphan.text.isEmpty() ? "" : "\n\n") + more;
    };
    add(texts->replaced);
    for (const RecoveryStore::Texts::Sheet &sheet : texts->sheets)
        add(sheet.text);
    // With no text at all the orphan still comes back, its text empty; that is how orphans() tells
    // a file to remove from one it could not read, which it leaves alone.
    return orphan;
}

} // namespace

QList<RecoveryStore::Orphan> RecoveryStore::orphans() const
{
    QList<Orphan> found;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time);
    for (const QFileInfo &file : files) {
        if (file.absoluteFilePath() == m_path || m_claimed.count(file.absoluteFilePath()))
            continue;
        // Held for this pass of the loop only. Another instance may take the file once the list is
        // returned, which is why claim() locks and reads it again.
        QLockFile lock(file.absoluteFilePath() + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        const std::optional<Orphan> orphan = readOrphan(file);
        if (orphan && orphan->text.isEmpty())
            QFile::remove(file.absoluteFilePath());
        else if (orphan)
            found << *orphan;
    }
    return found;
}

std::optional<RecoveryStore::Orphan> RecoveryStore::claim(const QString &path)
{
    if (path == m_path)
        return std::nullopt;
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    // A path already claimed is not locked again, since the lock in m_claimed still holds it; a
    // second claim() just reads the file anew.
    if (!m_claimed.count(path) && !lock->tryLock(0))
        return std::nullopt;
    const std::optional<Orphan> orphan = readOrphan(QFileInfo(path));
    if (!orphan)
        return std::nullopt; // the lock goes with it
    if (!m_claimed.count(path))
        m_claimed[path] = std::move(lock);
    return orphan;
}

void RecoveryStore::drop(const QString &path)
{
    const auto held = m_claimed.find(path);
    if (held == m_claimed.end())
        return;
    // Removed while the lock is still held; the other way round, an instance starting in between
    // could take the file over.
    QFile::remove(path);
    m_claimed.erase(held);
}

void RecoveryStore::release(const QString &path)
{
    // Destroying the QLockFile unlocks it. The copy stays on disk, free for a later start or
    // another claim(); a path that was not claimed changes nothing.
    m_claimed.erase(path);
}

void RecoveryStore::save(Texts texts)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(texts);
    }
    m_changed.notify_all();
}

void RecoveryStore::flush()
{
    std::unique_lock lock(m_mutex);
    // Waits for both the slot and the write in progress. A failed write ends the wait too, so
    // behind() tells afterwards whether the file is up to date. m_stop ends it because the worker
    // may already have gone.
    m_changed.wait(lock, [this] { return (!m_pending && !m_writing) || m_stop; });
}

bool RecoveryStore::behind() const
{
    const std::lock_guard lock(m_mutex);
    return m_behind;
}

void RecoveryStore::writeLoop(const BackgroundTask::Context &task)
{
    QString lastFailure;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stop; });
        // m_pending is tested, not m_stop, so texts still waiting at the stop are written before
        // the loop ends.
        if (!m_pending)
            return;
        // Emptying the slot lets a save() made during the write fill it again, for the next pass.
        const Texts texts = *std::exchange(m_pending, std::nullopt);
        const QString path = m_path;
        // Set before the mutex is released, so flush() cannot see an empty slot and take the texts
        // in hand for written.
        m_writing = true;
        lock.unlock();
        QString failure;
        try {
            if (!path.isEmpty())
                SafeFile::save(path, encode(texts), SafeFile::Access::Private);
        } catch (const Error &e) {
            failure = e.message();
        }
        // Said once, not at every save that fails the same way.
        if (!failure.isEmpty() && failure != lastFailure)
            task.reply([this, failure] { emit writeFailed(failure); });
        // Failures A, A, B and then a success report A, B and one recovery; a success after a
        // success reports nothing.
        if (failure.isEmpty() && !lastFailure.isEmpty())
            task.reply([this] { emit writeRecovered(); });
        lastFailure = failure;
        lock.lock();
        // Changed in the same locked step as m_writing, so whoever flush() wakes finds the result
        // of the write it waited for.
        m_behind = !failure.isEmpty();
        m_writing = false;
        m_changed.notify_all();
    }
}
