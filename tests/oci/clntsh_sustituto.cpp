// A stand-in for the Oracle client library, for tests only: the OCI entry points the
// program calls, with statements run on an in-memory SQLite database per service.
// It is strict: a handle of the wrong type, or a call out of order, fails the way
// OCI documents (OCI_INVALID_HANDLE, or an ORA- error on the error handle).
//
// Services: the aliases of $TNS_ADMIN/tnsnames.ora. Users: OCI_SUSTITUTO_USUARIOS,
// "user/password" pairs separated by commas.

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using ub1 = std::uint8_t;
using ub2 = std::uint16_t;
using ub4 = std::uint32_t;
using sb2 = std::int16_t;
using sb4 = std::int32_t;
using sword = int;
using OraText = unsigned char;

namespace {

// No Oracle header is included, so these numbers are written out; they cross the C boundary to the
// program and must keep the values it was compiled with.
constexpr sword OCI_SUCCESS = 0, OCI_SUCCESS_WITH_INFO = 1, OCI_NO_DATA = 100, OCI_ERROR = -1, OCI_INVALID_HANDLE = -2,
                OCI_CONTINUE = -24200;
constexpr ub4 OCI_DYNAMIC_FETCH = 2;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub1 OCI_FIRST_PIECE = 1, OCI_NEXT_PIECE = 2;
// Each handle struct below passes its own number to Handle, and as() compares it with the type a
// call expects.
constexpr ub4 HTYPE_ENV = 1, HTYPE_ERROR = 2, HTYPE_SVCCTX = 3, HTYPE_STMT = 4, HTYPE_BIND = 5, HTYPE_DEFINE = 6,
              DTYPE_PARAM = 53;
constexpr ub4 ATTR_DATA_SIZE = 1, ATTR_DATA_TYPE = 2, ATTR_NAME = 4, ATTR_ROW_COUNT = 9, ATTR_PARAM_COUNT = 18,
              ATTR_STMT_TYPE = 24, ATTR_ROWS_FETCHED = 197;
// The same numbers serve two ends: the type a column is described with and the type of the buffer
// a caller binds or defines.
constexpr ub2 SQLT_CHR = 1, SQLT_NUM = 2, SQLT_STR = 5, SQLT_LNG = 8, SQLT_DAT = 12, SQLT_BIN = 23, SQLT_LBI = 24,
              SQLT_LVC = 94, SQLT_CLOB = 112;
constexpr ub2 AL32UTF8 = 873;
constexpr std::uint32_t kMagic = 0x0C1A5EED;

// Base of what the caller holds as void pointers. The mark and the type let as() refuse a foreign
// or mismatched handle instead of misreading it.
struct Handle
{
    std::uint32_t magic = kMagic;
    ub4 type;
    explicit Handle(ub4 t) : type(t) {}
    // Virtual because OCIHandleFree deletes through a Handle pointer, and an Err's string has to
    // be destroyed too.
    virtual ~Handle() { magic = 0; }
};

struct Env : Handle
{
    Env() : Handle(HTYPE_ENV) {}
};

// Holds the latest failure. A call that succeeds does not clear it, so it describes a call only
// when that call returned OCI_ERROR.
struct Err : Handle
{
    Err() : Handle(HTYPE_ERROR) {}
    sb4 code = 0;
    std::string message;
};

// A session. Its database is borrowed from g_databases and shared by the sessions of the same
// service, so logging off must not close it, and an open transaction belongs to the shared
// connection.
struct Svc : Handle
{
    Svc() : Handle(HTYPE_SVCCTX) {}
    sqlite3 *db = nullptr;
    // Set by OCILogon2. A service handle made by OCIHandleAlloc keeps false, so preparing on it
    // fails with ORA-03114.
    bool loggedOn = false;
    // A break stays pending on the session until OCIReset, as with the real client: one
    // that arrives after the reset stops the next call instead.
    std::atomic<bool> breakPending{false};
};

struct Column
{
    std::string name;
    ub2 type = SQLT_CHR;
    ub2 size = 4000;
};

using Callback = sword (*)(void *, void *, ub4, void **, ub4 **, ub1 *, void **, ub2 **);

// Where one column of a fetch goes: into an array with one slot per row, or, when dynamic, through
// a callback that supplies buffers.
struct Define : Handle
{
    Define() : Handle(HTYPE_DEFINE) {}
    // Start of the caller's array; row r begins at value + r * width.
    char *value = nullptr;
    // Bytes of one slot, counting the terminator of SQLT_STR or the four length bytes of SQLT_LVC.
    sb4 width = 0;
    ub2 dty = 0;
    sb2 *ind = nullptr;
    // One length per row, written for values that are not NULL.
    ub2 *rlen = nullptr;
    bool dynamic = false;
    void *context = nullptr;
    Callback callback = nullptr;
};

// A value bound by position: where it lies, how long it is and its type; a NULL by its
// indicator.
struct Bind : Handle
{
    Bind() : Handle(HTYPE_BIND) {}
    ub4 position = 0;
    // Only the pointer is kept. The bytes are read at OCIStmtExecute, so the caller's buffer must
    // live until then, and a new value put in it is picked up by the next execution.
    const char *value = nullptr;
    sb4 size = 0;
    ub2 dty = 0;
    const sb2 *ind = nullptr;
};

// A prepared statement, which owns its SQLite statement, binds and defines; the handles given out
// for those are borrowed and die with it. For a query the calls go prepare, bind, execute, define,
// fetch, release.
struct Stmt : Handle
{
    Stmt() : Handle(HTYPE_STMT) {}
    Svc *svc = nullptr;
    sqlite3_stmt *st = nullptr;
    bool select = false;
    // Opens the way to describe, define and fetch, and tells a repeated execute that SQLite's
    // statement must be reset first.
    bool executed = false;
    // Remembers that SQLite reported the end, because stepping a finished statement again would
    // start it over.
    bool done = false;
    // Rows changed by a statement that is not a query; for a query, the rows fetched since it was
    // last executed.
    ub4 rowCount = 0;
    ub4 lastFetched = 0;
    std::vector<Column> columns;
    // Indexed by position - 1. An entry stays null until its column is defined, and a fetch
    // refuses such gaps.
    std::vector<std::unique_ptr<Define>> defines;
    // Applied in the order they were made, so of two binds on one position the later wins.
    std::vector<std::unique_ptr<Bind>> binds;
};

// A column description handed to the caller. It points into the statement's columns, so it must
// not be used after OCIStmtRelease.
struct Param : Handle
{
    Param() : Handle(DTYPE_PARAM) {}
    const Column *column = nullptr;
};

// One database per service, kept while any environment lives; connections on several
// threads share them.
std::mutex g_lock;
// Keyed by the service name in capitals; the connections are owned here and closed with the last
// environment.
std::map<std::string, sqlite3 *> g_databases;
int g_environments = 0;

// Turns a caller's pointer into a T, or nullptr when it is null or bears another mark or type. The
// type number must be the one T's constructor sets, since the final cast relies on it.
template <class T>
T *as(const void *p, ub4 type)
{
    auto *h = static_cast<Handle *>(const_cast<void *>(p));
    if (!h || h->magic != kMagic || h->type != type)
        return nullptr;
    return static_cast<T *>(h);
}

// Records the error and returns OCI_ERROR, so callers can return its result directly. The code is
// padded to five digits: 942 gives "ORA-00942: " before the text. err must have been checked
// already.
sword fail(Err *err, sb4 code, const std::string &text)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "ORA-%05d: ", code);
    err->code = code;
    err->message = buffer + text;
    return OCI_ERROR;
}

std::string upper(std::string s)
{
    // The cast to unsigned char matters for UTF-8 bytes above 127: toupper is undefined for
    // negative values.
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads the aliases from tnsnames.ora: the text before an '=' that lies outside all parentheses.
// In "VENTAS = (DESCRIPTION = (X = 1))" only VENTAS counts, as the other signs are at depth 1 and
// 2. Without the variable or the file the list is empty and every logon fails with ORA-12154.
std::vector<std::string> services()
{
    std::vector<std::string> names;
    const char *admin = std::getenv("TNS_ADMIN");
    if (!admin)
        return names;
    std::ifstream file(std::string(admin) + "/tnsnames.ora");
    std::stringstream text;
    text << file.rdbuf();
    int depth = 0;
    std::string current;
    bool comment = false;
    for (char c : text.str()) {
        // A comment is skipped up to its line end, so that parentheses or '=' inside it do not
        // disturb the depth.
        if (comment) {
            comment = c != '\n';
            continue;
        }
        if (c == '#')
            comment = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (depth == 0 && c == '=') {
            // The text gathered includes the line break left after the previous entry, so it is
            // trimmed at both ends; a name of blanks alone is dropped.
            size_t a = current.find_first_not_of(" \t\r\n");
            size_t b = current.find_last_not_of(" \t\r\n");
            if (a != std::string::npos)
                names.push_back(upper(current.substr(a, b - a + 1)));
            current.clear();
        } else if (depth == 0)
            current += c;
    }
    return names;
}

// Compares the user in any case but the password exactly. A pair is split at its first slash, so
// "ana/x/y" means user ana with password "x/y"; a comma cannot be part of either. With the
// variable unset nobody gets in.
bool validUser(const std::string &user, const std::string &password)
{
    const char *users = std::getenv("OCI_SUSTITUTO_USUARIOS");
    if (!users)
        return false;
    std::stringstream list(users);
    std::string pair;
    while (std::getline(list, pair, ',')) {
        const size_t slash = pair.find('/');
        if (slash != std::string::npos && upper(pair.substr(0, slash)) == upper(user) && pair.substr(slash + 1) == password)
            return true;
    }
    return false;
}

// Answers sys_context(space, name) in SQL. An SQL NULL argument arrives as a null pointer, hence
// the checks before building strings; a pair not handled here yields NULL.
void sysContext(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *space = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const auto *name = reinterpret_cast<const char *>(sqlite3_value_text(values[1]));
    if (space && name && std::string(space) == "USERENV" && std::string(name) == "NETWORK_PROTOCOL") {
        const char *protocol = std::getenv("OCI_SUSTITUTO_PROTOCOLO");
        // SQLITE_TRANSIENT makes SQLite copy the text, as the environment's memory is not the
        // function's to lend. The variable is read at each call, so a change applies to the next
        // evaluation.
        sqlite3_result_text(context, protocol ? protocol : "tcp", -1, SQLITE_TRANSIENT);
        return;
    }
    // The current schema, when a test names it.
    if (space && name && std::string(space) == "USERENV" && std::string(name) == "CURRENT_SCHEMA") {
        if (const char *schema = std::getenv("OCI_SUSTITUTO_ESQUEMA")) {
            sqlite3_result_text(context, schema, -1, SQLITE_TRANSIENT);
            return;
        }
    }
    sqlite3_result_null(context);
}

// Chooses the ORA- code from the words of SQLite's message, which must be read before another call
// on the connection replaces it. Messages matching none of the cases become ORA-20000 with
// SQLite's own text.
sword sqliteError(Err *err, sqlite3 *db)
{
    const std::string text = sqlite3_errmsg(db);
    if (text.find("no such table") != std::string::npos)
        return fail(err, 942, "table or view does not exist");
    if (text.find("syntax error") != std::string::npos)
        return fail(err, 900, "invalid SQL statement");
    if (text.find("integer overflow") != std::string::npos)
        return fail(err, 1426, "numeric overflow");
    // This is how a running step ends after OCIBreak has called sqlite3_interrupt.
    if (text.find("interrupted") != std::string::npos)
        return fail(err, 1013, "user requested cancel of current operation");
    return fail(err, 20000, text);
}

// Derives the described type from the declaration in CREATE TABLE. "VARCHAR2(30)" gives SQLT_CHR
// with size 30. An expression has no declaration, so the pointer is null and it becomes SQLT_CHR
// of 4000.
ub2 oracleType(const char *declared, ub2 &size)
{
    const std::string t = upper(declared ? declared : "");
    size = 4000;
    const size_t open = t.find('(');
    if (open != std::string::npos)
        size = ub2(std::atoi(t.c_str() + open + 1));
    if (t.rfind("LONG", 0) == 0)
        return SQLT_LNG;
    if (t.rfind("CLOB", 0) == 0)
        return SQLT_CLOB;
    if (t.rfind("NUMBER", 0) == 0 || t.rfind("INT", 0) == 0) {
        // Replaces the length read from the brackets: NUMBER(10,2) is described with 22, not 10.
        size = 22;
        return SQLT_NUM;
    }
    if (t.rfind("DATE", 0) == 0) {
        size = 7;
        return SQLT_DAT;
    }
    return SQLT_CHR;
}

// COMMIT or ROLLBACK of the transaction a statement opened, if there is one.
sword endTransaction(void *svcp, void *errp, const char *sql)
{
    auto *svc = as<Svc>(svcp, HTYPE_SVCCTX);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!svc || !err)
        return OCI_INVALID_HANDLE;
    // In autocommit mode there is no transaction to end, and SQLite would answer COMMIT or
    // ROLLBACK with an error; the call then succeeds without doing anything.
    if (!sqlite3_get_autocommit(svc->db) && sqlite3_exec(svc->db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteError(err, svc->db);
    return OCI_SUCCESS;
}

} // namespace

extern "C" {

// Creates an environment, which other handles are allocated from. Both character sets must be
// AL32UTF8, because texts are passed to and from SQLite as UTF-8 with no conversion.
sword OCIEnvNlsCreate(void **envp, ub4, void *, void *, void *, void *, size_t, void **, ub2 charset, ub2 ncharset)
{
    if (!envp || charset != AL32UTF8 || ncharset != AL32UTF8)
        return OCI_ERROR;
    *envp = new Env;
    const std::lock_guard lock(g_lock);
    ++g_environments;
    return OCI_SUCCESS;
}

// Makes error and service handles. Statements come from OCIStmtPrepare2 instead, and a service
// handle made here is not logged on.
sword OCIHandleAlloc(const void *parent, void **out, ub4 type, size_t, void **)
{
    if (!as<Env>(parent, HTYPE_ENV) || !out)
        return OCI_INVALID_HANDLE;
    if (type == HTYPE_ERROR)
        *out = new Err;
    else if (type == HTYPE_SVCCTX)
        *out = new Svc;
    else
        return OCI_INVALID_HANDLE;
    return OCI_SUCCESS;
}

// Statement handles are refused: OCIStmtRelease has to finalize their SQLite statement, which a
// plain delete would not do.
sword OCIHandleFree(void *h, ub4 type)
{
    auto *handle = static_cast<Handle *>(h);
    if (!handle || handle->magic != kMagic || handle->type != type || type == HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    delete handle;
    // The databases go with the last environment.
    if (type == HTYPE_ENV) {
        const std::lock_guard lock(g_lock);
        // Statements must be released before this point, since sqlite3_close refuses a connection
        // that still has some. The databases are in memory, so the next environment starts with
        // empty ones.
        if (--g_environments == 0) {
            for (auto &entry : g_databases)
                sqlite3_close(entry.second);
            g_databases.clear();
        }
    }
    return OCI_SUCCESS;
}

// Frees the description alone; the column it points to stays with the statement.
sword OCIDescriptorFree(void *d, ub4 type)
{
    if (type != DTYPE_PARAM || !as<Param>(d, DTYPE_PARAM))
        return OCI_INVALID_HANDLE;
    delete static_cast<Param *>(d);
    return OCI_SUCCESS;
}

// Opens a session, creating the service's database at its first logon. The service is checked
// before the user, so an unknown alias gives ORA-12154 whatever the password.
sword OCILogon2(void *env, void *errp, void **svcp, const OraText *user, ub4 userLength, const OraText *password,
                ub4 passwordLength, const OraText *db, ub4 dbLength, ub4)
{
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!as<Env>(env, HTYPE_ENV) || !err || !svcp)
        return OCI_INVALID_HANDLE;
    // The texts come with their lengths and need not end in a zero, so each string is built from
    // pointer and length.
    const std::string service = upper(std::string(reinterpret_cast<const char *>(db), dbLength));
    bool known = false;
    for (const std::string &s : services())
        known = known || s == service;
    if (!known)
        return fail(err, 12154, "TNS:could not resolve the connect identifier specified");
    if (!validUser(std::string(reinterpret_cast<const char *>(user), userLength),
                   std::string(reinterpret_cast<const char *>(password), passwordLength)))
        return fail(err, 1017, "invalid username/password; logon denied");
    // Held over both the look-up and the creation, so that two threads logging on to a new service
    // end up with the same database.
    const std::lock_guard lock(g_lock);
    // A reference into the map: a service not seen before gets a null entry, which sqlite3_open
    // then fills in place.
    sqlite3 *&database = g_databases[service];
    if (!database) {
        // Each ":memory:" connection has a database of its own, so sharing this pointer is what
        // lets sessions see each other's tables.
        sqlite3_open(":memory:", &database);
        // What a session asks of its own link: the service is reached over plain TCP,
        // unless OCI_SUSTITUTO_PROTOCOLO names another protocol (tcps, beq…).
        sqlite3_create_function(database, "sys_context", 2, SQLITE_UTF8, nullptr, sysContext, nullptr, nullptr);
        sqlite3_exec(database, "CREATE TEMP VIEW dual AS SELECT 'X' AS dummy", nullptr, nullptr, nullptr);
    }
    auto *svc = new Svc;
    svc->db = database;
    svc->loggedOn = true;
    *svcp = svc;
    return OCI_SUCCESS;
}

// Ends the session but leaves the database open, so its tables are still there at the next logon.
sword OCILogoff(void *svcp, void *errp)
{
    auto *svc = as<Svc>(svcp, HTYPE_SVCCTX);
    if (!svc || !as<Err>(errp, HTYPE_ERROR) || !svc->loggedOn)
        return OCI_INVALID_HANDLE;
    delete svc;
    return OCI_SUCCESS;
}

// Compiles a statement and describes its columns. ALTER SYSTEM and EXPLAIN PLAN, which SQLite does
// not understand, are first replaced by SQL it can run.
sword OCIStmtPrepare2(void *svcp, void **stmtp, void *errp, const OraText *text, ub4 length, const OraText *, ub4, ub4,
                      ub4)
{
    auto *svc = as<Svc>(svcp, HTYPE_SVCCTX);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!svc || !err || !stmtp)
        return OCI_INVALID_HANDLE;
    if (!svc->loggedOn)
        return fail(err, 3114, "not connected to ORACLE");
    // Held by a unique_ptr until the end, so that each early return frees it; release() passes it
    // to the caller on success.
    auto stmt = std::make_unique<Stmt>();
    stmt->svc = svc;
    std::string sql(reinterpret_cast<const char *>(text), length);
    // ALTER SYSTEM is kept, not run: tests read what was sent from ALTER_SYSTEM_ENVIADO.
    if (upper(sql.substr(0, 13)) == "ALTER SYSTEM ") {
        sqlite3_exec(svc->db, "CREATE TABLE IF NOT EXISTS ALTER_SYSTEM_ENVIADO (TEXTO TEXT)", nullptr, nullptr, nullptr);
        std::string quoted;
        // Quotes are doubled so that the statement fits in a literal: KILL SESSION '12,34' is
        // written as KILL SESSION ''12,34''.
        for (char c : sql)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        // The row is inserted when the statement is executed, not here, so a statement prepared
        // but never executed leaves no trace.
        sql = "INSERT INTO ALTER_SYSTEM_ENVIADO VALUES ('" + quoted + "')";
    }
    // EXPLAIN PLAN writes SQLite's plan of the statement into PLAN_TABLE, in Oracle's words.
    static const std::string kExplicar = "EXPLAIN PLAN SET STATEMENT_ID = '";
    if (upper(sql.substr(0, kExplicar.size())) == kExplicar) {
        // Finds the quote closing the identifier, then the FOR after it. If either is missing para
        // ends as npos. Searching a copy in capitals is sound because upper() keeps the length, so
        // the offsets also hold in sql.
        const size_t fin = sql.find('\'', kExplicar.size());
        const size_t para = fin == std::string::npos ? fin : upper(sql).find(" FOR ", fin);
        if (para == std::string::npos)
            return fail(err, 905, "missing keyword");
        // LIMIT 0 reads no rows; the query only finds out whether the table exists, as it is not
        // created here.
        if (sqlite3_exec(svc->db, "SELECT 1 FROM PLAN_TABLE LIMIT 0", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(err, 2402, "PLAN_TABLE not found");
        // With "EXPLAIN PLAN SET STATEMENT_ID = 'P1' FOR SELECT * FROM T" the prefix has 33
        // characters, the closing quote is at 35 and " FOR " at 36. The identifier is P1, and the
        // statement starts at 41, five characters past para.
        const std::string id = sql.substr(kExplicar.size(), fin - kExplicar.size());
        const std::string sentencia = "EXPLAIN QUERY PLAN " + sql.substr(para + 5);
        sqlite3_stmt *plan = nullptr;
        if (sqlite3_prepare_v2(svc->db, sentencia.c_str(), int(sentencia.size()), &plan, nullptr) != SQLITE_OK)
            return sqliteError(err, svc->db);
        const auto texto = [](const std::string &t) {
            std::string q = "'";
            for (char c : t)
                q += c == '\'' ? std::string("''") : std::string(1, c);
            return q + "'";
        };
        // Writes one plan row. padre goes in unquoted, being a number or NULL. Cost and
        // cardinality are made up from the row number: row 0 gets 2 and 1000, row 5 gets 7 and
        // 6000.
        const auto insertar = [&](int fila, const std::string &padre, const std::string &operacion,
                                  const std::string &opciones, const std::string &objeto) {
            const std::string ins = "INSERT INTO PLAN_TABLE (STATEMENT_ID, ID, PARENT_ID, OPERATION, OPTIONS, "
                                    "OBJECT_NAME, COST, CARDINALITY) VALUES ("
                                    + texto(id) + ", " + std::to_string(fila) + ", " + padre + ", " + texto(operacion)
                                    + ", " + texto(opciones) + ", " + texto(objeto) + ", " + std::to_string(fila + 2)
                                    + ", " + std::to_string(1000 * (fila + 1)) + ")";
            sqlite3_exec(svc->db, ins.c_str(), nullptr, nullptr, nullptr);
        };
        // The root of the plan. SQLite's top-level steps name 0 as their parent, so they hang from
        // this row.
        insertar(0, "NULL", "SELECT STATEMENT", "", "");
        while (sqlite3_step(plan) == SQLITE_ROW) {
            const int fila = sqlite3_column_int(plan, 0);
            const int padre = sqlite3_column_int(plan, 1);
            const std::string detalle = reinterpret_cast<const char *>(sqlite3_column_text(plan, 3));
            // The second word of the detail: T in "SCAN T" and in "SEARCH T USING INDEX I (A=?)".
            const std::string tabla = detalle.substr(detalle.find(' ') + 1).substr(0, detalle.substr(detalle.find(' ') + 1).find(' '));
            const size_t indice = detalle.find("INDEX ");
            // "SCAN T" becomes TABLE ACCESS FULL on T, "SCAN T USING INDEX I" an INDEX FULL SCAN
            // on I, and "SEARCH T USING INDEX I (A=?)" an INDEX RANGE SCAN on I. A search naming
            // no index keeps the table as its object, and other steps keep SQLite's text as the
            // operation.
            if (detalle.rfind("SCAN ", 0) == 0 && indice == std::string::npos)
                insertar(fila, std::to_string(padre), "TABLE ACCESS", "FULL", tabla);
            else if (detalle.rfind("SCAN ", 0) == 0 || detalle.rfind("SEARCH ", 0) == 0)
                insertar(fila, std::to_string(padre), "INDEX", detalle.rfind("SCAN ", 0) == 0 ? "FULL SCAN" : "RANGE SCAN",
                         indice == std::string::npos ? tabla : detalle.substr(indice + 6, detalle.find(' ', indice + 6) - indice - 6));
            else
                insertar(fila, std::to_string(padre), detalle, "", "");
        }
        sqlite3_finalize(plan);
        // The plan rows are already written, so what is left to execute is a statement that
        // changes nothing and returns no columns.
        sql = "DELETE FROM PLAN_TABLE WHERE 0";
    }
    if (sqlite3_prepare_v2(svc->db, sql.c_str(), int(sql.size()), &stmt->st, nullptr) != SQLITE_OK)
        return sqliteError(err, svc->db);
    // SQLite accepts an empty text or a lone comment and gives no statement for it, so this needs
    // its own check.
    if (!stmt->st)
        return fail(err, 900, "invalid SQL statement");
    const int count = sqlite3_column_count(stmt->st);
    // A statement counts as a query when it returns columns, whatever its first word is.
    stmt->select = count > 0;
    for (int i = 0; i < count; ++i) {
        Column c;
        c.name = upper(sqlite3_column_name(stmt->st, i));
        c.type = oracleType(sqlite3_column_decltype(stmt->st, i), c.size);
        stmt->columns.push_back(c);
    }
    *stmtp = stmt.release();
    return OCI_SUCCESS;
}

// Frees the statement with its binds and defines. Column names and descriptions obtained from it
// must not be used afterwards.
sword OCIStmtRelease(void *stmtp, void *errp, const OraText *, ub4, ub4)
{
    auto *stmt = as<Stmt>(stmtp, HTYPE_STMT);
    if (!stmt || !as<Err>(errp, HTYPE_ERROR))
        return OCI_INVALID_HANDLE;
    sqlite3_finalize(stmt->st);
    delete stmt;
    return OCI_SUCCESS;
}

sword OCIBindByPos(void *stmtp, void **bindpp, void *errp, ub4 position, void *value, sb4 size, ub2 dty, void *ind,
                   ub2 *alen, ub2 *, ub4 maxarr, ub4 *, ub4)
{
    auto *stmt = as<Stmt>(stmtp, HTYPE_STMT);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!stmt || !err || !bindpp)
        return OCI_INVALID_HANDLE;
    // Positions count from 1 up to the highest parameter in the SQL.
    if (position == 0 || int(position) > sqlite3_bind_parameter_count(stmt->st))
        return fail(err, 1036, "illegal variable name/number");
    // Arrays and separate lengths are refused because OCIStmtExecute reads one value of exactly
    // the given size.
    if (alen || maxarr)
        return fail(err, 20000, "the stand-in binds one value of value_sz bytes");
    if (dty != SQLT_CHR && dty != SQLT_STR && dty != SQLT_LNG && dty != SQLT_BIN && dty != SQLT_LBI)
        return fail(err, 3115, "unsupported network datatype or representation");
    auto bind = std::make_unique<Bind>();
    bind->position = position;
    bind->value = static_cast<const char *>(value);
    bind->size = size;
    bind->dty = dty;
    bind->ind = static_cast<const sb2 *>(ind);
    *bindpp = bind.get();
    // The vector may move its pointers as it grows, but the Bind itself stays put, so the handle
    // given to the caller remains valid.
    stmt->binds.push_back(std::move(bind));
    return OCI_SUCCESS;
}

sword OCITransCommit(void *svcp, void *errp, ub4)
{
    return endTransaction(svcp, errp, "COMMIT");
}

sword OCITransRollback(void *svcp, void *errp, ub4)
{
    return endTransaction(svcp, errp, "ROLLBACK");
}

// Binds the values and runs the statement. A query is only made ready here; its rows are stepped
// by OCIStmtFetch2.
sword OCIStmtExecute(void *svcp, void *stmtp, void *errp, ub4 iters, ub4 rowoff, const void *, void *, ub4 mode)
{
    auto *svc = as<Svc>(svcp, HTYPE_SVCCTX);
    auto *stmt = as<Stmt>(stmtp, HTYPE_STMT);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!svc || !stmt || !err || stmt->svc != svc)
        return OCI_INVALID_HANDLE;
    if (rowoff != 0)
        return fail(err, 24333, "zero iteration count");
    if (!stmt->select && iters == 0)
        return fail(err, 24333, "zero iteration count");
    // Checked before anything is bound or run, so a pending break leaves the data untouched.
    if (svc->breakPending)
        return fail(err, 1013, "user requested cancel of current operation");
    if (stmt->select && iters > 0 && stmt->defines.empty())
        return fail(err, 24374, "define not done before fetch or execute and fetch");
    if (stmt->executed) {
        // SQLite refuses new values on a statement that has been stepped and not reset. Columns
        // and defines survive the reset.
        sqlite3_reset(stmt->st);
        stmt->rowCount = 0;
        stmt->done = false;
    }
    stmt->executed = true;
    // SQLITE_TRANSIENT has SQLite copy each value, so the caller's buffers are free again once
    // this call returns. Binary types go in as blobs, to keep their bytes from being treated as
    // text.
    for (const auto &b : stmt->binds) {
        const int n = int(b->position);
        if (b->ind && *b->ind == -1)
            sqlite3_bind_null(stmt->st, n);
        else if (b->dty == SQLT_BIN || b->dty == SQLT_LBI)
            sqlite3_bind_blob(stmt->st, n, b->value, b->size, SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(stmt->st, n, b->value, b->size, SQLITE_TRANSIENT);
    }
    if (!stmt->select) {
        // Without OCI_COMMIT_ON_SUCCESS a change waits for OCITransCommit, as on a server.
        if (!(mode & OCI_COMMIT_ON_SUCCESS) && sqlite3_get_autocommit(svc->db))
            sqlite3_exec(svc->db, "BEGIN", nullptr, nullptr, nullptr);
        const int rc = sqlite3_step(stmt->st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return sqliteError(err, svc->db);
        stmt->rowCount = ub4(sqlite3_changes(svc->db));
        // Also commits changes left open by earlier statements that ran without the flag, since
        // they share the transaction.
        if ((mode & OCI_COMMIT_ON_SUCCESS) && !sqlite3_get_autocommit(svc->db))
            sqlite3_exec(svc->db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return OCI_SUCCESS;
}

// Gives a description of column pos, counted from 1, which the caller frees with
// OCIDescriptorFree.
sword OCIParamGet(const void *h, ub4 type, void *errp, void **out, ub4 pos)
{
    auto *stmt = as<Stmt>(h, HTYPE_STMT);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (type != HTYPE_STMT || !stmt || !err || !out)
        return OCI_INVALID_HANDLE;
    // The columns are known since the prepare; the check is there to hold the caller to the order
    // of calls.
    if (!stmt->executed)
        return fail(err, 24338, "statement handle not executed");
    if (pos < 1 || pos > stmt->columns.size())
        return fail(err, 24334, "no descriptor for this position");
    auto *param = new Param;
    param->column = &stmt->columns[pos - 1];
    *out = param;
    return OCI_SUCCESS;
}

// The attribute decides what is written through value: a ub2 for types and sizes, a ub4 for
// counts, a pointer for the name. The caller's variable must have that width.
sword OCIAttrGet(const void *h, ub4 type, void *value, ub4 *size, ub4 attr, void *errp)
{
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!err || !value)
        return OCI_INVALID_HANDLE;
    if (type == HTYPE_STMT) {
        auto *stmt = as<Stmt>(h, HTYPE_STMT);
        if (!stmt)
            return OCI_INVALID_HANDLE;
        switch (attr) {
        case ATTR_STMT_TYPE:
            *static_cast<ub2 *>(value) = stmt->select ? 1 : 0;
            return OCI_SUCCESS;
        case ATTR_PARAM_COUNT:
            if (!stmt->executed)
                return fail(err, 24338, "statement handle not executed");
            *static_cast<ub4 *>(value) = ub4(stmt->columns.size());
            return OCI_SUCCESS;
        case ATTR_ROW_COUNT:
            *static_cast<ub4 *>(value) = stmt->rowCount;
            return OCI_SUCCESS;
        // The rows of the last fetch, not the total: 250 rows read 100 at a time leave 50 here and
        // 250 in ATTR_ROW_COUNT.
        case ATTR_ROWS_FETCHED:
            *static_cast<ub4 *>(value) = stmt->lastFetched;
            return OCI_SUCCESS;
        }
        return fail(err, 24315, "illegal attribute type");
    }
    if (type == DTYPE_PARAM) {
        auto *param = as<Param>(h, DTYPE_PARAM);
        if (!param)
            return OCI_INVALID_HANDLE;
        switch (attr) {
        case ATTR_DATA_TYPE:
            *static_cast<ub2 *>(value) = param->column->type;
            return OCI_SUCCESS;
        case ATTR_DATA_SIZE:
            *static_cast<ub2 *>(value) = param->column->size;
            return OCI_SUCCESS;
        // Lends the column's own string. It outlives the descriptor but not the statement.
        case ATTR_NAME:
            *static_cast<const OraText **>(value) = reinterpret_cast<const OraText *>(param->column->name.c_str());
            if (size)
                *size = ub4(param->column->name.size());
            return OCI_SUCCESS;
        }
        return fail(err, 24315, "illegal attribute type");
    }
    return OCI_INVALID_HANDLE;
}

// Registers the destination of one column. It must come after the execute and, for each column,
// before the first fetch.
sword OCIDefineByPos(void *stmtp, void **defnp, void *errp, ub4 position, void *value, sb4 width, ub2 dty, void *ind,
                     ub2 *rlen, ub2 *, ub4 mode)
{
    auto *stmt = as<Stmt>(stmtp, HTYPE_STMT);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!stmt || !err || !defnp)
        return OCI_INVALID_HANDLE;
    if (!stmt->executed || !stmt->select)
        return fail(err, 24338, "statement handle not executed");
    if (position < 1 || position > stmt->columns.size())
        return fail(err, 1007, "variable not in select list");
    if (dty != SQLT_STR && dty != SQLT_LVC && dty != SQLT_BIN && dty != SQLT_CHR)
        return fail(err, 932, "inconsistent datatypes");
    // The form with a leading length is accepted for LONG columns alone.
    if (dty == SQLT_LVC && stmt->columns[position - 1].type != SQLT_LNG)
        return fail(err, 932, "inconsistent datatypes");
    const bool dynamic = (mode & OCI_DYNAMIC_FETCH) != 0;
    if ((!value && !dynamic) || width <= 0)
        return fail(err, 24317, "define not done before fetch or execute and fetch");
    // Sized for all the columns at once, so that they can be defined in any order.
    stmt->defines.resize(stmt->columns.size());
    auto define = std::make_unique<Define>();
    define->value = static_cast<char *>(value);
    define->width = width;
    define->dty = dty;
    define->ind = static_cast<sb2 *>(ind);
    define->rlen = rlen;
    define->dynamic = dynamic;
    *defnp = define.get();
    // Defining a position again destroys the earlier Define, and the handle given for it stops
    // being valid.
    stmt->defines[position - 1] = std::move(define);
    return OCI_SUCCESS;
}

// Steps up to rows rows and delivers each column to its define. OCI_NO_DATA can come together with
// a last, partial batch.
sword OCIStmtFetch2(void *stmtp, void *errp, ub4 rows, ub2 orientation, sb4, ub4)
{
    auto *stmt = as<Stmt>(stmtp, HTYPE_STMT);
    auto *err = as<Err>(errp, HTYPE_ERROR);
    if (!stmt || !err)
        return OCI_INVALID_HANDLE;
    if (!stmt->executed || !stmt->select)
        return fail(err, 1002, "fetch out of sequence");
    if (stmt->svc->breakPending)
        return fail(err, 1013, "user requested cancel of current operation");
    if (orientation != 2)
        return fail(err, 24391, "invalid fetch operation");
    // Each define must exist, and a dynamic one must have received its callback through
    // OCIDefineDynamic.
    for (const auto &d : stmt->defines) {
        if (!d || (d->dynamic && !d->callback))
            return fail(err, 24374, "define not done before fetch or execute and fetch");
    }
    // Catches the case of no defines at all, which the loop above passes without a look.
    if (stmt->defines.size() != stmt->columns.size())
        return fail(err, 24374, "define not done before fetch or execute and fetch");
    stmt->lastFetched = 0;
    while (stmt->lastFetched < rows && !stmt->done) {
        const int rc = sqlite3_step(stmt->st);
        if (rc == SQLITE_DONE) {
            stmt->done = true;
            break;
        }
        if (rc != SQLITE_ROW)
            return sqliteError(err, stmt->svc->db);
        const ub4 r = stmt->lastFetched;
        for (size_t c = 0; c < stmt->columns.size(); ++c) {
            Define &d = *stmt->defines[c];
            const bool null = sqlite3_column_type(stmt->st, int(c)) == SQLITE_NULL;
            if (d.dynamic) {
                // Piece by piece, each into the buffer the callback gives.
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt->st, int(c)));
                // A NULL or empty value has total 0, yet the loop below still runs once, so the
                // callback learns of it with a length of 0.
                const size_t total = null ? 0 : size_t(sqlite3_column_bytes(stmt->st, int(c)));
                size_t sent = 0;
                ub1 piece = OCI_FIRST_PIECE;
                // Ten bytes with buffers of four go as 4, 4 and 2: the first request is
                // OCI_FIRST_PIECE, the others OCI_NEXT_PIECE.
                for (;;) {
                    void *buffer = nullptr;
                    ub4 *length = nullptr;
                    void *indicator = nullptr;
                    ub2 *code = nullptr;
                    // A copy, so whatever the callback writes there does not change the loop's own
                    // state.
                    ub1 asked = piece;
                    if (d.callback(d.context, &d, r, &buffer, &length, &asked, &indicator, &code) != OCI_CONTINUE)
                        return fail(err, 24343, "user defined callback error");
                    // A buffer of length 0 would never move the value forward, and the loop would
                    // not end.
                    if (!buffer || !length || *length == 0)
                        return fail(err, 3130, "the buffer for the next piece to be fetched is required");
                    // On entry length holds the room in the buffer; below it is set to the bytes
                    // really written.
                    const size_t n = std::min<size_t>(*length, total - sent);
                    if (n > 0)
                        std::memcpy(buffer, bytes + sent, n);
                    *length = ub4(n);
                    sent += n;
                    if (indicator)
                        *static_cast<sb2 *>(indicator) = null ? -1 : 0;
                    if (sent >= total)
                        break;
                    piece = OCI_NEXT_PIECE;
                }
                continue;
            }
            // Multiplied as size_t so that large batches do not overflow: row 99 with slots of
            // 4001 bytes starts at 396099.
            char *slot = d.value + size_t(r) * size_t(d.width);
            if (d.ind)
                d.ind[r] = null ? -1 : 0;
            // The slot and its length keep their old contents for a NULL, so the caller has to
            // look at the indicator first.
            if (null)
                continue;
            // An empty text has no bytes at all: SQLite gives no pointer for it.
            static const char kNada = 0;
            const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt->st, int(c)));
            const char *bytes = blob ? blob : &kNada;
            sb4 length = blob ? sqlite3_column_bytes(stmt->st, int(c)) : 0;
            if (d.dty == SQLT_LVC) {
                // Four bytes of the slot hold the length, so a width of 100 takes 96 bytes of data
                // and anything longer is cut.
                length = std::min(length, d.width - 4);
                std::memcpy(slot, &length, 4);
                std::memcpy(slot + 4, bytes, size_t(length));
            } else if (d.dty == SQLT_STR) {
                // One byte is kept for the terminator: a width of 10 takes 9 bytes of text.
                length = std::min(length, d.width - 1);
                std::memcpy(slot, bytes, size_t(length));
                slot[length] = '\0';
            } else {
                length = std::min(length, d.width);
                std::memcpy(slot, bytes, size_t(length));
            }
            // The length after any cut, without prefix or terminator, limited to what a ub2 can
            // hold.
            if (d.rlen)
                d.rlen[r] = ub2(std::min<sb4>(length, 65535));
        }
        ++stmt->lastFetched;
        ++stmt->rowCount;
    }
    // Five rows asked three at a time give OCI_SUCCESS with 3, then OCI_NO_DATA with 2. With
    // exactly three rows the second call gives OCI_NO_DATA with 0, so the caller must read the
    // count in either case.
    if (stmt->lastFetched < rows)
        return OCI_NO_DATA;
    return OCI_SUCCESS;
}

// Attaches the callback that supplies buffers. It comes between OCIDefineByPos with
// OCI_DYNAMIC_FETCH and the first fetch; a define made without that mode is refused.
sword OCIDefineDynamic(void *defnp, void *errp, void *context, Callback callback)
{
    auto *define = as<Define>(defnp, HTYPE_DEFINE);
    if (!define || !as<Err>(errp, HTYPE_ERROR) || !callback)
        return OCI_INVALID_HANDLE;
    if (!define->dynamic)
        return fail(static_cast<Err *>(errp), 24316, "illegal handle type");
    define->context = context;
    define->callback = callback;
    return OCI_SUCCESS;
}

// Stops what runs on the session's database; the call that was running fails with ORA-01013.
sword OCIBreak(void *svcp, void *errp)
{
    auto *svc = as<Svc>(svcp, HTYPE_SVCCTX);
    if (!svc || !as<Err>(errp, HTYPE_ERROR))
        return OCI_INVALID_HANDLE;
    // Set before the interrupt, which affects only what is running at that moment; the flag is
    // what stops an execute or fetch that begins later. It is atomic because the break may come
    // from another thread.
    svc->breakPending = true;
    if (svc->db)
        sqlite3_interrupt(svc->db);
    return OCI_SUCCESS;
}

// Until this is called, each execute and fetch of the session fails with ORA-01013.
sword OCIReset(void *svcp, void *errp)
{
    auto *svc = as<Svc>(svcp, HTYPE_SVCCTX);
    if (!svc || !as<Err>(errp, HTYPE_ERROR))
        return OCI_INVALID_HANDLE;
    svc->breakPending = false;
    return OCI_SUCCESS;
}

sword OCIErrorGet(void *h, ub4 record, OraText *, sb4 *code, OraText *buffer, ub4 size, ub4 type)
{
    auto *err = as<Err>(h, HTYPE_ERROR);
    if (type != HTYPE_ERROR || !err || !buffer || size == 0)
        return OCI_INVALID_HANDLE;
    // There is one record per handle, so a caller asking for record 2 gets OCI_NO_DATA and its
    // loop ends.
    if (record != 1 || err->message.empty())
        return OCI_NO_DATA;
    if (code)
        *code = err->code;
    const std::string text = err->message + "\n";
    std::strncpy(reinterpret_cast<char *>(buffer), text.c_str(), size - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand;
    // a longer message is cut to size - 1 bytes.
    buffer[size - 1] = '\0';
    return OCI_SUCCESS;
}

} // extern "C"
