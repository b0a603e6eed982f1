/*
 * Runs statements on one Oracle session and turns their rows into the text cells of a RowStore.
 * open() creates the environment and error handles, logs on and asks the server about the link;
 * execute() and executeEdit() both go through run(), which prepares, binds, executes, describes,
 * defines and fetches in that order. Failed calls become DbError through check() or errorOf(). The
 * service context is swapped under m_svcLock, because cancel() may use it while a statement is
 * running. close() ends the session but keeps the handles, so open() can log on again.
 */
#include "OciSession.h"

#include "platform/db/SmallResult.h"

#include "OciLibrary.h"
#include "platform/db/RowStore.h"

#include <QScopeGuard>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace oci;

namespace {

// Bytes per row for BLOB, CLOB and LONG RAW columns. The lengths come back in a ub2, so this has
// to stay below 65536.
constexpr sb4 kLobBytes = 32 * 1024;
constexpr ub4 kLongPiece = 64 * 1024;
// The largest sb4, declared as the limit of a LONG. Nothing of this size is allocated; the buffer
// grows a piece at a time.
constexpr sb4 kMaxLongBytes = 0x7FFFFFFF;

// Judges by the server's type, not by the type the value is read as: a NUMBER is Decimal though
// its cell arrives as text. Types without a case here count as Text.
FieldKind kindOf(ub2 type)
{
    switch (type) {
    case SQLT_INT:
        return FieldKind::Integer;
    case SQLT_NUM:
        return FieldKind::Decimal;
    case SQLT_FLT:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
        return FieldKind::Real;
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
        return FieldKind::DateTime;
    case SQLT_BIN:
    case SQLT_LBI:
    case SQLT_BLOB:
        return FieldKind::Binary;
    default:
        return FieldKind::Text;
    }
}

} // namespace

// A LONG value, received piece by piece.
struct OciSession::LongValue
{
    // Reused from row to row and not shrunk to the value, so its own size is not the value's
    // length; size() is.
    std::string bytes;
    size_t used = 0;
    ub4 piece = 0; // the size given for the current piece; OCI writes back what it filled
    sb2 indicator = 0;
    ub2 returnCode = 0;

    // Called by the client for each piece of the value, to learn where to put it. A value of 66536
    // bytes, if the first piece is filled, takes two calls: the first offers 65536 bytes at offset
    // 0, the second finds piece at 65536, moves used there and offers 65536 more. The client then
    // writes back 1000, and size() gives 65536 + 1000.
    static sword callback(void *context, OCIDefine *, ub4, void **buffer, ub4 **length, ub1 *piece, void **indicator,
                          ub2 **returnCode)
    {
        auto *v = static_cast<LongValue *>(context);
        if (*piece == OCI_ONE_PIECE || *piece == OCI_FIRST_PIECE) {
            v->used = 0;
            v->indicator = 0;
        } else {
            // At this point piece holds what the client filled last time, so it must be added
            // before it is set again below.
            v->used += v->piece;
        }
        // Growing may move the bytes, so the buffer address is taken after this.
        v->bytes.resize(v->used + kLongPiece);
        v->piece = kLongPiece;
        *buffer = v->bytes.data() + v->used;
        *length = &v->piece;
        *piece = OCI_NEXT_PIECE;
        *indicator = &v->indicator;
        *returnCode = &v->returnCode;
        return OCI_CONTINUE;
    }

    // The last piece is not yet in used, since no further call comes to add it.
    size_t size() const { return used + piece; }
};

struct OciSession::Column
{
    ub2 type = 0;    // the server's type
    ub2 defined = 0; // the type it is read as
    // Also the stride between rows in buffer: row r starts at r * width.
    sb4 width = 0;   // bytes per row
    std::vector<char> buffer;
    std::vector<sb2> indicators;
    std::vector<ub2> lengths;
    // Set only for a LONG column, which then leaves buffer, indicators and lengths empty. On the
    // heap, so the address given to the client stays the same.
    std::unique_ptr<LongValue> longValue;
};

OciSession::OciSession(QString serverName, QString userName, QString password)
    : m_serverName(std::move(serverName)), m_userName(std::move(userName)), m_password(std::move(password))
{
}

// Logging off still uses the error handle, so the handles go last.
OciSession::~OciSession()
{
    close();
    freeHandles();
}

// Reads the first error record only. The text is UTF-8 because the environment is created with
// AL32UTF8, and the Oracle code also picks the category. With no error handle or no record, only
// the status number is told.
DbError OciSession::errorOf(OCIError *err, sword status)
{
    if (status == OCI_INVALID_HANDLE)
        return DbError(QStringLiteral("OCI_INVALID_HANDLE"));
    OraText buffer[3072] = {};
    sb4 code = 0;
    if (err && OciLibrary::functions().ErrorGet(err, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR)
                   == OCI_SUCCESS)
        return DbError(QString::fromUtf8(reinterpret_cast<const char *>(buffer)).trimmed(),
                       DbError::oracleCategory(int(code)), int(code));
    return DbError(QStringLiteral("Error de OCI %1").arg(status));
}

// OCI_NO_DATA counts as a failure here, which is why the fetch loop in run() looks at its status
// itself.
void OciSession::check(sword status) const
{
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
        throw errorOf(m_err, status).atStep(DbError::Step::Enviar);
}

void OciSession::open()
{
    // Opening an open session does nothing.
    if (m_svc)
        return;
    const Functions &f = OciLibrary::functions();
    // The handles outlive close(), so they are created only the first time or after freeHandles().
    if (!m_env) {
        if (f.EnvNlsCreate(&m_env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, AL32UTF8, AL32UTF8)
                != OCI_SUCCESS
            || f.HandleAlloc(m_env, reinterpret_cast<void **>(&m_err), OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS
            || f.HandleAlloc(m_env, reinterpret_cast<void **>(&m_breakErr), OCI_HTYPE_ERROR, 0, nullptr)
                   != OCI_SUCCESS) {
            // Some of the three may exist already; freeHandles() skips the null ones and leaves
            // the session ready for another try.
            freeHandles();
            throw DbError(OciLibrary::missingClientMessage());
        }
    }
    const QByteArray user = m_userName.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const QByteArray service = m_serverName.toUtf8();
    // Logged on through a local, so cancel() cannot see a half-made session.
    OCISvcCtx *svc = nullptr;
    const sword status = f.Logon2(m_env, m_err, &svc, reinterpret_cast<const OraText *>(user.constData()),
                                  ub4(user.size()), reinterpret_cast<const OraText *>(password.constData()),
                                  ub4(password.size()), reinterpret_cast<const OraText *>(service.constData()),
                                  ub4(service.size()), OCI_DEFAULT);
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
        throw errorOf(m_err, status);
    {
        const std::lock_guard lock(m_svcLock);
        m_svc = svc;
    }
    // What carries the session (tcps is TLS, beq and ipc stay on this machine), and
    // how the server's session list names it.
    try {
        // m_svc must be set by now, since execute() refuses to run without it.
        SmallResult protocol;
        const CancelFlag none;
        execute(QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'NETWORK_PROTOCOL'), SYS_CONTEXT('USERENV', 'SID'), "
                               "SYS_CONTEXT('USERENV', 'INSTANCE') FROM DUAL"),
                &protocol, none);
        // Joins the session id and the instance number: 137 on instance 1 gives "137@1".
        if (const QString sid = protocol.text(0, 1); !sid.isEmpty())
            m_serverId = sid + u'@' + protocol.text(0, 2);
        const QString name = protocol.text(0, 0).toLower();
        if (name == QLatin1String("tcps")) {
            m_link.kind = LinkSecurity::Kind::Cifrado;
            m_link.protocol = QStringLiteral("TLS");
            m_link.cipher = QStringLiteral("Oracle Net");
        } else if (name == QLatin1String("tcp")) {
            m_link.kind = LinkSecurity::Kind::SinCifrar;
        } else if (name == QLatin1String("beq") || name == QLatin1String("ipc")) {
            m_link.kind = LinkSecurity::Kind::Local;
        }
    } catch (const DbError &) {
        // A server that does not say leaves it unknown.
    }
}

void OciSession::close()
{
    m_inTransaction = false;
    // The statement belongs to the session, so it is released before logging off.
    releaseStatement();
    OCISvcCtx *svc = nullptr;
    {
        const std::lock_guard lock(m_svcLock);
        // Taken out under the lock: cancel() either finishes its Break while the session is still
        // there or finds null. The logoff itself runs outside the lock.
        svc = std::exchange(m_svc, nullptr);
    }
    if (svc)
        OciLibrary::functions().Logoff(svc, m_err);
}

void OciSession::freeHandles()
{
    if (m_env) {
        const Functions &f = OciLibrary::functions();
        if (m_breakErr)
            f.HandleFree(m_breakErr, OCI_HTYPE_ERROR);
        if (m_err)
            f.HandleFree(m_err, OCI_HTYPE_ERROR);
        // The error handles were allocated from the environment, so it goes after them.
        f.HandleFree(m_env, OCI_HTYPE_ENV);
    }
    m_breakErr = nullptr;
    m_err = nullptr;
    m_env = nullptr;
}

bool OciSession::cancel()
{
    // Held through the Break, so close() cannot log the session off in the middle of it.
    const std::lock_guard lock(m_svcLock);
    if (m_svc)
        OciLibrary::functions().Break(m_svc, m_breakErr);
    // True also when there is no session to interrupt.
    return true;
}

// Clears the interrupted state that Break leaves on the connection, so it can be used for the next
// statement.
void OciSession::afterCancel()
{
    if (m_svc)
        OciLibrary::functions().Reset(m_svc, m_err);
}

void OciSession::releaseStatement()
{
    if (m_stmt)
        OciLibrary::functions().StmtRelease(m_stmt, m_err, nullptr, 0, OCI_DEFAULT);
    m_stmt = nullptr;
}

qint64 OciSession::execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel)
{
    return run(sql.toUtf8(), nullptr, sink, cancel);
}

// Sends nothing: Oracle starts a transaction with the first change. The flag only stops run() from
// committing after each statement.
void OciSession::beginTransaction()
{
    if (!m_svc)
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    m_inTransaction = true;
}

void OciSession::commit()
{
    // Lowered before the call, so it is down even if the commit throws; rollback() does the same.
    m_inTransaction = false;
    if (m_svc)
        check(OciLibrary::functions().TransCommit(m_svc, m_err, OCI_DEFAULT));
}

void OciSession::rollback()
{
    m_inTransaction = false;
    if (m_svc)
        check(OciLibrary::functions().TransRollback(m_svc, m_err, OCI_DEFAULT));
}

qint64 OciSession::executeEdit(const EditStatement &statement, ResultSink *sink)
{
    const CancelFlag none;
    return run(statement.sql, &statement.values, sink, none);
}

// Returns the affected rows of a statement that is not a SELECT. For a SELECT it returns 0 when a
// sink took the rows, and their number when there is none.
qint64 OciSession::run(const QByteArray &text, const std::vector<EditValue> *values, ResultSink *sink,
                       const CancelFlag &cancel)
{
    if (!m_svc)
        throw DbError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    const Functions &f = OciLibrary::functions();
    check(f.StmtPrepare2(m_svc, &m_stmt, m_err, reinterpret_cast<const OraText *>(text.constData()), ub4(text.size()),
                         nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
    // Covers the throws below as well as the returns, so no statement is left in m_stmt for the
    // next run.
    const auto release = qScopeGuard([this] { releaseStatement(); });

    // Bound values: text as AL32UTF8 bytes, binary as bytes, NULL by its indicator; a
    // long one as LONG or LONG RAW, which the server converts to the column's type.
    std::vector<sb2> indicators(values ? values->size() : 0);
    // Positions count from 1. The client keeps the addresses of the bytes and indicators until
    // StmtExecute, so neither may move or go away before it.
    for (size_t i = 0; values && i < values->size(); ++i) {
        const EditValue &v = (*values)[i];
        indicators[i] = v.null ? -1 : 0;
        // The limits are inclusive: text of 4000 bytes goes as SQLT_CHR and of 4001 as SQLT_LNG;
        // binary of 2000 bytes as SQLT_BIN and of 2001 as SQLT_LBI.
        ub2 type = v.binary ? (v.bytes.size() > 2000 ? SQLT_LBI : SQLT_BIN) : (v.bytes.size() > 4000 ? SQLT_LNG : SQLT_CHR);
        OCIBind *bind = nullptr;
        check(f.BindByPos(m_stmt, &bind, m_err, ub4(i + 1), const_cast<char *>(v.bytes.constData()),
                          sb4(v.bytes.size()), type, &indicators[i], nullptr, nullptr, 0, nullptr, OCI_DEFAULT));
    }

    ub2 type = 0;
    check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, m_err));
    const bool select = type == OCI_STMT_SELECT;
    // A SELECT runs with 0 iterations, which fetches nothing yet: the buffers can only be defined
    // once the columns are described. Other statements need 1 to run at all.
    check(f.StmtExecute(m_svc, m_stmt, m_err, select ? 0 : 1, 0, nullptr, nullptr,
                        m_inTransaction ? OCI_DEFAULT : OCI_COMMIT_ON_SUCCESS));
    if (!select) {
        ub4 rows = 0;
        check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, m_err));
        return rows;
    }

    // Describe the columns and define where each row goes.
    ub4 count = 0;
    check(f.AttrGet(m_stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, m_err));
    QVector<Field> fields;
    // Sized once and not grown, because the defines hold addresses inside it until the fetch ends.
    std::vector<Column> columns(count);
    bool hasLong = false;
    for (ub4 i = 1; i <= count; ++i) {
        void *param = nullptr;
        check(f.ParamGet(m_stmt, OCI_HTYPE_STMT, m_err, &param, i));
        Column &column = columns[i - 1];
        OraText *name = nullptr;
        ub4 nameLength = 0;
        ub2 size = 0;
        check(f.AttrGet(param, OCI_DTYPE_PARAM, &column.type, nullptr, OCI_ATTR_DATA_TYPE, m_err));
        check(f.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, m_err));
        check(f.AttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, m_err));
        f.DescriptorFree(param, OCI_DTYPE_PARAM);
        Field field;
        field.name = QString::fromUtf8(reinterpret_cast<const char *>(name), nameLength);
        field.memo = column.type == SQLT_LNG;
        field.kind = kindOf(column.type);
        fields.append(field);
        // Chooses how the value is read, apart from its kind: binary as bytes, a LONG in pieces,
        // and the rest, numbers and dates included, as text.
        switch (column.type) {
        case SQLT_LNG:
            column.defined = SQLT_CHR;
            column.longValue = std::make_unique<LongValue>();
            hasLong = true;
            break;
        case SQLT_BLOB:
        case SQLT_LBI:
            column.defined = SQLT_BIN;
            column.width = kLobBytes;
            break;
        case SQLT_CLOB:
            column.defined = SQLT_STR;
            column.width = kLobBytes;
            break;
        default:
            // Text as the client converts it; room for UTF-8's widest characters.
            column.defined = SQLT_STR;
            // Four bytes per unit of size and one for the ending null, with a floor of 64: size 20
            // gives 81, while a date of size 7 would give 29 and gets 64, as its text is longer
            // than its stored form.
            column.width = std::max<sb4>(64, sb4(size) * 4 + 1);
            break;
        }
    }
    // A LONG comes in pieces, one row at a time.
    const ub4 arraySize = hasLong ? 1 : kArraySize;
    for (ub4 i = 0; i < count; ++i) {
        Column &c = columns[i];
        OCIDefine *define = nullptr;
        // There is no buffer to give, so the define is dynamic and the callback supplies one
        // during the fetch.
        if (c.longValue) {
            check(f.DefineByPos(m_stmt, &define, m_err, i + 1, nullptr, kMaxLongBytes, c.defined, nullptr, nullptr,
                                nullptr, OCI_DYNAMIC_FETCH));
            check(f.DefineDynamic(define, m_err, c.longValue.get(), &LongValue::callback));
            continue;
        }
        // One block for a whole batch: width 81 and 100 rows would take 8100 bytes.
        c.buffer.assign(size_t(c.width) * arraySize, 0);
        c.indicators.assign(arraySize, 0);
        c.lengths.assign(arraySize, 0);
        check(f.DefineByPos(m_stmt, &define, m_err, i + 1, c.buffer.data(), c.width, c.defined, c.indicators.data(),
                            c.lengths.data(), nullptr, OCI_DEFAULT));
    }

    // Without a sink the rows are still fetched and counted, but not stored.
    RowStore *store = sink ? &sink->begin(fields, -1) : nullptr;
    qint64 rows = 0;
    for (;;) {
        const sword status = f.StmtFetch2(m_stmt, m_err, arraySize, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        // Not thrown yet, so the rows of this batch can be stored first.
        const bool failed = status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO && status != OCI_NO_DATA;
        ub4 fetched = 0;
        f.AttrGet(m_stmt, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, m_err);
        rows += fetched;
        // Rows that arrived before a failure in the same round trip are kept.
        for (ub4 r = 0; store && r < fetched; ++r) {
            for (const Column &c : columns) {
                if (c.longValue) {
                    const LongValue &v = *c.longValue;
                    // The indicator alone tells NULL; the bytes may still be those of an earlier
                    // row.
                    if (v.indicator == -1)
                        store->addNull();
                    else
                        store->addCell(v.bytes.data(), qsizetype(std::min(v.size(), v.bytes.size())));
                    continue;
                }
                if (c.indicators[r] == -1) {
                    store->addNull();
                    continue;
                }
                const char *value = c.buffer.data() + size_t(r) * size_t(c.width);
                if (c.defined == SQLT_BIN) {
                    // Binary cells are stored as upper-case hex, so the bytes 0A FF become "0AFF".
                    // The length must come from lengths, since the data may contain zeros.
                    const QByteArray hex = QByteArray(value, c.lengths[r]).toHex().toUpper();
                    store->addCell(hex.constData(), hex.size());
                } else {
                    // Text ends at its null; the width bounds the search to this row's part of the
                    // buffer.
                    store->addCell(value, qsizetype(qstrnlen(value, size_t(c.width))));
                }
            }
            store->endRow();
            sink->rowsAdded();
        }
        if (failed)
            throw errorOf(m_err, status).atStep(DbError::Step::Leer);
        // A batch that is not full is the last, which saves a round trip. The cancel flag is
        // looked at only here, after the rows are stored; a call that is still waiting is
        // interrupted by cancel().
        if (status == OCI_NO_DATA || fetched < arraySize || cancel.requested)
            break;
    }
    return sink ? 0 : rows;
}
