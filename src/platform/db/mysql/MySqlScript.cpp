#include "MySqlScript.h"

#include "MySqlConnection.h"
#include "MySqlSession.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "platform/db/ScriptSplitter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <cctype>
#include <cstring>

namespace {

// The bytes of a script: the file mapped where it lies, or the text given.
class ScriptBytes
{
public:
    ScriptBytes(const QString &path, bool fromFile, const QByteArray &text) : m_file(path)
    {
        if (!fromFile) {
            m_text = text;
            m_view = m_text;
            return;
        }
        if (path.isEmpty() || !m_file.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Cannot open file %1").arg(path));
        const qint64 size = m_file.size();
        if (size > 0) {
            if (uchar *data = m_file.map(0, size)) {
                m_view = QByteArrayView(reinterpret_cast<const char *>(data), size);
            } else {
                m_text = m_file.readAll();
                m_view = m_text;
            }
        }
        // A NUL byte ends the text.
        if (const void *nul = std::memchr(m_view.data(), 0, size_t(m_view.size())))
            m_view = m_view.first(static_cast<const char *>(nul) - m_view.data());
    }

    QByteArrayView view() const { return m_view; }

private:
    QFile m_file;
    QByteArray m_text;
    QByteArrayView m_view;
};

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
    std::vector<qsizetype> offsets; // where each statement starts in the script
    std::vector<QByteArray> heads;  // each statement's first characters, for a failure
    bool needsSeparator = false;

    int size() const { return int(offsets.size()); }
    void clear(qint64 next)
    {
        text.truncate(0);
        offsets.clear();
        heads.clear();
        first = next;
        needsSeparator = false;
    }
    void add(const ScriptSplitter::Reader &reader)
    {
        if (needsSeparator)
            text.append(';');
        const QByteArrayView s = reader.statement();
        text.append(s.data(), s.size());
        needsSeparator = !reader.endsWithSemicolon();
        offsets.push_back(reader.offset());
        heads.push_back(s.first(std::min<qsizetype>(s.size(), 800)).toByteArray());
    }
};

QString failureText(const QString &error, qint64 number, qsizetype line, const QByteArray &head)
{
    QString start = QString::fromUtf8(head);
    if (start.size() > 200)
        start.truncate(200);
    return error + QStringLiteral("\nSentencia %1, línea %2 del script: %3").arg(number).arg(line).arg(start);
}

} // namespace

MySqlScript::MySqlScript(MySqlConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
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
    const QPointer<MySqlScript> self(this);
    const QString path = m_path;
    const bool fromFile = m_fromFile;
    const QByteArray text = m_text;

    m_connection->run(
        [self, path, fromFile, text](const JobContext &c) {
            const ScriptBytes bytes(path, fromFile, text);
            const QByteArrayView script = bytes.view();
            const auto encoding = fromFile && !TextCodec::isUtf8(script) ? ScriptSplitter::Encoding::Windows1252
                                                                         : ScriptSplitter::Encoding::Utf8;
            auto *session = dynamic_cast<MySqlSession *>(&c.openSession());
            if (!session)
                throw DbError(QStringLiteral("Requested database driver was not found"));

            const qint64 total = script.size();
            const qint64 count = ScriptSplitter::Reader(script, encoding).count();
            qint64 done = 0;
            QElapsedTimer clock;
            clock.start();
            const auto report = [&](qint64 read, bool now) {
                if (!now && clock.elapsed() < 100)
                    return;
                clock.restart();
                c.reply([self, read, total, done, count] {
                    if (self)
                        emit self->progress(read, total, done, count);
                });
            };
            report(0, true);

            ScriptSplitter::Reader reader(script, encoding);
            Batch batch;
            const auto send = [&](const Batch &b) {
                if (b.size() == 0)
                    return;
                qint64 results = 0;
                try {
                    // Each statement of the request counts as it ends.
                    session->runAndDrain(b.text.constData(), b.text.size(), c.cancel(), results, [&] {
                        done = b.first + std::min<qint64>(results, b.size());
                        report(b.offsets[size_t(std::min<qint64>(results, b.size() - 1))], false);
                    });
                } catch (const Error &e) {
                    done = b.first + std::min<qint64>(results, b.size());
                    if (c.cancel().requested)
                        return;
                    const size_t failing = size_t(std::min<qint64>(results, b.size() - 1));
                    throw DbError(failureText(e.message(), b.first + qint64(failing) + 1,
                                              ScriptSplitter::lineAt(script, b.offsets[failing]), b.heads[failing]));
                }
                done = b.first + b.size();
            };
            while (!c.cancel().requested && reader.next()) {
                const bool alone = !batchable(reader);
                if (batch.size() > 0
                    && (alone || batch.size() >= kBatchStatements
                        || batch.text.size() + reader.statement().size() > kBatchBytes)) {
                    send(batch);
                    batch.clear(done);
                    report(reader.position(), false);
                }
                if (c.cancel().requested)
                    break;
                if (batch.size() == 0)
                    batch.first = done;
                batch.add(reader);
                if (alone) {
                    send(batch);
                    batch.clear(done);
                    report(reader.position(), false);
                }
            }
            if (!c.cancel().requested) {
                send(batch);
                batch.clear(done);
            }
            const bool stopped = c.cancel().requested;
            report(reader.position(), true);
            c.reply([self, done, stopped] {
                if (!self)
                    return;
                self->m_running = false;
                if (stopped)
                    emit self->cancelled(done);
                else
                    emit self->finished(done);
            });
        },
        [self](const QString &message) {
            if (!self)
                return;
            self->m_running = false;
            emit self->failed(message);
        });
}
