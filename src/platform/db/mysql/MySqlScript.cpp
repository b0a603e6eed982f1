#include "MySqlScript.h"

#include "MySqlConnection.h"
#include "MySqlSession.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "platform/db/ScriptSplitter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <mysqld_error.h>

namespace {

constexpr qsizetype kPieceBytes = 4 * 1024 * 1024;

QString changedMessage()
{
    return QStringLiteral("El fichero de script cambió mientras se ejecutaba");
}

// The bytes of a script, a piece at a time: the file with ordinary reads, or the text
// given. A NUL byte ends the text; a UTF-8 byte-order mark at the start is dropped. A
// file that changes under the run ends it with an error, never the program.
class ScriptSource
{
public:
    ScriptSource(const QString &path, bool fromFile, const QByteArray &text)
        : m_path(path), m_fromFile(fromFile), m_text(text)
    {
        if (!fromFile)
            return;
        const QFileInfo info(path);
        m_size = info.size();
        m_modified = info.lastModified();
        rewind();
    }

    // Bytes in the script as it was when the run started.
    qint64 size() const { return m_fromFile ? m_size : m_text.size(); }

    void rewind()
    {
        m_read = 0;
        m_ended = false;
        if (!m_fromFile)
            return;
        m_file.close();
        m_file.setFileName(m_path);
        if (m_path.isEmpty() || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw FileError(QStringLiteral("Cannot open file %1").arg(m_path));
        checkUnchanged();
    }

    // Appends the next piece to buffer; false once the text has ended.
    bool read(QByteArray &buffer, qsizetype most)
    {
        if (m_ended)
            return false;
        const qsizetype before = buffer.size();
        const bool first = m_read == 0;
        if (!m_fromFile) {
            const qsizetype n = std::min<qsizetype>(most, m_text.size() - m_read);
            buffer.append(m_text.constData() + m_read, n);
            m_read += n;
            m_ended = m_read >= m_text.size();
        } else {
            buffer.resize(before + most);
            const qint64 got = m_file.read(buffer.data() + before, most);
            buffer.resize(before + std::max<qint64>(got, 0));
            m_read += std::max<qint64>(got, 0);
            // The file must end where it ended when the run started, unchanged.
            if (got < 0 || m_read > m_size || (got == 0 && m_read != m_size))
                throw FileError(changedMessage());
            if (m_read == m_size) {
                checkUnchanged();
                m_ended = true;
            }
        }
        if (first && QByteArrayView(buffer).sliced(before).startsWith("\xEF\xBB\xBF"))
            buffer.remove(before, 3);
        const QByteArrayView piece = QByteArrayView(buffer).sliced(before);
        if (const void *nul = std::memchr(piece.data(), 0, size_t(piece.size()))) {
            buffer.truncate(static_cast<const char *>(nul) - buffer.constData());
            m_ended = true;
        }
        return buffer.size() > before;
    }

    // Throws when the file is no longer what it was when the run started.
    void checkUnchanged() const
    {
        if (!m_fromFile)
            return;
        const QFileInfo info(m_path);
        if (!info.exists() || info.size() != m_size || info.lastModified() != m_modified)
            throw FileError(changedMessage());
    }

private:
    const QString m_path;
    const bool m_fromFile;
    const QByteArray m_text;
    QFile m_file;
    qint64 m_size = 0;
    QDateTime m_modified;
    qint64 m_read = 0;
    bool m_ended = false;
};

// The script's statements one after another, over a buffer that holds a piece of the
// script: a statement the buffer ends inside is read again once more has arrived.
class StatementStream
{
public:
    StatementStream(ScriptSource &source, ScriptSplitter::Encoding encoding) : m_source(source), m_encoding(encoding) {}

    bool next()
    {
        for (;;) {
            if (!m_reader)
                m_reader.emplace(QByteArrayView(m_buffer).sliced(m_start), m_encoding);
            const qsizetype resume = m_reader->position();
            const bool found = m_reader->next();
            const bool consumedAll = m_start + m_reader->position() >= m_buffer.size();
            if (m_ended || !consumedAll) {
                if (found)
                    countLinesTo(offset());
                return found;
            }
            // More may follow what the buffer ends with: read it again with the next piece.
            const qsizetype keep = m_start + resume;
            countLinesTo(m_base + keep);
            m_buffer.remove(0, keep);
            m_base += keep;
            m_start = 0;
            m_reader.reset();
            if (!m_source.read(m_buffer, std::max(kPieceBytes, m_buffer.size())))
                m_ended = true;
        }
    }

    const ScriptSplitter::Reader &reader() const { return *m_reader; }
    qint64 offset() const { return m_base + m_start + m_reader->offset(); }
    qint64 position() const { return m_reader ? m_base + m_start + m_reader->position() : m_base; }
    // The line, counted from 1, where the statement starts.
    qint64 line() const { return m_line; }

private:
    // Line breaks up to an offset, counted once: CR LF, LF and CR each end a line.
    void countLinesTo(qint64 to)
    {
        for (qint64 at = std::max(m_counted, m_base); at < to && at - m_base < m_buffer.size(); ++at) {
            const char c = m_buffer[at - m_base];
            if (c == '\n' && !m_afterCr)
                ++m_line;
            else if (c == '\r')
                ++m_line;
            m_afterCr = c == '\r';
        }
        m_counted = std::max(m_counted, to);
    }

    ScriptSource &m_source;
    const ScriptSplitter::Encoding m_encoding;
    QByteArray m_buffer;
    qint64 m_base = 0;     // where the buffer starts in the script
    qsizetype m_start = 0; // where the reader starts in the buffer
    std::optional<ScriptSplitter::Reader> m_reader;
    bool m_ended = false;
    qint64 m_counted = 0;
    qint64 m_line = 1;
    bool m_afterCr = false;
};

// Whether the script's bytes are UTF-8 throughout, read once by pieces.
bool isUtf8(ScriptSource &source)
{
    QByteArray pending;
    while (source.read(pending, kPieceBytes)) {
        qsizetype tail = 0;
        for (qsizetype back = 1; back <= std::min<qsizetype>(3, pending.size()); ++back) {
            const auto c = static_cast<unsigned char>(pending[pending.size() - back]);
            if ((c & 0xC0) == 0x80)
                continue;
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            tail = length > back ? back : 0;
            break;
        }
        if (!TextCodec::isUtf8(QByteArrayView(pending).chopped(tail)))
            return false;
        pending = pending.right(tail);
    }
    return pending.isEmpty();
}

// Statements that can share a request: one statement each, so that each gives one
// result and a failure points at its statement. CALL and EXECUTE can give several.
bool batchable(const ScriptSplitter::Reader &reader)
{
    if (reader.unclosedQuote())
        return false;
    if (reader.semicolons() > 1 || (reader.semicolons() == 1 && !reader.endsWithSemicolon()))
        return false;
    const QByteArrayView s = reader.statement();
    const auto startsWith = [&s](const char *word) {
        const qsizetype n = qsizetype(std::strlen(word));
        return s.size() >= n && QByteArrayView(s.first(n)).compare(QByteArrayView(word), Qt::CaseInsensitive) == 0
               && (s.size() == n || !std::isalnum(static_cast<unsigned char>(s[n])));
    };
    return !startsWith("CALL") && !startsWith("EXECUTE");
}

// The statements gathered for one request.
struct Batch
{
    QByteArray text;
    qint64 first = 0; // number of the first statement, counted from 0
    struct Item
    {
        qsizetype start;
        qsizetype length;
        qint64 line;
        qint64 offset;
    };
    std::vector<Item> items;
    bool needsSeparator = false;

    int size() const { return int(items.size()); }
    QByteArrayView statement(int i) const { return QByteArrayView(text).sliced(items[size_t(i)].start, items[size_t(i)].length); }
    void clear(qint64 next)
    {
        text.truncate(0);
        items.clear();
        first = next;
        needsSeparator = false;
    }
    void add(QByteArrayView s, bool endsWithSemicolon, qint64 line, qint64 offset)
    {
        if (needsSeparator)
            text.append(';');
        items.push_back({text.size(), s.size(), line, offset});
        text.append(s.data(), s.size());
        needsSeparator = !endsWithSemicolon;
    }
};

QString failureText(const QString &error, qint64 number, qint64 line, QByteArrayView statement)
{
    QString start = QString::fromUtf8(statement.first(std::min<qsizetype>(statement.size(), 800)));
    if (start.size() > 200)
        start.truncate(200);
    return error + QStringLiteral("\nSentencia %1, línea %2 del script: %3").arg(number).arg(line).arg(start);
}

} // namespace

MySqlScript::MySqlScript(MySqlConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    // A run that would not stop was left behind with its connection's worker.
    connect(connection, &Connection::abandoned, this, [this] {
        if (!m_running)
            return;
        m_running = false;
        emit cancelled(m_done);
    });
}

void MySqlScript::loadFromFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file %1").arg(path));
    m_path = path;
    m_fromFile = true;
    m_text.clear();
}

void MySqlScript::setScript(QByteArray text)
{
    m_text = std::move(text);
    m_fromFile = false;
    m_path.clear();
}

QString MySqlScript::firstLines(int count) const
{
    QByteArray start = m_text.left(4096);
    if (m_fromFile) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            start = file.read(4096);
    }
    // A line cut at the end could cut a character too.
    if (start.size() == 4096 && start.contains('\n'))
        start.truncate(start.lastIndexOf('\n'));
    const QString text = TextCodec::decode(start);
    return text.split(u'\n').mid(0, count).join(u'\n').remove(u'\r');
}

void MySqlScript::cancel()
{
    if (m_running)
        m_connection->cancel();
}

void MySqlScript::execute()
{
    if (!m_connection->connected())
        m_connection->open();
    m_running = true;
    m_done = 0;
    emit started();
    const QPointer<MySqlScript> self(this);
    const QString path = m_path;
    const bool fromFile = m_fromFile;
    const QByteArray text = m_text;

    m_connection->run(
        [self, path, fromFile, text](const JobContext &c) {
            ScriptSource source(path, fromFile, text);
            const auto encoding = fromFile && !isUtf8(source) ? ScriptSplitter::Encoding::Windows1252
                                                              : ScriptSplitter::Encoding::Utf8;
            auto *session = dynamic_cast<MySqlSession *>(&c.openSession());
            if (!session)
                throw DbError(QStringLiteral("Requested database driver was not found"));
            // A request never exceeds what the server takes in one packet, with room to spare.
            const qsizetype limit = qsizetype(std::clamp<qint64>(session->maxPacket() - session->maxPacket() / 8,
                                                                  1024, kBatchBytes));

            const qint64 total = source.size();
            source.rewind();
            qint64 count = 0;
            {
                StatementStream counting(source, encoding);
                while (counting.next())
                    ++count;
            }
            qint64 done = 0;
            // Statements the server finished: a piece without GO may hold many.
            qint64 served = 0;
            QElapsedTimer clock;
            clock.start();
            const auto report = [&](qint64 read, bool now) {
                if (!now && clock.elapsed() < 100)
                    return;
                clock.restart();
                c.reply([self, read, total, done, served, count] {
                    if (!self)
                        return;
                    self->m_done = served;
                    emit self->progress(read, total, done, count);
                });
            };
            report(0, true);

            source.rewind();
            StatementStream stream(source, encoding);
            Batch batch;
            // Sends a batch; the first failure throws, naming its statement and line.
            std::function<void(const Batch &)> send = [&](const Batch &b) {
                if (b.size() == 0)
                    return;
                // What runs is what the file held when the run started, or nothing more.
                source.checkUnchanged();
                // A statement the server cannot take in one packet gets the server's own
                // refusal here: sent, the server drops the session, and the client may only
                // see it gone.
                if (b.size() == 1 && qint64(b.text.size()) + 1 > session->maxPacket())
                    throw DbError(failureText(QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes"),
                                              b.first + 1, b.items[0].line, b.statement(0)),
                                  DbError::Category::Otro, ER_NET_PACKET_TOO_LARGE, QStringLiteral("08S01"), DbError::Step::Enviar);
                qint64 results = 0;
                try {
                    // Each statement of the request counts as it ends.
                    // Several statements in one request are stopped by ending the session.
                    const bool several = b.size() > 1 || std::count(b.text.cbegin(), b.text.cend(), ';') > 1;
                    session->runAndDrain(
                        b.text.constData(), b.text.size(), c.cancel(), results,
                        [&] {
                            ++served;
                            done = b.first + std::min<qint64>(results, b.size());
                            report(b.items[size_t(std::min<qint64>(results, b.size() - 1))].offset, false);
                        },
                        several);
                } catch (const DbError &e) {
                    done = b.first + std::min<qint64>(results, b.size());
                    if (c.cancel().requested) {
                        // A stop that had to end the session leaves it lost.
                        if (e.connectionLost())
                            c.sessionLost();
                        return;
                    }
                    const int failing = int(std::min<qint64>(results, b.size() - 1));
                    DbError error = e;
                    // The server quotes the rest of a request from a syntax error on, other
                    // statements included: the statement alone gets the message it earns
                    // on its own, and if alone it runs, the rest goes on after it.
                    if (b.size() > 1 && e.category() == DbError::Category::Sintaxis) {
                        const QByteArrayView alone = b.statement(failing);
                        qint64 aloneResults = 0;
                        try {
                            session->runAndDrain(alone.data(), alone.size(), c.cancel(), aloneResults);
                            served += aloneResults;
                            done = b.first + failing + 1;
                            Batch rest;
                            rest.clear(done);
                            for (int i = failing + 1; i < b.size(); ++i)
                                rest.add(b.statement(i), b.statement(i).endsWith(';'), b.items[size_t(i)].line,
                                         b.items[size_t(i)].offset);
                            send(rest);
                            return;
                        } catch (const DbError &own) {
                            if (c.cancel().requested)
                                return;
                            error = own;
                        }
                    }
                    throw DbError(failureText(error.message(), b.first + failing + 1, b.items[size_t(failing)].line,
                                              b.statement(failing)),
                                  error.category(), error.nativeCode(), error.sqlState(), error.step());
                }
                done = b.first + b.size();
            };
            while (!c.cancel().requested && stream.next()) {
                const ScriptSplitter::Reader &reader = stream.reader();
                const QByteArrayView statement = reader.statement();
                const bool alone = !batchable(reader) || statement.size() + 1 > limit;
                if (batch.size() > 0
                    && (alone || batch.size() >= kBatchStatements || batch.text.size() + statement.size() + 1 > limit)) {
                    send(batch);
                    batch.clear(done);
                    report(stream.position(), false);
                }
                if (c.cancel().requested)
                    break;
                if (batch.size() == 0)
                    batch.first = done;
                batch.add(statement, reader.endsWithSemicolon(), stream.line(), stream.offset());
                if (alone) {
                    send(batch);
                    batch.clear(done);
                    report(stream.position(), false);
                }
            }
            if (!c.cancel().requested) {
                send(batch);
                batch.clear(done);
            }
            const bool stopped = c.cancel().requested;
            report(stream.position(), true);
            c.reply([self, served, stopped] {
                if (!self || !self->m_running)
                    return;
                self->m_running = false;
                self->m_done = served;
                if (stopped)
                    emit self->cancelled(served);
                else
                    emit self->finished(served);
            });
        },
        [self](const DbError &error) {
            if (!self || !self->m_running)
                return;
            self->m_running = false;
            emit self->failed(error.message());
        });
}
