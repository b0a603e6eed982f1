/*
 * Produces the SQL text that recreates a database object, and counts a table's rows. A request
 * takes what it needs from the catalog first, then queues a quiet job on the catalog's connection;
 * the job reads the server and replies with a plain value. MySQL is asked for the statement
 * itself, Oracle is asked first and its data dictionary serves as the fallback, and for ODBC a
 * table is rebuilt from the driver's metadata. Both rebuilding paths meet in one CREATE TABLE
 * writer, and every text that was put together rather than given is flagged as such. Failures
 * inside the job travel as DbError and reach the caller as a message.
 */
#include "DdlObjeto.h"

#include "platform/db/Connection.h"
#include "platform/db/SmallResult.h"

#include <QPointer>

namespace DdlObjeto {

namespace {

using Familia = Catalogo::Familia;
using Tipo = Catalogo::Tipo;

// Runs a query on the worker and keeps its rows; what the server refuses throws.
struct Filas
{
    // Declared as a member so the rows outlive the execute call: callers build a Filas and read r
    // straight afterwards, with no separate step to run the query.
    SmallResult r;
    Filas(const JobContext &contexto, const QString &sql) { contexto.openSession().execute(sql, &r, contexto.cancel()); }
};

// Tells the errors that must go on up to the caller from those a fallback may answer. With the
// connection lost or the user having cancelled, more queries would either fail again or ignore the
// cancellation.
bool seDebeSeguir(const DbError &error)
{
    return error.connectionLost() || error.category() == DbError::Category::Cancelada;
}

// The result goes behind a "--" comment, which ends with its line: a second line of a server
// message would be read as SQL. "ORA-31603: x\nORA-06512: y" gives "ORA-31603: x".
QString primeraLinea(const QString &texto)
{
    return texto.section(u'\n', 0, 0).trimmed();
}

// Here nombre is already qualified and quoted, since it goes into SHOW CREATE as it stands.
QString ddlMySQL(const JobContext &contexto, Tipo tipo, const QString &nombre)
{
    struct Forma
    {
        const char *palabra;
        const char *columna;
    };
    // Pairs the word after SHOW CREATE with the heading of the result column that holds the text.
    // The heading does not always follow the word: a trigger answers under "SQL Original
    // Statement", a sequence under "Create Table".
    const Forma forma = [tipo]() -> Forma {
        switch (tipo) {
        case Tipo::Vista: return {"VIEW", "Create View"};
        case Tipo::Procedimiento: return {"PROCEDURE", "Create Procedure"};
        case Tipo::Funcion: return {"FUNCTION", "Create Function"};
        case Tipo::Disparador: return {"TRIGGER", "SQL Original Statement"};
        case Tipo::Evento: return {"EVENT", "Create Event"};
        case Tipo::Secuencia: return {"SEQUENCE", "Create Table"};
        default: return {"TABLE", "Create Table"};
        }
    }();
    Filas filas(contexto, QStringLiteral("SHOW CREATE %1 %2").arg(QLatin1String(forma.palabra), nombre));
    // Looked up by heading because its position varies with the kind of object: SHOW CREATE TABLE
    // has it second, while SHOW CREATE PROCEDURE puts sql_mode before it.
    const int columna = filas.r.column(QString::fromLatin1(forma.columna));
    if (filas.r.rowCount() == 0 || columna < 0)
        throw DbError(QStringLiteral("El servidor no dio el DDL de %1.").arg(nombre));
    // A routine's body is hidden from whoever neither owns it nor may read mysql.proc.
    if (filas.r.isNull(0, columna))
        throw DbError(QStringLiteral("El servidor no muestra el texto de %1: hace falta ser su dueño o tener permiso "
                                     "de lectura sobre sus rutinas.").arg(nombre));
    return filas.r.text(0, columna);
}

// The word serves both as the object type for DBMS_METADATA.GET_DDL and as the TYPE to look for in
// ALL_SOURCE, so it must be valid in both. Kinds without a case of their own count as TABLE.
const char *tipoOracle(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Vista: return "VIEW";
    case Tipo::Procedimiento: return "PROCEDURE";
    case Tipo::Funcion: return "FUNCTION";
    case Tipo::Paquete: return "PACKAGE";
    case Tipo::Secuencia: return "SEQUENCE";
    case Tipo::Sinonimo: return "SYNONYM";
    case Tipo::Disparador: return "TRIGGER";
    default: return "TABLE";
    }
}

// The DDL of an Oracle object from the data dictionary, for a user who may not call
// DBMS_METADATA on it.
QString reconstruirOracle(const JobContext &contexto, Tipo tipo, const QString &owner, const QString &nombre,
                          const QString &nombreCompleto, const NombresSQL::Dialecto &dialecto)
{
    // n is the name as an SQL literal, to compare with dictionary columns. owner goes into the
    // same queries without quotes added, so it must arrive as ready SQL; nombreCompleto is only
    // for the text produced.
    const QString n = Catalogo::literal(nombre, Familia::Oracle);
    switch (tipo) {
    case Tipo::Vista: {
        Filas filas(contexto, QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = %1 AND VIEW_NAME = %2").arg(owner, n));
        return QStringLiteral("CREATE OR REPLACE VIEW %1 AS\n%2").arg(nombreCompleto, filas.r.text(0, 0));
    }
    case Tipo::Secuencia: {
        Filas filas(contexto, QStringLiteral("SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, LAST_NUMBER, CYCLE_FLAG, CACHE_SIZE "
                                             "FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = %1 AND SEQUENCE_NAME = %2").arg(owner, n));
        SmallResult &r = filas.r;
        // START WITH takes LAST_NUMBER, so the new sequence goes on from there instead of
        // repeating values. Minimum 1, maximum 999, increment 1, last number 41, cycle flag N and
        // cache 20 give "MINVALUE 1 MAXVALUE 999 INCREMENT BY 1 START WITH 41 NOCYCLE CACHE 20". A
        // cache size of 0 has to become NOCACHE, because Oracle does not accept CACHE 0.
        return QStringLiteral("CREATE SEQUENCE %1 MINVALUE %2 MAXVALUE %3 INCREMENT BY %4 START WITH %5 %6 %7")
            .arg(nombreCompleto, r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3),
                 r.text(0, 4) == QLatin1String("Y") ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"),
                 r.text(0, 5) == QLatin1String("0") ? QStringLiteral("NOCACHE") : QStringLiteral("CACHE ") + r.text(0, 5));
    }
    case Tipo::Sinonimo: {
        Filas filas(contexto, QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS "
                                             "WHERE OWNER = %1 AND SYNONYM_NAME = %2").arg(owner, n));
        // Qualified with the namespace because the parameter nombreCompleto hides the function of
        // that name.
        QString destino = DdlObjeto::nombreCompleto(filas.r.text(0, 0), filas.r.text(0, 1), dialecto);
        if (!filas.r.text(0, 2).isEmpty())
            destino += u'@' + filas.r.text(0, 2);
        return QStringLiteral("CREATE OR REPLACE SYNONYM %1 FOR %2").arg(nombreCompleto, destino);
    }
    case Tipo::Tabla: {
        QString aviso;
        // The reader reports trouble through aviso, and any such notice stops the rebuild, so a
        // table read only in part is not passed off as its DDL.
        Catalogo::Detalle detalle = Catalogo::leerDetalle(contexto, Familia::Oracle, owner, nombre, &aviso);
        if (!aviso.isEmpty())
            throw DbError(aviso);
        // The key's name is what lets crearTabla recognise, among the indexes, the one to write as
        // PRIMARY KEY.
        Filas clave(contexto, QStringLiteral("SELECT k.CONSTRAINT_NAME FROM ALL_CONSTRAINTS k WHERE k.OWNER = %1 "
                                             "AND k.TABLE_NAME = %2 AND k.CONSTRAINT_TYPE = 'P'").arg(owner, n));
        detalle.clavePrimaria = clave.r.text(0, 0);
        return crearTabla(nombreCompleto, detalle, dialecto);
    }
    default: {
        // Code: its source, line by line; a package's declarations, then its body.
        Filas filas(contexto, QStringLiteral("SELECT TYPE, TEXT FROM ALL_SOURCE WHERE OWNER = %1 AND NAME = %2 "
                                             "AND TYPE IN ('%3', '%3 BODY') ORDER BY TYPE, LINE")
                                  .arg(owner, n, QLatin1String(tipoOracle(tipo))));
        // Each line of the source ends with its own line break; "/" ends each part.
        const auto terminar = [](QString &texto) {
            if (!texto.endsWith(u'\n'))
                texto += u'\n';
            texto += u'/';
        };
        // ALL_SOURCE text starts at "PACKAGE p ...", without CREATE, so each change of TYPE adds
        // that prefix. For a package p the result is "CREATE OR REPLACE PACKAGE p ... /", a line
        // break, then "CREATE OR REPLACE PACKAGE BODY p ... /". A procedure has one TYPE, hence a
        // single part. The loop closes a part only when the next begins, which is why the last one
        // is closed after it.
        QString texto;
        QString parte;
        for (qint64 f = 0; f < filas.r.rowCount(); ++f) {
            if (filas.r.text(f, 0) != parte) {
                if (!parte.isEmpty()) {
                    terminar(texto);
                    texto += u'\n';
                }
                parte = filas.r.text(f, 0);
                texto += QStringLiteral("CREATE OR REPLACE ");
            }
            texto += filas.r.text(f, 1);
        }
        if (texto.isEmpty())
            throw DbError(QStringLiteral("El diccionario de datos no tiene el texto de %1.").arg(nombreCompleto));
        terminar(texto);
        return texto;
    }
    }
}

// Asks DBMS_METADATA first and rebuilds from the dictionary when that fails. An error thrown by
// the rebuild itself is not caught here and becomes the outcome of the whole request.
Texto ddlOracle(const JobContext &contexto, Tipo tipo, const QString &owner, const QString &nombre,
                const QString &nombreCompleto, const NombresSQL::Dialecto &dialecto)
{
    try {
        // A package's DDL holds its declarations and its body.
        Filas filas(contexto, QStringLiteral("SELECT DBMS_METADATA.GET_DDL('%1', %2, %3) FROM DUAL")
                                  .arg(QLatin1String(tipoOracle(tipo)), Catalogo::literal(nombre, Familia::Oracle), owner));
        if (filas.r.rowCount() > 0 && !filas.r.isNull(0, 0))
            return {filas.r.text(0, 0).trimmed(), false};
        // Caught just below, so an empty answer takes the same road to the dictionary as a refusal
        // by the server.
        throw DbError(QStringLiteral("DBMS_METADATA no dio el texto."));
    } catch (const DbError &error) {
        if (seDebeSeguir(error))
            throw;
        const QString texto = reconstruirOracle(contexto, tipo, owner, nombre, nombreCompleto, dialecto);
        return {QStringLiteral("-- Reconstruido a partir del diccionario de datos: el servidor no dio su DDL (%1)\n%2")
                    .arg(primeraLinea(error.message()), texto),
                true};
    }
}

// lugar and nombre locate the table for the driver's catalog calls; nombreCompleto appears only in
// the text and the messages.
Texto ddlOdbc(const JobContext &contexto, Tipo tipo, const Catalogo::LugarOdbc &lugar, const QString &nombre,
              const QString &nombreCompleto, const NombresSQL::Dialecto &dialecto)
{
    if (tipo != Tipo::Tabla)
        throw DbError(QStringLiteral("El origen de datos ODBC no da el texto de %1: solo el de las tablas se puede "
                                     "reconstruir.").arg(nombreCompleto));
    QString aviso;
    Catalogo::Detalle detalle = Catalogo::leerDetalleOdbc(contexto, lugar, nombre, &aviso);
    if (!aviso.isEmpty())
        throw DbError(aviso);
    // Without this check an empty column list would still yield a CREATE TABLE, with nothing
    // between its parentheses.
    if (detalle.columnas.empty())
        throw DbError(QStringLiteral("El origen de datos no dio las columnas de %1.").arg(nombreCompleto));
    return {QStringLiteral("-- Reconstruido a partir de lo que dice el controlador ODBC (SQLColumns, SQLPrimaryKeys y "
                           "SQLForeignKeys)\n") +
                crearTabla(nombreCompleto, detalle, dialecto, true),
            true};
}

} // namespace

// MySQL and Oracle follow from the catalog's family, Oracle keeping the default double quote. An
// ODBC source can be any server, so it starts from dialectoActual and then prefers the quote the
// driver reports. A blank one, which in ODBC means that quoting is not supported, trims to nothing
// and changes nothing.
NombresSQL::Dialecto dialecto(const Catalogo &catalogo)
{
    NombresSQL::Dialecto d;
    switch (catalogo.familia()) {
    case Familia::MySQL:
        d.familia = NombresSQL::Dialecto::Familia::MySQL;
        d.comilla = QStringLiteral("`");
        break;
    case Familia::Oracle:
        d.familia = NombresSQL::Dialecto::Familia::Oracle;
        break;
    case Familia::ODBC:
        d = NombresSQL::dialectoActual();
        if (const QString comilla = catalogo.lectura()->identifierQuote().trimmed(); !comilla.isEmpty())
            d.comilla = comilla;
        break;
    }
    return d;
}

// Each part is quoted on its own, so the dots stay separators: parts a and b with name t give
// a.b.t when none of them needs quotes.
QString nombreCompleto(const QStringList &calificacion, const QString &nombre, const NombresSQL::Dialecto &dialecto)
{
    QString completo;
    for (const QString &parte : calificacion)
        completo += NombresSQL::nombre(parte, dialecto) + u'.';
    return completo + NombresSQL::nombre(nombre, dialecto);
}

// An empty schema must turn into an empty list; as a list with one empty part it would leave a
// stray dot before the name.
QString nombreCompleto(const QString &esquema, const QString &nombre, const NombresSQL::Dialecto &dialecto)
{
    return nombreCompleto(esquema.isEmpty() ? QStringList() : QStringList{esquema}, nombre, dialecto);
}

// Oracle has no LIMIT, hence its own form; every other family, Otra included, gets LIMIT.
QString primerasFilas(const QString &nombreCompleto, const NombresSQL::Dialecto &dialecto, int filas)
{
    if (dialecto.familia == NombresSQL::Dialecto::Familia::Oracle)
        return QStringLiteral("SELECT * FROM %1 FETCH FIRST %2 ROWS ONLY").arg(nombreCompleto).arg(filas);
    return QStringLiteral("SELECT * FROM %1 LIMIT %2").arg(nombreCompleto).arg(filas);
}

// Collects in partes what goes between the parentheses and in despues the statements that follow
// the table. Columns id and cod, a primary key index pk on id and a unique index u on cod give
// CREATE TABLE with two column lines and "CONSTRAINT pk PRIMARY KEY (id)", then "CREATE UNIQUE
// INDEX u ON t (cod);". Names are quoted here, while types and defaults are inserted as the detail
// has them.
QString crearTabla(const QString &nombreCompleto, const Catalogo::Detalle &detalle, const NombresSQL::Dialecto &dialecto,
                   bool clavesDentro)
{
    const auto lista = [&dialecto](const QStringList &nombres) {
        QStringList q;
        for (const QString &n : nombres)
            q << NombresSQL::nombre(n, dialecto);
        return q.join(QStringLiteral(", "));
    };
    QStringList partes;
    for (const Catalogo::ColumnaDetalle &c : detalle.columnas) {
        QString linea = QStringLiteral("  %1 %2").arg(NombresSQL::nombre(c.nombre, dialecto), c.tipo);
        // DEFAULT comes before NOT NULL because Oracle rejects the opposite order.
        if (c.tienePorDefecto)
            linea += QStringLiteral(" DEFAULT ") + c.porDefecto;
        if (!c.nula)
            linea += QStringLiteral(" NOT NULL");
        partes << linea;
    }
    QStringList despues;
    for (const Catalogo::Indice &i : detalle.indices) {
        // The index behind the primary key becomes the constraint and is skipped as an index,
        // since the server creates one for the key by itself. The check for an empty name keeps an
        // unnamed index from passing for the key when none is known.
        if (!detalle.clavePrimaria.isEmpty() && i.nombre == detalle.clavePrimaria) {
            partes << QStringLiteral("  CONSTRAINT %1 PRIMARY KEY (%2)").arg(NombresSQL::nombre(i.nombre, dialecto), lista(i.columnas));
            continue;
        }
        despues << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4);")
                       .arg(i.unico ? QStringLiteral("UNIQUE ") : QString(), NombresSQL::nombre(i.nombre, dialecto),
                            nombreCompleto, lista(i.columnas));
    }
    for (const Catalogo::ClaveAjena &k : detalle.claves) {
        // A referenced table may carry its schema. It is split at the first dot so that each side
        // is quoted separately: "ventas.clientes" becomes schema ventas and table clientes,
        // whereas quoting it whole would make one name with a dot inside.
        const QString referida = k.tablaReferida.contains(u'.')
                                     ? DdlObjeto::nombreCompleto(k.tablaReferida.section(u'.', 0, 0),
                                                                 k.tablaReferida.section(u'.', 1), dialecto)
                                     : NombresSQL::nombre(k.tablaReferida, dialecto);
        const QString clave = QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                                  .arg(NombresSQL::nombre(k.nombre, dialecto), lista(k.columnas), referida,
                                       lista(k.columnasReferidas));
        if (clavesDentro)
            partes << QStringLiteral("  ") + clave;
        else
            despues << QStringLiteral("ALTER TABLE %1 ADD %2;").arg(nombreCompleto, clave);
    }
    QString texto = QStringLiteral("CREATE TABLE %1 (\n%2\n);").arg(nombreCompleto, partes.join(QStringLiteral(",\n")));
    for (const QString &d : despues)
        texto += u'\n' + d;
    return texto;
}

// Everything that depends on the catalog is worked out before the job is queued. The job captures
// copies of those values and never touches the catalog, which belongs to the caller's side.
void leer(Catalogo &catalogo, const QString &esquema, const Catalogo::Objeto &objeto, Listo listo, Fallo fallo)
{
    const Familia familia = catalogo.familia();
    const NombresSQL::Dialecto d = dialecto(catalogo);
    const QString nombre = objeto.nombre;
    // The server's own DDL names the schema even when it is the session's.
    const QString completo = familia == Familia::ODBC ? nombreCompleto(catalogo.calificacion(esquema), nombre, d)
                                                      : nombreCompleto(esquema, nombre, d);
    const QString owner = catalogo.esquemaEnSQL(esquema);
    const Catalogo::LugarOdbc lugar = catalogo.lugarOdbc(esquema);
    const Tipo tipo = objeto.tipo;
    catalogo.lectura()->runQuietly(
        [=](const JobContext &contexto) {
            Texto texto;
            switch (familia) {
            case Familia::MySQL: texto = {ddlMySQL(contexto, tipo, completo), false}; break;
            case Familia::Oracle: texto = ddlOracle(contexto, tipo, owner, nombre, completo, d); break;
            case Familia::ODBC: texto = ddlOdbc(contexto, tipo, lugar, nombre, completo, d); break;
            }
            contexto.reply([listo, texto] { listo(texto); });
        },
        [fallo](const DbError &error) { fallo(error.message()); });
}

// Qualifies the table through calificacion for every family, unlike leer, which does so only for
// ODBC.
void contarFilas(Catalogo &catalogo, const QString &esquema, const QString &tabla, Contado listo, Fallo fallo)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + nombreCompleto(catalogo.calificacion(esquema), tabla, dialecto(catalogo));
    catalogo.lectura()->runQuietly(
        [sql, listo](const JobContext &contexto) {
            Filas filas(contexto, sql);
            // Read as text and converted to 64 bits, so counts above 2147483647 fit. Text that is
            // not a number would give 0.
            const qint64 n = filas.r.text(0, 0).toLongLong();
            contexto.reply([listo, n] { listo(n); });
        },
        [fallo](const DbError &error) { fallo(error.message()); });
}

} // namespace DdlObjeto
