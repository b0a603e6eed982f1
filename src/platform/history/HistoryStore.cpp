/*
 * Keeps a history of SQL statements in an SQLite file and searches it, with the file work done on
 * the store's own thread. Callers queue entries and jobs under m_lock; work() takes them off,
 * writes the entries in one transaction and then runs one job. Search results and problems go back
 * as signals posted through m_channel. Passwords are masked just before an entry is inserted, by
 * the functions at the end. A corrupt file is set aside and replaced by a new one, while other
 * failures are reported and the thread goes on.
 */
#include "HistoryStore.h"

#include "platform/Async.h"
#include "platform/BackgroundOwner.h"
#include "platform/Registro.h"
#include "platform/db/SqlTokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Written to user_version at each successful open. Nothing here reads it back: openFile() tells an
// older table by its missing column.
constexpr int kSchemaVersion = 2;
// Prune after this many entries: counting a large table on every insert would cost more
// than the insert.
constexpr qint64 kPruneEvery = 256;

// entrada_texto keeps only the index and reads the text from entrada through id, so the triggers
// must keep the two in step. FTS5's 'delete' command needs the text exactly as it was indexed,
// hence old.texto. There is no update trigger: code that changed texto would need one. The '_'
// token character keeps a name such as id_cliente as one word. Each statement has IF NOT EXISTS,
// so the script can run at every open.
const char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS entrada (
  id INTEGER PRIMARY KEY,
  cuando INTEGER NOT NULL,
  conexion TEXT NOT NULL,
  duracion_ms INTEGER NOT NULL,
  filas INTEGER NOT NULL,
  correcta INTEGER NOT NULL,
  error TEXT NOT NULL,
  texto TEXT NOT NULL,
  hoja TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS entrada_conexion ON entrada (conexion, id);
CREATE VIRTUAL TABLE IF NOT EXISTS entrada_texto USING fts5 (
  texto, content = 'entrada', content_rowid = 'id',
  tokenize = "unicode61 remove_diacritics 2 tokenchars '_'");
CREATE TRIGGER IF NOT EXISTS entrada_alta AFTER INSERT ON entrada BEGIN
  INSERT INTO entrada_texto (rowid, texto) VALUES (new.id, new.texto);
END;
CREATE TRIGGER IF NOT EXISTS entrada_baja AFTER DELETE ON entrada BEGIN
  INSERT INTO entrada_texto (entrada_texto, rowid, texto) VALUES ('delete', old.id, old.texto);
END;
)";

// A prepared statement that finalizes itself.
class Statement
{
public:
    // When the statement does not compile, m_stmt stays null and code() tells why. Finalizing a
    // null statement does nothing, so the destructor needs no test.
    Statement(sqlite3 *db, const char *sql) { m_code = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int code() const { return m_code; }
    sqlite3_stmt *get() const { return m_stmt; }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, const QString &v)
    {
        // utf8 dies when bind() returns, so SQLITE_TRANSIENT makes SQLite take its own copy.
        // constData() is not null even for a null QString, so '' is stored and the NOT NULL
        // columns accept it.
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }
    void reset()
    {
        // A reset alone keeps the old bindings; clearing them leaves no value of one entry for the
        // next.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    qint64 integer(int c) const { return sqlite3_column_int64(m_stmt, c); }
    QString text(int c) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c)),
                                 sqlite3_column_bytes(m_stmt, c));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_code = SQLITE_OK;
};

bool isCorrupt(int code)
{
    // SQLite puts the primary code in the low byte of an extended one: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString reason(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("otro programa lo tiene bloqueado");
    case SQLITE_FULL:
        return QStringLiteral("el disco está lleno");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("no se puede escribir en el fichero");
    default:
        return QString::fromUtf8(sqlite3_errstr(code));
    }
}

// The FTS5 query for what the user typed: each word as a prefix, all of them.
QString matchQuery(const QString &words)
{
    // \w takes in accented letters and '_', close to what the index's tokenizer keeps together. No
    // quote can be left inside a word, so the quoting below needs no escapes.
    static const QRegularExpression separators(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList terms;
    // "select id_cliente" becomes "select"* "id_cliente"*, and FTS5 reads terms side by side as
    // AND. The quotes make a typed OR or NOT a plain word instead of an operator. Input with
    // nothing but punctuation gives an empty string, which find() takes as no filter on words.
    for (const QString &word : words.split(separators, Qt::SkipEmptyParts))
        terms << u'"' + word + QStringLiteral("\"*");
    return terms.join(u' ');
}

} // namespace

// The thread starts in the body, once every member it uses exists. The file is opened there too,
// so building the store does not wait for the disk. The function enrolled asks for the stop and
// does not wait; ended() is called after work() has emptied the queues and closed the file.
HistoryStore::HistoryStore(QString path, HistoryLimits limits, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_limits(limits), m_channel(std::make_shared<ReplyChannel>(this))
{
    // At the end the entries still waiting are written first, as when this store goes.
    auto enrolment = BackgroundOwner::enroll(QStringLiteral("el historial"), [this] {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
    });
    m_thread = std::thread([this, enrolment = std::move(enrolment)] {
        work();
        enrolment->ended();
    });
}

HistoryStore::~HistoryStore()
{
    // The channel is closed before the wait because jobs still in the queue go on posting their
    // results until the thread ends.
    m_channel->close();
    {
        // m_stop changes under the lock so that the thread cannot test it, miss the change and
        // then sleep through the notification.
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread uses the members up to its last step, so they can go only after the join.
    m_thread.join();
}

// The entry is queued as it came, passwords included; writeEntries() masks it on the store's
// thread, so the caller does not pay for the parsing.
void HistoryStore::record(HistoryEntry entry)
{
    {
        const std::lock_guard lock(m_lock);
        m_pending.push_back(std::move(entry));
    }
    m_wake.notify_one();
}

quint64 HistoryStore::search(const QString &words, const QString &connection, int limit)
{
    // Counted outside the lock, so searches must be asked from one thread. The first number is 1.
    const quint64 request = ++m_lastRequest;
    {
        const std::lock_guard lock(m_lock);
        // The lambda holds copies of the arguments, as it runs after search() has returned.
        // Without an open file find() gives an empty list, so the request still posts an answer.
        m_jobs.push_back([this, request, words, connection, limit] {
            QVector<HistoryEntry> entries = find(words, connection, limit);
            m_channel->post([this, request, entries = std::move(entries)] { emit found(request, entries); });
        });
    }
    m_wake.notify_one();
    return request;
}

void HistoryStore::remove(qint64 id)
{
    {
        const std::lock_guard lock(m_lock);
        // Queued behind the searches asked before it, which can therefore still return the entry.
        m_jobs.push_back([this, id] { erase(id); });
    }
    m_wake.notify_one();
}

// Empty queues are not enough: work() takes things out before it does them, and m_busy covers that
// time. Calling this from a job would wait for ever, since m_busy stays set until the job returns.
void HistoryStore::flush()
{
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [this] { return !m_busy && m_jobs.empty() && m_pending.empty(); });
}

void HistoryStore::work()
{
    // A failure here does not end the thread: m_db stays null and the open is tried again when
    // entries arrive.
    openFile();
    std::unique_lock lock(m_lock);
    for (;;) {
        // m_stop only wakes the thread. It leaves the loop when both queues are empty, so whatever
        // was queued before the stop is still done.
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty() || !m_pending.empty(); });
        if (m_jobs.empty() && m_pending.empty())
            break;
        // Entries first, in one transaction, so a search sees what was recorded before it.
        std::vector<HistoryEntry> entries;
        // The swap takes the whole batch at once and leaves m_pending empty for new entries.
        entries.swap(m_pending);
        std::function<void()> job;
        // One job a round: entries recorded while it runs are written before the next one, which
        // may be a search that should see them.
        if (!m_jobs.empty()) {
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Set before the lock is released, so flush() cannot find empty queues and an idle thread
        // while this batch is being written. The lock is then let go so that record() does not
        // wait for the disk.
        m_busy = true;
        lock.unlock();
        // A file deleted or replaced while open would take the entries with it.
        if (m_db && !entries.empty() && fileGone()) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            say(QStringLiteral("El historial se borró o se sustituyó mientras se usaba: se empezó otro"));
            // say() has just set it; cleared, a problem with the new file is reported too.
            m_said = false;
        }
        // A file another program held at the start may be free by now.
        if (!m_db && !entries.empty())
            openFile();
        if (!entries.empty())
            writeEntries(entries);
        if (job)
            job();
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    // Closed by the thread that opened it, as a connection opened with SQLITE_OPEN_NOMUTEX must
    // not be used by two threads at once.
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Returns true with m_db open, or false with m_db null. The second attempt happens only when the
// first found a corrupt file and set it aside.
bool HistoryStore::openFile()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        // SQLite usually gives a handle even when the open fails, so the failing paths below close
        // it as well. NOMUTEX fits because only the store's thread uses the connection.
        int code = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (code == SQLITE_OK) {
            // Waits up to 2 seconds for a lock another program holds before SQLITE_BUSY is
            // returned.
            sqlite3_busy_timeout(m_db, 2000);
            // Before WAL is turned on, since SQLite gives the -wal and -shm files the permissions
            // of the database file.
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
            // The open does not read the file, so one that is no database shows up here as
            // SQLITE_NOTADB. In WAL mode, synchronous NORMAL may lose the last commits in a power
            // cut but does not damage the file.
            code = sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
                                nullptr);
        }
        // Each step from here runs only when the ones before it gave SQLITE_OK, so code keeps the
        // first failure. The query on hoja is compiled and not run: a missing column already fails
        // there.
        if (code == SQLITE_OK)
            code = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
        // A file from before the sheets gets their column; its entries name none.
        if (code == SQLITE_OK && Statement(m_db, "SELECT hoja FROM entrada LIMIT 0").code() != SQLITE_OK)
            code = sqlite3_exec(m_db, "ALTER TABLE entrada ADD COLUMN hoja TEXT NOT NULL DEFAULT ''", nullptr, nullptr,
                                nullptr);
        // Damage in the middle of the file shows only when a page is read: looked for
        // once now, before anything new goes into a damaged file.
        if (code == SQLITE_OK && !intact())
            code = SQLITE_CORRUPT;
        if (code == SQLITE_OK) {
            // The identity fileGone() compares with. It is taken anew at each open, because a new
            // file has another inode.
            struct stat info {};
            if (::stat(QFile::encodeName(m_path).constData(), &info) == 0) {
                m_device = quint64(info.st_dev);
                m_inode = quint64(info.st_ino);
            }
            sqlite3_exec(m_db, QByteArray("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData(),
                         nullptr, nullptr, nullptr);
            return true;
        }
        // Other errors, such as a lock or a full disk, leave the file where it is. A second
        // corrupt result ends the attempts, so setAside() cannot repeat without end.
        if (!isCorrupt(code) || attempt > 0) {
            say(QStringLiteral("El historial no se guarda: %1").arg(reason(code)));
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return false;
        }
        setAside();
    }
    return false;
}

// With the argument 1 the check stops at the first problem. A sound file gives one row that says
// "ok"; a damaged one gives a description of the problem instead.
bool HistoryStore::intact()
{
    Statement check(m_db, "PRAGMA quick_check(1)");
    const int code = check.step();
    return code == SQLITE_ROW && check.text(0) == QLatin1String("ok");
}

bool HistoryStore::fileGone() const
{
    struct stat info {};
    // An open file that is deleted stays usable on a POSIX system: writes would succeed and vanish
    // at the close. So the path is looked up again, and no file there counts as gone.
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return true;
    return quint64(info.st_dev) != m_device || quint64(info.st_ino) != m_inode;
}

// Leaves m_db null; the callers open the new file themselves.
void HistoryStore::setAside()
{
    // Closing would copy the log into the damaged file and delete it.
    if (m_db)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // close_v2 accepts a connection whose statements are not finalized yet. writeEntries(), find()
    // and erase() get here through failed() with their Statement still alive, and SQLite frees the
    // connection when the last one goes.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    const QString aside = m_path + QStringLiteral(".dañado-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::rename(m_path, aside);
    // The log may hold committed entries the file does not: it goes with the file.
    QFile::rename(m_path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    // The -shm file is only an index of the log that SQLite rebuilds, so nothing in it is worth
    // keeping.
    QFile::remove(m_path + QStringLiteral("-shm"));
    say(QStringLiteral("El historial estaba dañado: se apartó como %1 y se empezó otro").arg(QFileInfo(aside).fileName()));
    m_said = false; // a later problem with the new file is news again
}

void HistoryStore::writeEntries(std::vector<HistoryEntry> &entries)
{
    if (!m_db)
        return;
    // IMMEDIATE takes the write lock now, so a busy file is reported before any entry is inserted
    // and not halfway through.
    int code = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return failed(code, QStringLiteral("guardar"));
    Statement insert(m_db, "INSERT INTO entrada (cuando, conexion, duracion_ms, filas, correcta, error, texto, hoja) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // code carries the first failure through the loop to the COMMIT, which runs only if it is
    // still SQLITE_OK.
    code = insert.code();
    for (const HistoryEntry &e : entries) {
        if (code != SQLITE_OK)
            break;
        insert.bind(1, e.when.toMSecsSinceEpoch());
        insert.bind(2, e.connection);
        insert.bind(3, e.durationMs);
        insert.bind(4, e.rows);
        insert.bind(5, e.ok ? 1 : 0);
        // Both calls get the original text: the passwords to look for in the error can be found
        // only in the statement before it is masked.
        insert.bind(6, maskSecretsIn(e.error, e.text));
        insert.bind(7, maskSecrets(e.text));
        insert.bind(8, e.sheet);
        code = insert.step();
        // A finished INSERT returns SQLITE_DONE; it is turned into SQLITE_OK so that one test
        // serves the loop and the COMMIT.
        code = code == SQLITE_DONE ? SQLITE_OK : code;
        insert.reset();
    }
    if (code == SQLITE_OK)
        code = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        // Before failed(), which may close this connection. If SQLite has already rolled back,
        // this fails and its result is ignored.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed(code, QStringLiteral("guardar"));
    }
    // Whole batches are added: 255 and a batch of 3 make 258, which reaches 256 and starts the
    // count again at 0. Pruning comes after the COMMIT because VACUUM cannot run inside a
    // transaction.
    m_sincePrune += qint64(entries.size());
    if (m_sincePrune >= kPruneEvery) {
        m_sincePrune = 0;
        prune();
    }
}

void HistoryStore::prune()
{
    // Ids only grow, so the newest maxEntries ids are a range: no count of a large table.
    Statement byCount(m_db, "DELETE FROM entrada WHERE id <= (SELECT max(id) FROM entrada) - ?");
    // With a limit of 100000 and a newest id of 100300, ids up to 300 go and 301 to 100300 stay.
    // Gaps left by removed entries count as entries. In an empty table max(id) is NULL and nothing
    // is deleted.
    byCount.bind(1, m_limits.maxEntries);
    byCount.step();
    // The oldest tenth goes while the file holds more than its limit.
    for (int round = 0; round < 10; ++round) {
        // Free pages are left out: a DELETE does not shrink the file, so with them the size would
        // never fall and each round would delete more.
        Statement size(m_db, "SELECT (page_count - freelist_count) * page_size FROM pragma_page_count, "
                             "pragma_freelist_count, pragma_page_size");
        if (size.step() != SQLITE_ROW || size.integer(0) <= m_limits.maxBytes)
            break;
        // With ids from 1 to 1001 the bound is 1 + 1000 / 10 = 101. The oldest row is inside the
        // bound even when it is the only one, so each round makes progress. Ten rounds limit the
        // work of one prune; the next goes on from there.
        Statement oldest(m_db, "DELETE FROM entrada WHERE id <= (SELECT min(id) + (max(id) - min(id)) / 10 FROM entrada)");
        if (oldest.step() != SQLITE_DONE)
            break;
    }
    // What was deleted gives its room back once it is a good part of the file.
    Statement free(m_db, "SELECT freelist_count * 4 > page_count FROM pragma_page_count, pragma_freelist_count");
    // More than a quarter must be free: of 1000 pages, 251 give 1004 > 1000 and 250 do not. VACUUM
    // rewrites the whole file, so it is not done for less.
    if (free.step() == SQLITE_ROW && free.integer(0) != 0) {
        // A statement stopped on a row is still active, and VACUUM refuses to run beside one.
        free.reset();
        sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
    }
}

QVector<HistoryEntry> HistoryStore::find(const QString &words, const QString &connection, int limit)
{
    QVector<HistoryEntry> entries;
    if (!m_db)
        return entries;
    const QString match = matchQuery(words);
    // ?1 appears twice and is bound once. ?3 exists only in the version with MATCH, which is why
    // its bind has the same condition. f.rowid is e.id, so both versions give the newest first.
    QByteArray sql = "SELECT e.id, e.cuando, e.conexion, e.duracion_ms, e.filas, e.correcta, e.error, e.texto, e.hoja FROM ";
    if (match.isEmpty())
        sql += "entrada e WHERE (?1 = '' OR e.conexion = ?1) ORDER BY e.id DESC LIMIT ?2";
    else
        sql += "entrada_texto f JOIN entrada e ON e.id = f.rowid WHERE entrada_texto MATCH ?3 "
               "AND (?1 = '' OR e.conexion = ?1) ORDER BY f.rowid DESC LIMIT ?2";
    Statement query(m_db, sql.constData());
    if (query.code() != SQLITE_OK) {
        failed(query.code(), QStringLiteral("buscar"));
        return entries;
    }
    query.bind(1, connection);
    query.bind(2, limit);
    if (!match.isEmpty())
        query.bind(3, match);
    int code;
    while ((code = query.step()) == SQLITE_ROW) {
        HistoryEntry e;
        e.id = query.integer(0);
        e.when = QDateTime::fromMSecsSinceEpoch(query.integer(1));
        e.connection = query.text(2);
        e.durationMs = query.integer(3);
        e.rows = query.integer(4);
        e.ok = query.integer(5) != 0;
        e.error = query.text(6);
        e.text = query.text(7);
        e.sheet = query.text(8);
        entries.append(std::move(e));
    }
    // The loop also ends on an error. The rows read until then are returned all the same, and
    // query is not used after failed(), which may have closed its connection.
    if (code != SQLITE_DONE)
        failed(code, QStringLiteral("buscar"));
    return entries;
}

void HistoryStore::erase(qint64 id)
{
    if (!m_db)
        return;
    Statement del(m_db, "DELETE FROM entrada WHERE id = ?");
    del.bind(1, id);
    // An id that does not exist also ends in SQLITE_DONE. The delete trigger takes the text out of
    // the index.
    if (const int code = del.step(); code != SQLITE_DONE)
        failed(code, QStringLiteral("borrar"));
}

void HistoryStore::failed(int code, const QString &doing)
{
    // After this m_db may be another connection or null, so callers return at once and do not go
    // on with their statement.
    if (isCorrupt(code)) {
        setAside();
        openFile();
        return;
    }
    say(QStringLiteral("El historial no se pudo %1: %2").arg(doing, reason(code)));
}

void HistoryStore::say(const QString &why)
{
    // Every problem goes to the log, but the signal is posted once until m_said is cleared. The
    // thread does not emit it directly: the channel carries it.
    qCWarning(lcHistorial).noquote() << why;
    if (m_said)
        return;
    m_said = true;
    m_channel->post([this, why] { emit problem(why); });
}

namespace {

// The mask has a fixed length, so it does not tell how long the password was.
const QString kMask = QStringLiteral("********");

// The tokens of a statement that give a password, by a reading that skips comments
// and never takes what a quoted text holds for a word.
QVector<SqlToken> secretsOf(const QString &sql)
{
    QVector<SqlToken> t;
    for (const SqlToken &token : sqlTokens(sql, SqlDialect::MySql)) {
        if (token.kind != SqlToken::Comment && token.kind != SqlToken::LineComment)
            t.append(token);
    }
    // An index past the end is simply no match, so the rules below can look up to four tokens
    // ahead without testing the size.
    const auto word = [&t](qsizetype i, QLatin1StringView w) {
        return i < t.size() && t[i].kind == SqlToken::Word && t[i].value.compare(w, Qt::CaseInsensitive) == 0;
    };
    const auto punct = [&t](qsizetype i, char c) {
        return i < t.size() && t[i].kind == SqlToken::Punct && t[i].value == QLatin1Char(c);
    };
    QVector<SqlToken> found;
    // bare: an unquoted word is a password there too (Oracle's IDENTIFIED BY tiger).
    const auto secretAt = [&](qsizetype i, bool bare) {
        if (i < t.size() && (t[i].kind == SqlToken::Text || t[i].kind == SqlToken::Quoted
                             || (bare && t[i].kind == SqlToken::Word)))
            found.append(t[i]);
    };
    // These last from the words that set them to the next ';', because what they explain can come
    // many tokens later.
    bool alterUser = false;
    bool setPassword = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (punct(i, ';')) {
            alterUser = setPassword = false;
        } else if (word(i, QLatin1StringView("ALTER")) && word(i + 1, QLatin1StringView("USER"))) {
            alterUser = true;
        } else if (word(i, QLatin1StringView("SET")) && word(i + 1, QLatin1StringView("PASSWORD"))) {
            // In SET PASSWORD FOR u = 'x' the word after PASSWORD is FOR, so the general PASSWORD
            // rule finds nothing. The flag lets the '=' further on lead to 'x'.
            setPassword = true;
        } else if (setPassword && punct(i, '=')) {
            secretAt(i + 1, false);
            setPassword = false;
        } else if (word(i, QLatin1StringView("IDENTIFIED")) && word(i + 1, QLatin1StringView("BY"))) {
            // In IDENTIFIED BY PASSWORD 'h' the secret is one token further, so j goes from i + 2
            // to i + 3.
            qsizetype j = i + 2;
            if (word(j, QLatin1StringView("PASSWORD")) && !punct(j + 1, '('))
                ++j;
            secretAt(j, true);
        } else if (word(i, QLatin1StringView("IDENTIFIED"))
                   && (word(i + 1, QLatin1StringView("WITH")) || word(i + 1, QLatin1StringView("VIA")))
                   && (word(i + 3, QLatin1StringView("AS")) || word(i + 3, QLatin1StringView("USING"))
                       || word(i + 3, QLatin1StringView("BY")))) {
            // IDENTIFIED WITH plugin AS 'h': the plugin is at i + 2, AS at i + 3 and the secret at
            // i + 4. A bare word is not taken here.
            secretAt(i + 4, false);
        } else if (alterUser && word(i, QLatin1StringView("REPLACE"))) {
            // Oracle's ALTER USER u IDENTIFIED BY new REPLACE old. Elsewhere REPLACE is a function
            // or a statement of its own, hence the flag.
            secretAt(i + 1, true);
        } else if (word(i, QLatin1StringView("PASSWORD")) || word(i, QLatin1StringView("OLD_PASSWORD"))
                   || word(i, QLatin1StringView("MASTER_PASSWORD")) || word(i, QLatin1StringView("SOURCE_PASSWORD"))) {
            // PASSWORD('x'), MASTER_PASSWORD = 'x', OPTIONS (PASSWORD 'x')
            secretAt(punct(i + 1, '=') || punct(i + 1, '(') ? i + 2 : i + 1, false);
        }
    }
    // In order, each once: SET PASSWORD = 'x' is found by two rules.
    std::sort(found.begin(), found.end(), [](const SqlToken &a, const SqlToken &b) { return a.start < b.start; });
    // std::unique drops only neighbours, so it needs the sort. maskSecrets() relies on both: a
    // token replaced twice would use an end that is no longer right.
    found.erase(std::unique(found.begin(), found.end(), [](const SqlToken &a, const SqlToken &b) { return a.start == b.start; }),
                found.end());
    return found;
}

} // namespace

QString HistoryStore::maskSecrets(const QString &sql)
{
    QString text = sql;
    const QVector<SqlToken> secrets = secretsOf(sql);
    // From the end, so the offsets before a replacement stay right.
    for (auto it = secrets.crbegin(); it != secrets.crend(); ++it) {
        // The quotes stay and only their content is masked: BY 'tiger' becomes BY '********' and
        // BY tiger becomes BY ********. The quote is read from sql, which the offsets belong to.
        const bool quoted = it->kind != SqlToken::Word;
        const QString masked = quoted ? sql[it->start] + kMask + sql[it->start] : kMask;
        text.replace(it->start, it->end - it->start, masked);
    }
    return text;
}

QString HistoryStore::maskSecretsIn(const QString &message, const QString &sql)
{
    // The password as the statement wrote it and as the server read it; the longest
    // first, so that none is left half masked.
    QStringList secrets;
    for (const SqlToken &s : secretsOf(sql)) {
        const bool quoted = s.kind != SqlToken::Word;
        // 'a''b' takes 6 characters; without its two quotes, mid() gives the 4 of a''b, as
        // written. A text with no closing quote loses just the opening one.
        secrets << s.value << sql.mid(s.start + (quoted ? 1 : 0), s.end - s.start - (quoted && s.closed ? 2 : quoted ? 1 : 0));
    }
    // With "ab" before "abc", a message with abc would become ********c and show the end of the
    // longer one.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString text = message;
    for (const QString &secret : std::as_const(secrets)) {
        // Replacing an empty string would put the mask between all the characters of the message.
        if (!secret.isEmpty())
            text.replace(secret, kMask);
    }
    return text;
}
