/*
 * Runs a statement as a job on the connection and mirrors its progress in state the window reads.
 * start() copies what the job needs, and the job answers through replies: described() when a
 * result opens, arrived() as the row count grows, then ended() or failedWith(). Each reply carries
 * the request number it was started with and is dropped once m_request has moved on, so close()
 * and leftBehind() cut off an old statement by raising that number. StoreSink sits between the
 * session filling the row store and those replies, and limits how often they are sent.
 */
#include "Query.h"

#include "Connection.h"
#include "RowStore.h"
#include "platform/CoarseClock.h"

#include <QPointer>

#include <algorithm>

namespace {

// Publishes the rows of a result to the window: the first at once, then every
// tenth of a second, so the window grows with the result without being flooded.
class StoreSink : public ResultSink
{
public:
    StoreSink(const JobContext &context, std::function<void(const QVector<Field> &, qint64, std::shared_ptr<RowStore>)> onBegin,
              std::function<void(qint64)> onRows)
        : m_context(context), m_onBegin(std::move(onBegin)), m_onRows(std::move(onRows))
    {
    }

    // The store is shared with the reply, so it outlives this sink, and the window reads the same
    // object the session is filling.
    RowStore &begin(const QVector<Field> &fields, qint64 driverCount) override
    {
        m_store = std::make_shared<RowStore>(int(fields.size()));
        m_context.reply([onBegin = m_onBegin, fields, driverCount, store = m_store] { onBegin(fields, driverCount, store); });
        m_flushedAt = coarseMilliseconds();
        return *m_store;
    }

    // The first rows go out at once because m_announced is still 0. After that one call in 16
    // publishes, and it reaches the window only if 100 ms have passed since the last flush. What
    // is held back goes out with a later call or with the job's closing flush().
    void rowsAdded() override
    {
        // The clock is read every few rows: a row costs less than reading it.
        if (m_announced > 0 && ++m_sinceClock < kRowsPerClock)
            return;
        m_sinceClock = 0;
        // Readers on other threads (an export) see the rows at once; the window hears of
        // them every tenth of a second.
        m_store->publish();
        if (m_announced > 0 && coarseMilliseconds() - m_flushedAt < kIntervalMs)
            return;
        flush();
    }

    // Publishes whatever is complete; returns the rows published.
    qint64 flush()
    {
        // No result was opened: the statement had no columns, or execSql() passed no sink to the
        // session.
        if (!m_store)
            return 0;
        m_store->publish();
        const qint64 rows = m_store->rowCount();
        // An unchanged count sends nothing, so an empty result or a closing flush with no new rows
        // causes no extra reply.
        if (rows != m_announced) {
            m_announced = rows;
            m_context.reply([onRows = m_onRows, rows] { onRows(rows); });
        }
        m_flushedAt = coarseMilliseconds();
        return rows;
    }

private:
    static constexpr qint64 kIntervalMs = 100;
    static constexpr int kRowsPerClock = 16;
    // Borrowed from the job, in which the sink is a local variable; the sink must not outlive it.
    const JobContext &m_context;
    std::function<void(const QVector<Field> &, qint64, std::shared_ptr<RowStore>)> m_onBegin;
    std::function<void(qint64)> m_onRows;
    std::shared_ptr<RowStore> m_store;
    qint64 m_flushedAt = 0;
    qint64 m_announced = 0;
    int m_sinceClock = 0;
};

} // namespace

Query::Query(Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    connect(connection, &Connection::beforeDisconnect, this, &Query::close);
    connect(connection, &Connection::abandoned, this, &Query::leftBehind);
}

Query::~Query() = default;

void Query::open()
{
    start(true);
}

void Query::execSql()
{
    start(false);
}

void Query::start(bool keepResult)
{
    // Cancels a statement still running and clears its result before the new request number is
    // taken.
    close();
    const quint64 request = ++m_request;
    m_state = State::Running;
    // Read here and captured by value, so the job does not touch the Query while it runs.
    const QString text = origin ? origin->sent : sqlText();
    const bool connected = m_connection->readyForJob();
    const QString notConnected = notConnectedMessage();
    // The query may be destroyed while the job runs, so each reply checks this pointer before
    // calling into it.
    const QPointer<Query> self(this);
    emit started();

    auto onBegin = [self, request](const QVector<Field> &fields, qint64 driverCount, std::shared_ptr<RowStore> store) {
        if (self)
            self->described(request, fields, driverCount, std::move(store));
    };
    auto onRows = [self, request](qint64 rows) {
        if (self)
            self->arrived(request, rows);
    };
    m_connection->run(
        [=](const JobContext &c) {
            auto end = [&](qint64 affected, qint64 rows, bool cancelled) {
                c.reply([self, request, affected, rows, cancelled] {
                    if (self)
                        self->ended(request, affected, rows, cancelled);
                });
            };
            // Cancelled before it began: it ends as stopped, even over a closed connection, and no
            // session is opened.
            if (c.cancel().requested) {
                end(0, 0, true);
                return;
            }
            if (!connected)
                throw DbError(notConnected);
            Session &session = c.openSession();
            StoreSink sink(c, onBegin, onRows);
            qint64 affected = 0;
            try {
                affected = session.execute(text, keepResult ? &sink : nullptr, c.cancel());
            } catch (const DbError &e) {
                // Flushed before the outcome is reported, so the window learns of the rows read up
                // to the failure first.
                const qint64 rows = sink.flush();
                // An error after a requested stop counts as the effect of that stop and ends as
                // cancelled; without one it goes on to the failure handler.
                if (!c.cancel().requested)
                    throw;
                // A stop that had to end the session leaves it lost.
                if (e.connectionLost())
                    c.sessionLost();
                end(0, rows, true);
                return;
            } catch (...) {
                sink.flush();
                throw;
            }
            // A stop that came too late to interrupt the statement is still reported as cancelled.
            end(affected, sink.flush(), c.cancel().requested);
        },
        [self, request](const DbError &error) {
            if (self)
                self->failedWith(request, error);
        });
}

// No cancelled() follows for a statement stopped here, since its closing reply carries an old
// number. The affected count and the last error are kept. The two change signals go out as a pair,
// and only when a result was open.
void Query::close()
{
    if (running())
        m_connection->cancel();
    ++m_request; // what is still on its way for the old statement no longer counts
    const bool hadResult = m_active;
    if (hadResult)
        emit aboutToChange();
    m_state = State::Idle;
    m_active = false;
    m_rows = 0;
    m_fields.clear();
    m_store.reset();
    m_driverCount = -1;
    if (hadResult)
        emit changed();
}

void Query::described(quint64 request, const QVector<Field> &fields, qint64 driverCount, std::shared_ptr<RowStore> store)
{
    if (request != m_request)
        return;
    emit aboutToChange();
    m_fields = fields;
    if (origin) {
        // With 5 fields and a hiddenTail of 1, only index 4 is hidden. The clamp keeps a tail
        // longer than the result within it.
        const int hidden = std::clamp(origin->hiddenTail, 0, int(m_fields.size()));
        for (int i = 0; i < m_fields.size(); ++i) {
            Field &f = m_fields[i];
            f.hidden = i >= m_fields.size() - hidden;
            // A base table already filled in wins over the one from origin.
            if (f.hidden || !f.baseTable.isEmpty())
                continue;
            f.baseSchema = origin->schema;
            f.baseTable = origin->table;
            // A column list shorter than the fields gives an empty name for the rest, which
            // QueryModel::flags() treats as read-only.
            f.baseColumn = origin->columns.isEmpty() ? f.name : origin->columns.value(i);
        }
    }
    m_driverCount = driverCount;
    m_store = std::move(store);
    m_rows = 0;
    m_active = true;
    m_state = State::Filling;
    emit changed();
    emit executed();
}

// The count is a running total, not an increment: going from 16 to 48 emits rowsArrived(16, 47).
void Query::arrived(quint64 request, qint64 rows)
{
    if (request != m_request || rows <= m_rows)
        return;
    const qint64 first = m_rows;
    m_rows = rows;
    emit rowsArrived(first, rows - 1);
}

void Query::ended(quint64 request, qint64 affected, qint64 rows, bool stopped)
{
    if (request != m_request)
        return;
    // The last rows are announced while the query still counts as running, so finished() or
    // cancelled() comes after them.
    arrived(request, rows);
    // Still Running means described() never came, so executed() is due here; with a result it was
    // already emitted there.
    const bool wasRunning = m_state == State::Running;
    m_state = State::Done;
    if (!m_active)
        m_rowsAffected = affected;
    if (wasRunning && !stopped)
        emit executed();
    if (stopped)
        emit cancelled();
    else
        emit finished();
}

void Query::failedWith(quint64 request, const DbError &error)
{
    if (request != m_request)
        return;
    m_state = State::Done;
    // Stored before the signal, so a slot can already read error() and sees running() as false.
    m_error = error;
    emit failed(error.message());
}

// Unlike close(), this leaves the result and its rows open for reading.
void Query::leftBehind()
{
    if (!running())
        return;
    ++m_request; // nothing more comes of the statement left behind
    m_state = State::Done;
    emit abandoned();
}

int Query::visibleFieldCount() const
{
    int n = int(m_fields.size());
    while (n > 0 && m_fields[n - 1].hidden)
        --n;
    return n;
}

void Query::replaceStore(std::shared_ptr<RowStore> store)
{
    // The column count is compared with all fields, hidden ones included, because cells are read
    // by field index.
    if (!m_active || running() || !store || store->columnCount() != fieldCount())
        return;
    m_store = std::move(store);
    m_rows = m_store->rowCount();
    emit storeReplaced();
}

int Query::fieldIndex(const QString &name) const
{
    // Among fields of the same name the first wins; hidden fields are searched too.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Query::text(qint64 row, int column) const
{
    // The store may already hold rows the window has not been told of; those read as empty.
    if (!m_store || row >= m_rows)
        return {};
    const RowStore::Cell cell = m_store->cell(row, column);
    return cell.null ? QString() : QString::fromUtf8(cell.bytes);
}

