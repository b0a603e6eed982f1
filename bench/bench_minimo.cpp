// The floors the program is measured against: the least a client can do with the same
// libraries, with no grid, no store and no threads.
//   bench_minimo filas SQL               MariaDB C API, mysql_use_result, rows read and dropped
//   bench_minimo guardar SQL             the same, every value kept: a length byte or two and
//                                        its bytes, one after another in 2 MB arenas
//   bench_minimo odbc DSN SQL            ODBC, every column bound as text, SQLFetch row by row
//   bench_minimo odbc-guardar DSN SQL    the same, every value kept as guardar keeps it
//   bench_minimo sentencias FICHERO      each line of FICHERO sent as one statement, autocommit
//   bench_minimo xlsx SQL FICHERO.xlsx   the rows written by libxlsxwriter alone
//   bench_minimo csv SQL FICHERO         the rows written as CSV as they arrive, the file
//                                        synced and renamed into place as the program does
//   bench_minimo csv-memoria SQL FICHERO the same CSV from rows read whole first; only the
//                                        writing is timed
// The server and its login come from the TARVENIX_MYSQL_* variables (ODBC: user and
// password only). Prints key=value figures on one line.
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

// Milliseconds with their fraction. The clock is steady, so a change of the system's time during a
// run cannot bend a figure.
double ms(Reloj::time_point desde)
{
    return std::chrono::duration<double, std::milli>(Reloj::now() - desde).count();
}

// An unset variable comes back as an empty string, not null, so callers can hand it straight to
// atoi or join it to a std::string.
const char *variable(const char *nombre)
{
    const char *valor = std::getenv(nombre);
    return valor ? valor : "";
}

// Returns an open connection that the caller closes; a failed login prints the server's or
// library's message and ends the process. An unset port becomes 0 through atoi, which the client
// library takes as its default port.
MYSQL *conectar()
{
    MYSQL *m = mysql_init(nullptr);
    // Options count only when set before the connection is made.
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, variable("TARVENIX_MYSQL_HOST"), variable("TARVENIX_MYSQL_USER"),
                            variable("TARVENIX_MYSQL_PASSWORD"), variable("TARVENIX_MYSQL_DATABASE"),
                            unsigned(std::atoi(variable("TARVENIX_MYSQL_PORT"))), nullptr, 0)) {
        std::fprintf(stderr, "%s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

// The message lives in the connection, so m must still be open here. It does not return, so
// callers use their results afterwards without another check.
[[noreturn]] void fallo(MYSQL *m)
{
    std::fprintf(stderr, "%s\n", mysql_error(m));
    std::exit(1);
}

// The rows of sql as the server sends them, read one at a time.
MYSQL_RES *abrirResultado(MYSQL *m, const char *sql)
{
    if (mysql_real_query(m, sql, std::strlen(sql)) != 0)
        fallo(m);
    // Rows are not gathered in the client: each fetch takes them off the connection, which accepts
    // no other statement until the last has been read. Null also comes back for a statement
    // without a result set, so sql has to be a query.
    MYSQL_RES *r = mysql_use_result(m);
    if (!r)
        fallo(m);
    return r;
}

// Where the values are kept: what holding a result costs at the least.
class Guardado
{
public:
    // Copies the value, since the caller's row buffer is reused at the next fetch. Two bytes of
    // length go before it, so an empty value still takes two bytes.
    void guardar(const char *valor, size_t largo)
    {
        const size_t hace = largo + 2;
        // What is left of the current arena is abandoned when the value does not fit. A value
        // larger than an arena gets one of exactly its own size. The memory is not zeroed first,
        // so that cost stays out of the figures.
        if (hace > m_libre) {
            m_libre = std::max(kArena, hace);
            m_arenas.push_back(std::make_unique_for_overwrite<char[]>(m_libre));
            m_sitio = m_arenas.back().get();
        }
        // Low seven bits first, then the rest: a length of 300 is kept as 44 and 2, since 2 * 128
        // + 44 = 300.
        m_sitio[0] = char(largo & 0x7F);
        m_sitio[1] = char(largo >> 7);
        std::memcpy(m_sitio + 2, valor, largo);
        m_sitio += hace;
        m_libre -= hace;
    }

private:
    static constexpr size_t kArena = 2 * 1024 * 1024;
    // Owns the memory until the object goes. When the vector grows only the pointers move, not the
    // arenas, so m_sitio stays good.
    std::vector<std::unique_ptr<char[]>> m_arenas;
    char *m_sitio = nullptr;
    // Bytes left after m_sitio in the last arena. Starting at 0 makes the first value allocate
    // one, even an empty value.
    size_t m_libre = 0;
};

// Connecting is left out of the times; the query itself is in them. primeras stays at -1 when no
// row comes.
int filas(const char *sql, bool guardar)
{
    Guardado guardado;
    MYSQL *m = conectar();
    const auto inicio = Reloj::now();
    MYSQL_RES *r = abrirResultado(m, sql);
    const unsigned columnas = mysql_num_fields(r);
    long long n = 0;
    long long bytes = 0;
    double primeras = -1;
    while (MYSQL_ROW fila = mysql_fetch_row(r)) {
        // The lengths belong to the row just fetched and have to be asked for again on each one.
        const unsigned long *largos = mysql_fetch_lengths(r);
        for (unsigned c = 0; c < columnas; ++c) {
            bytes += fila[c] ? (long long)largos[c] : 0;
            if (guardar)
                guardado.guardar(fila[c] ? fila[c] : "", fila[c] ? largos[c] : 0);
        }
        // Taken once the first row has been counted and, if asked, kept.
        if (n++ == 0)
            primeras = ms(inicio);
    }
    // A null row means either the end or a connection lost halfway; only the error number tells
    // them apart.
    if (mysql_errno(m))
        fallo(m);
    const double todas = ms(inicio);
    mysql_free_result(r);
    mysql_close(m);
    std::printf("filas=%lld bytes=%lld primeras_ms=%.1f todas_ms=%.1f\n", n, bytes, primeras, todas);
    return 0;
}

// Success with information passes as success. Otherwise the first diagnostic record is printed and
// the process ends; tipo must be the kind of handle that h is, or no record can be read.
void comprobar(SQLRETURN rc, SQLSMALLINT tipo, SQLHANDLE h, const char *donde)
{
    if (SQL_SUCCEEDED(rc))
        return;
    SQLCHAR estado[6] = {};
    SQLCHAR texto[512] = {};
    SQLINTEGER nativo = 0;
    SQLSMALLINT largo = 0;
    SQLGetDiagRec(tipo, h, 1, estado, &nativo, texto, sizeof texto, &largo);
    std::fprintf(stderr, "%s: %s %s\n", donde, estado, texto);
    std::exit(1);
}

// The handles depend on one another: environment, connection, statement, made in that order and
// released in the reverse one.
int odbc(const char *dsn, const char *sql, bool guardar)
{
    Guardado guardado;
    SQLHENV entorno = SQL_NULL_HENV;
    SQLHDBC enlace = SQL_NULL_HDBC;
    SQLHSTMT sentencia = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &entorno);
    // The version has to be declared before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(entorno, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, entorno, &enlace);
    const std::string cadena = std::string("DSN=") + dsn + ";UID=" + variable("TARVENIX_MYSQL_USER")
                               + ";PWD=" + variable("TARVENIX_MYSQL_PASSWORD") + ";";
    comprobar(SQLDriverConnect(enlace, nullptr, (SQLCHAR *)cadena.c_str(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, enlace, "SQLDriverConnect");
    SQLAllocHandle(SQL_HANDLE_STMT, enlace, &sentencia);
    const auto inicio = Reloj::now();
    comprobar(SQLExecDirect(sentencia, (SQLCHAR *)sql, SQL_NTS), SQL_HANDLE_STMT, sentencia, "SQLExecDirect");
    SQLSMALLINT columnas = 0;
    SQLNumResultCols(sentencia, &columnas);
    // Room for each column's text, its closing zero included; column c starts at c * 4096, so the
    // third one at 8192.
    constexpr SQLLEN kAncho = 4096;
    // Neither vector may change size once bound: the driver writes to these addresses at every
    // fetch.
    std::vector<char> buffers(size_t(columnas) * kAncho);
    std::vector<SQLLEN> indicadores(columnas);
    for (SQLSMALLINT c = 0; c < columnas; ++c)
        SQLBindCol(sentencia, SQLUSMALLINT(c + 1), SQL_C_CHAR, &buffers[size_t(c) * kAncho], kAncho, &indicadores[c]);
    long long n = 0;
    long long bytes = 0;
    double primeras = -1;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(sentencia))) {
        for (SQLSMALLINT c = 0; c < columnas; ++c) {
            // The indicator holds the value's length, or a negative mark for NULL, which counts as
            // no bytes.
            bytes += indicadores[c] > 0 ? indicadores[c] : 0;
            if (guardar)
                guardado.guardar(&buffers[size_t(c) * kAncho], indicadores[c] > 0 ? size_t(indicadores[c]) : 0);
        }
        if (n++ == 0)
            primeras = ms(inicio);
    }
    // SQL_NO_DATA is the normal end; any other code that stopped the loop is an error.
    if (rc != SQL_NO_DATA)
        comprobar(rc, SQL_HANDLE_STMT, sentencia, "SQLFetch");
    const double todas = ms(inicio);
    SQLFreeHandle(SQL_HANDLE_STMT, sentencia);
    SQLDisconnect(enlace);
    SQLFreeHandle(SQL_HANDLE_DBC, enlace);
    SQLFreeHandle(SQL_HANDLE_ENV, entorno);
    std::printf("filas=%lld bytes=%lld primeras_ms=%.1f todas_ms=%.1f\n", n, bytes, primeras, todas);
    return 0;
}

// The file is read whole before connecting, so disk reading is not timed. A statement must fit on
// one line, and the first that fails ends the run.
int sentencias(const char *fichero)
{
    std::ifstream entrada(fichero);
    if (!entrada) {
        std::fprintf(stderr, "no se puede leer %s\n", fichero);
        return 1;
    }
    std::vector<std::string> lineas;
    for (std::string linea; std::getline(entrada, linea);) {
        // Strips endings in any mix: "COMMIT;" with a carriage return becomes "COMMIT", and a line
        // holding only ";" becomes empty and is not sent.
        while (!linea.empty() && (linea.back() == '\r' || linea.back() == ';'))
            linea.pop_back();
        if (!linea.empty())
            lineas.push_back(std::move(linea));
    }
    MYSQL *m = conectar();
    const auto inicio = Reloj::now();
    for (const std::string &sql : lineas) {
        if (mysql_real_query(m, sql.data(), sql.size()) != 0)
            fallo(m);
        // A result has to be taken off the connection before the next statement can go; statements
        // without one give null here.
        if (MYSQL_RES *r = mysql_store_result(m))
            mysql_free_result(r);
    }
    const double todas = ms(inicio);
    mysql_close(m);
    std::printf("sentencias=%zu todas_ms=%.1f\n", lineas.size(), todas);
    return 0;
}

// The time covers the query, the reading and the closing of the workbook, because rows are written
// as they arrive.
int xlsx(const char *sql, const char *fichero)
{
    MYSQL *m = conectar();
    const auto inicio = Reloj::now();
    MYSQL_RES *r = abrirResultado(m, sql);
    lxw_workbook_options opciones{};
    // Each row is flushed when the next one begins, so cells must be written in row order, as the
    // loop below does.
    opciones.constant_memory = LXW_TRUE;
    lxw_workbook *libro = workbook_new_opt(fichero, &opciones);
    lxw_worksheet *hoja = workbook_add_worksheet(libro, "Resultado");
    // Dates as dates, as the program writes them.
    lxw_format *fecha = workbook_add_format(libro);
    // A sheet stores a date as a number; without a format it would be shown as one.
    format_set_num_format(fecha, "yyyy-mm-dd");
    lxw_format *fechaHora = workbook_add_format(libro);
    format_set_num_format(fechaHora, "yyyy-mm-dd hh:mm:ss");
    const unsigned columnas = mysql_num_fields(r);
    const MYSQL_FIELD *campos = mysql_fetch_fields(r);
    for (unsigned c = 0; c < columnas; ++c)
        worksheet_write_string(hoja, 0, lxw_col_t(c), campos[c].name, nullptr);
    // Both the row count and the sheet row: the headings take row 0, so the first record goes to
    // row 1.
    lxw_row_t n = 0;
    std::string texto;
    while (MYSQL_ROW fila = mysql_fetch_row(r)) {
        ++n;
        const unsigned long *largos = mysql_fetch_lengths(r);
        for (unsigned c = 0; c < columnas; ++c) {
            // NULL leaves the cell empty.
            if (!fila[c])
                continue;
            // Zeroed for every value, so a plain date carries no time from an earlier cell.
            lxw_datetime d{};
            const enum_field_types tipo = campos[c].type;
            if (IS_NUM(tipo)) {
                worksheet_write_number(hoja, n, lxw_col_t(c), std::strtod(fila[c], nullptr), nullptr);
            } else if (tipo == MYSQL_TYPE_DATE && std::sscanf(fila[c], "%d-%d-%d", &d.year, &d.month, &d.day) == 3) {
                worksheet_write_datetime(hoja, n, lxw_col_t(c), &d, fecha);
            } else if ((tipo == MYSQL_TYPE_DATETIME || tipo == MYSQL_TYPE_TIMESTAMP)
                       && std::sscanf(fila[c], "%d-%d-%d %d:%d:%lf", &d.year, &d.month, &d.day, &d.hour, &d.min, &d.sec) == 6) {
                worksheet_write_datetime(hoja, n, lxw_col_t(c), &d, fechaHora);
            } else {
                // Also reached by a date or time whose text does not parse: it is written as it
                // came.
                texto.assign(fila[c], largos[c]);
                worksheet_write_string(hoja, n, lxw_col_t(c), texto.c_str(), nullptr);
            }
        }
    }
    mysql_free_result(r);
    mysql_close(m);
    // Assembles the file and frees the workbook with its sheet and formats, so nothing of libro
    // may be used afterwards.
    if (workbook_close(libro) != LXW_NO_ERROR) {
        std::fprintf(stderr, "no se pudo escribir %s\n", fichero);
        return 1;
    }
    std::printf("filas=%u todas_ms=%.1f\n", n, ms(inicio));
    return 0;
}

// CSV as the program writes it: comma, a field quoted (its quotes doubled) when it holds a
// comma, a quote or a line break, CR LF after each row; into a buffer written by blocks.
struct Csv
{
    // Not closed by the struct: whoever opened it calls volcar() for the last block and then
    // closes it.
    int fd;
    std::string datos;
    void campo(const char *v, size_t n)
    {
        // Most fields need no quotes and are copied in one go. Otherwise a"b,c is written as
        // "a""b,c".
        if (!std::memchr(v, ',', n) && !std::memchr(v, '"', n) && !std::memchr(v, '\r', n) && !std::memchr(v, '\n', n)) {
            datos.append(v, n);
        } else {
            datos += '"';
            for (size_t i = 0; i < n; ++i) {
                if (v[i] == '"')
                    datos += '"';
                datos += v[i];
            }
            datos += '"';
        }
    }
    void finDeFila()
    {
        datos += "\r\n";
        // Looked at only between rows, so a block can exceed 256 KB by part of a row.
        if (datos.size() >= 256 * 1024)
            volcar();
    }
    void volcar()
    {
        // A write that takes fewer bytes than asked counts as a failure.
        if (::write(fd, datos.data(), datos.size()) != ssize_t(datos.size())) {
            std::perror("write");
            std::exit(1);
        }
        // Keeps the capacity, so the buffer is not allocated again for each block.
        datos.clear();
    }
};

// Both modes share the query, the headings and the final steps; enMemoria decides whether fields
// are formatted as rows arrive or after the last one.
int csv(const char *sql, const char *fichero, bool enMemoria)
{
    MYSQL *m = conectar();
    auto inicio = Reloj::now();
    MYSQL_RES *r = abrirResultado(m, sql);
    const unsigned columnas = mysql_num_fields(r);
    const MYSQL_FIELD *campos = mysql_fetch_fields(r);
    // Beside the target, so the rename stays within one file system and replaces the old file in a
    // single step.
    const std::string aparte = std::string(fichero) + ".parte";
    Csv salida{::open(aparte.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), {}};
    if (salida.fd < 0) {
        std::perror(fichero);
        return 1;
    }
    salida.datos.reserve(512 * 1024);
    for (unsigned c = 0; c < columnas; ++c) {
        if (c > 0)
            salida.datos += ',';
        salida.campo(campos[c].name, std::strlen(campos[c].name));
    }
    salida.finDeFila();
    // Read whole first: every value one after another, each with its length (-1 for NULL).
    std::string valores;
    std::vector<long long> largos;
    long long n = 0;
    while (MYSQL_ROW fila = mysql_fetch_row(r)) {
        const unsigned long *l = mysql_fetch_lengths(r);
        ++n;
        for (unsigned c = 0; c < columnas; ++c) {
            if (enMemoria) {
                largos.push_back(fila[c] ? (long long)l[c] : -1);
                if (fila[c])
                    valores.append(fila[c], l[c]);
                continue;
            }
            // The comma goes in even before a NULL, which keeps the columns aligned: 1, NULL, 3
            // becomes 1,,3.
            if (c > 0)
                salida.datos += ',';
            if (fila[c])
                salida.campo(fila[c], l[c]);
        }
        if (!enMemoria)
            salida.finDeFila();
    }
    if (mysql_errno(m))
        fallo(m);
    mysql_free_result(r);
    mysql_close(m);
    if (enMemoria) {
        // The clock starts again, leaving the query and the reading out of the figure.
        inicio = Reloj::now();
        const char *v = valores.data();
        for (size_t i = 0; i < largos.size(); ++i) {
            // The lengths run on without row marks, so the position gives the column. With three
            // columns, index 4 is the second field of the second row and takes a comma; index 5 is
            // its last and ends the row.
            if (i % columnas > 0)
                salida.datos += ',';
            // A NULL has no bytes in valores, so v stays where it is; an empty value has length 0
            // and moves it by nothing.
            if (largos[i] >= 0) {
                salida.campo(v, size_t(largos[i]));
                v += largos[i];
            }
            if (i % columnas == columnas - 1)
                salida.finDeFila();
        }
    }
    // The rows since the last full block are still in the buffer.
    salida.volcar();
    // The order matters: data on disk, descriptor closed, then the new name. Any failure stops the
    // chain, so an existing file is replaced only by a complete one.
    if (::fdatasync(salida.fd) != 0 || ::close(salida.fd) != 0 || std::rename(aparte.c_str(), fichero) != 0) {
        std::perror(fichero);
        return 1;
    }
    std::printf("filas=%lld %s=%.1f\n", n, enMemoria ? "exportacion_ms" : "todas_ms", ms(inicio));
    return 0;
}

} // namespace

// The argument count must match exactly. A wrong call returns 2, a run that fails returns 1.
int main(int argc, char **argv)
{
    const std::string modo = argc > 1 ? argv[1] : "";
    if ((modo == "filas" || modo == "guardar") && argc == 3)
        return filas(argv[2], modo == "guardar");
    if ((modo == "odbc" || modo == "odbc-guardar") && argc == 4)
        return odbc(argv[2], argv[3], modo == "odbc-guardar");
    if (modo == "sentencias" && argc == 3)
        return sentencias(argv[2]);
    if ((modo == "csv" || modo == "csv-memoria") && argc == 4)
        return csv(argv[2], argv[3], modo == "csv-memoria");
    if (modo == "xlsx" && argc == 4)
        return xlsx(argv[2], argv[3]);
    std::fprintf(stderr, "uso: bench_minimo filas SQL | guardar SQL | odbc[-guardar] DSN SQL | sentencias FICHERO | xlsx SQL FICHERO.xlsx | csv[-memoria] SQL FICHERO\n");
    return 2;
}
