/*
 * Reads what a MySQL, Oracle or ODBC server holds, one level at a time (schemas, objects, columns,
 * a table's detail), and keeps it by schema until the connection changes. A request marks its
 * level Cargando and gives leerNivel a function for the worker, which gathers the rows in shared
 * containers without touching the Catalogo. That function returns another one, handed to reply,
 * which moves the result in and marks the level Listo; llegado then announces it. olvidar empties
 * everything and raises m_generacion, so answers to older requests are dropped. The lookups answer
 * from what is kept and start no reading.
 */
#include "Catalogo.h"

#include "platform/db/Connection.h"
#include "platform/db/SmallResult.h"


#include <algorithm>

namespace {

// One read of the catalog: a query, or a catalog call of the client library.
struct Lectura
{
    Lectura() = default;
    Lectura(const QString &consulta) : sql(consulta) {}
    Lectura(Session::CatalogList lista, const QString &deTabla = {}, const Catalogo::LugarOdbc &en = {})
        : llamada(lista), tabla(deTabla), lugar(en)
    {
    }
    // When this is empty, leer makes the catalog call in llamada instead, with tabla and lugar as
    // its arguments.
    QString sql;
    Session::CatalogList llamada = Session::CatalogList::Tables;
    QString tabla;
    Catalogo::LugarOdbc lugar;
};

// The kind of an object as the server's catalog names it.
Catalogo::Tipo tipoDe(const QString &nombre)
{
    const QString t = nombre.toUpper();
    // Matched as part of the name, so "SYSTEM VIEW" is a view and "PACKAGE BODY" a package. "BASE
    // TABLE" matches no word and falls through to Tabla, as does a kind not listed here.
    const std::pair<const char *, Catalogo::Tipo> tipos[] = {
        {"VIEW", Catalogo::Tipo::Vista},          {"SEQUENCE", Catalogo::Tipo::Secuencia},
        {"SYNONYM", Catalogo::Tipo::Sinonimo},    {"PROCEDURE", Catalogo::Tipo::Procedimiento},
        {"FUNCTION", Catalogo::Tipo::Funcion},    {"PACKAGE", Catalogo::Tipo::Paquete},
        {"TRIGGER", Catalogo::Tipo::Disparador},  {"EVENT", Catalogo::Tipo::Evento},
    };
    for (const auto &[palabra, tipo] : tipos) {
        if (t.contains(QLatin1String(palabra)))
            return tipo;
    }
    return Catalogo::Tipo::Tabla;
}

// Runs a read on the worker and gives its rows to cada. A read the server refuses (a
// privilege missing, a view it does not have) gives nothing and leaves the server's
// message in aviso; a lost link or a cancel ends the whole job.
void leer(const JobContext &contexto, const Lectura &lectura, const std::function<void(SmallResult &, qint64)> &cada,
          QString *aviso = nullptr)
{
    // The rows are gathered in full before cada sees the first one, so a read that fails halfway
    // gives none of them.
    SmallResult filas;
    try {
        Session &sesion = contexto.openSession();
        if (lectura.sql.isEmpty())
            sesion.listCatalog(lectura.llamada, filas, contexto.cancel(), lectura.tabla, lectura.lugar.catalogo,
                               lectura.lugar.esquema);
        else
            sesion.execute(lectura.sql, &filas, contexto.cancel());
    } catch (const DbError &error) {
        if (error.connectionLost() || error.category() == DbError::Category::Cancelada)
            throw;
        // Several reads of one job may share aviso: the first refusal's message stays and later
        // ones do not replace it.
        if (aviso && aviso->isEmpty())
            *aviso = error.message();
        return;
    }
    const qint64 n = filas.rowCount();
    for (qint64 fila = 0; fila < n; ++fila)
        cada(filas, fila);
}

void ordenar(std::vector<Catalogo::Objeto> &objetos)
{
    // Names that differ only in case compare as equal, and std::sort leaves such names in no fixed
    // order.
    std::sort(objetos.begin(), objetos.end(), [](const Catalogo::Objeto &a, const Catalogo::Objeto &b) {
        return a.nombre.compare(b.nombre, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

// Readings run on lectura when one is given, but conexion remains the one whose state decides
// whether reading is possible. Both are watched below, since a break in either makes what was read
// doubtful.
Catalogo::Catalogo(Connection *conexion, Familia familia, QObject *parent, Connection *lectura)
    : QObject(parent), m_conexion(lectura ? lectura : conexion), m_origen(conexion), m_familia(familia)
{
    // A new session may see another schema, or the server may have changed meanwhile.
    connect(conexion, &Connection::opened, this, &Catalogo::olvidar);
    connect(conexion, &Connection::afterDisconnect, this, &Catalogo::olvidar);
    for (Connection *c : {conexion, lectura}) {
        if (!c)
            continue;
        connect(c, &Connection::reconnected, this, &Catalogo::olvidar);
        // A reading stuck on a dead link is left behind with its worker: it never answers.
        connect(c, &Connection::abandoned, this, &Catalogo::olvidar);
    }
}

// The key under which a schema is kept: empty for the session's own. With "Ventas" current,
// "VENTAS" gives "" and "Otro" gives "otro". Until the schemas have been read there is no current
// name to compare with, so only an empty name gives the empty key.
QString Catalogo::claveDe(const QString &esquema) const
{
    if (!m_esquemaActual.isEmpty() && esquema.compare(m_esquemaActual, Qt::CaseInsensitive) == 0)
        return QString();
    return esquema.toLower();
}

// A name found among the schemas read goes as a schema, in the server's spelling, with its catalog
// left empty. Any other name is taken for a catalog, and the current catalog goes as two empty
// strings.
Catalogo::LugarOdbc Catalogo::lugarOdbc(const QString &esquema) const
{
    const auto l = m_lugaresOdbc.constFind(esquema.toLower());
    if (l != m_lugaresOdbc.cend())
        return *l;
    return {claveDe(esquema).isEmpty() ? QString() : esquema, QString()};
}

// The parts to write before an object's name, outermost first. An empty list means that the
// session finds the object without them.
QStringList Catalogo::calificacion(const QString &esquema) const
{
    if (m_familia != Familia::ODBC)
        return claveDe(esquema).isEmpty() ? QStringList() : QStringList{esquema};
    const LugarOdbc lugar = lugarOdbc(esquema);
    QStringList partes;
    for (const QString &p : {lugar.catalogo, lugar.esquema}) {
        if (!p.isEmpty())
            partes << p;
    }
    return partes;
}

bool Catalogo::puedeLeer() const
{
    // Asks the connection the catalog was built for, not the one that may do the reading in its
    // place.
    return m_origen->connected();
}

// Gives a piece of SQL to insert as it is, without further quotes. For an empty name the server
// works out the current schema itself, so this serves before the schemas have been read.
QString Catalogo::esquemaEnSQL(const QString &esquema) const
{
    if (esquema.isEmpty())
        return m_familia == Familia::Oracle ? QStringLiteral("SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')")
                                            : QStringLiteral("DATABASE()");
    return literal(esquema, m_familia);
}

// The literal brings its own quotes: for Oracle, O'Brien becomes 'O''Brien'. Otherwise a'b becomes
// X'612762' inside a CONVERT to utf8mb4, with no quote or backslash of the text left to interpret.
QString Catalogo::literal(const QString &texto, Familia familia)
{
    if (familia == Familia::Oracle) {
        QString dentro = texto;
        return u'\'' + dentro.replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    // In hexadecimal, the text reads the same whatever the session's SQL mode.
    return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(texto.toUtf8().toHex()));
}

Catalogo::Estado Catalogo::pedirEsquemas(bool deNuevo)
{
    // A level being read is not asked for twice, and one that ended, well or badly, is read again
    // only with deNuevo. Without a connection the state stays as it was, so a later call can still
    // start the reading.
    const bool leido = m_estadoEsquemas == Estado::Listo || m_estadoEsquemas == Estado::Fallido;
    if ((m_estadoEsquemas != Estado::SinPedir && !(deNuevo && leido)) || !puedeLeer())
        return m_estadoEsquemas;
    m_estadoEsquemas = Estado::Cargando;
    if (m_familia == Familia::ODBC) {
        // The data source's catalogs, its current one first; a driver without catalogs has
        // only the data source itself (""). Where the data source has schemas, the current
        // catalog is its schemas instead, each a node of its own.
        leerNivel(
            2,
            [](const JobContext &contexto) -> Guardar {
                auto nombres = std::make_shared<QStringList>();
                auto aviso = std::make_shared<QString>();
                auto lugares = std::make_shared<QHash<QString, LugarOdbc>>();
                // Left out of the list gathered below, so that it can go in front after the sort.
                QString actual = contexto.openSession().currentCatalog();
                leer(
                    contexto, Lectura(Session::CatalogList::Catalogs),
                    [&](SmallResult &r, qint64 fila) {
                        const QString nombre = r.text(fila, 0);
                        if (!nombre.isEmpty() && nombre.compare(actual, Qt::CaseInsensitive) != 0 && !nombres->contains(nombre))
                            nombres->append(nombre);
                    },
                    aviso.get());
                nombres->sort(Qt::CaseInsensitive);
                QStringList esquemas;
                leer(
                    contexto, Lectura(Session::CatalogList::Schemas),
                    [&](SmallResult &r, qint64 fila) {
                        const QString nombre = r.text(fila, 1);
                        // Several catalogs may hold a schema of the same name; the lowercase key
                        // lets it in once, with the spelling that came first.
                        if (!nombre.isEmpty() && !lugares->contains(nombre.toLower())) {
                            esquemas.append(nombre);
                            lugares->insert(nombre.toLower(), {QString(), nombre});
                        }
                    },
                    aviso.get());
                // With "ventas" current, other catalogs "b" and "a" and no schemas, the list is
                // ventas, a, b. With schemas "sys" and "dbo" it is dbo, sys, a, b, and "ventas"
                // itself does not appear.
                if (esquemas.isEmpty()) {
                    nombres->prepend(actual);
                } else {
                    // No schema is the session's own here: every name goes qualified by its schema.
                    esquemas.sort(Qt::CaseInsensitive);
                    // A catalog named like a schema would share its key, and lugarOdbc would
                    // resolve it to the schema, so the catalog is dropped.
                    nombres->removeIf([&](const QString &n) { return lugares->contains(n.toLower()); });
                    *nombres = esquemas + *nombres;
                    actual.clear();
                }
                return guardarEsquemas(nombres, aviso, actual, lugares);
            },
            fallarEsquemas);
        return m_estadoEsquemas;
    }
    // The current schema comes first, then the others without regard to case.
    const Lectura lectura{m_familia == Familia::MySQL
                              ? QStringLiteral("SELECT SCHEMA_NAME, SCHEMA_NAME = DATABASE() FROM information_schema.SCHEMATA")
                              : QStringLiteral("SELECT USERNAME, CASE WHEN USERNAME = SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') "
                                               "THEN 1 ELSE 0 END FROM ALL_USERS")};
    leerNivel(
        1,
        [lectura](const JobContext &contexto) -> Guardar {
            auto nombres = std::make_shared<QStringList>();
            auto aviso = std::make_shared<QString>();
            QString actual;
            leer(
                contexto, lectura,
                [&](SmallResult &r, qint64 fila) {
                    // The query's second column marks the current schema with 1. A MySQL session
                    // without a default database compares with NULL, so no row is marked.
                    if (r.text(fila, 1) == QLatin1String("1"))
                        actual = r.text(fila, 0);
                    else
                        nombres->append(r.text(fila, 0));
                },
                aviso.get());
            nombres->sort(Qt::CaseInsensitive);
            // With no current schema nothing goes in front; an empty name here would add a blank
            // entry.
            if (!actual.isEmpty())
                nombres->prepend(actual);
            return guardarEsquemas(nombres, aviso, actual);
        },
        fallarEsquemas);
    return m_estadoEsquemas;
}

Catalogo::Guardar Catalogo::guardarEsquemas(std::shared_ptr<QStringList> nombres, std::shared_ptr<QString> aviso,
                                            const QString &actual, std::shared_ptr<QHash<QString, LugarOdbc>> lugares)
{
    // The returned function moves the lists out of the shared containers, so it is good for one
    // run. lugares is null for MySQL and Oracle, which leaves no ODBC places behind.
    return [nombres, aviso, actual, lugares](Catalogo &c) {
        c.m_esquemaActual = actual;
        c.m_lugaresOdbc = lugares ? std::move(*lugares) : QHash<QString, LugarOdbc>();
        c.m_esquemas = std::move(*nombres);
        c.m_avisoEsquemas = *aviso;
        c.m_estadoEsquemas = Estado::Listo;
    };
}

void Catalogo::fallarEsquemas(Catalogo &c, const QString &mensaje)
{
    // The names of an earlier reading stay: when a repeated reading fails, only the state and the
    // message change.
    c.m_estadoEsquemas = Estado::Fallido;
    c.m_avisoEsquemas = mensaje;
}

Catalogo::Estado Catalogo::pedirObjetos(const QString &esquema, bool deNuevo)
{
    const QString clave = claveDe(esquema);
    // Creates the schema's entry when it is missing, even if the call then returns without
    // reading.
    Esquema &e = m_porEsquema[clave];
    const bool leido = e.objetos == Estado::Listo || e.objetos == Estado::Fallido;
    if ((e.objetos != Estado::SinPedir && !(deNuevo && leido)) || !puedeLeer())
        return e.objetos;
    e.objetos = Estado::Cargando;
    QVector<Lectura> lecturas;
    const QString s = esquemaEnSQL(esquema);
    switch (m_familia) {
    case Familia::MySQL:
        // Tables and the rest are two reads, so a server that refuses the second still gives its
        // tables. The text of s replaces each %1 in the second query.
        lecturas = {{QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") + s},
                    {QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = %1 "
                                    "UNION ALL SELECT TRIGGER_NAME, 'TRIGGER' FROM information_schema.TRIGGERS "
                                    "WHERE EVENT_OBJECT_SCHEMA = %1 "
                                    "UNION ALL SELECT EVENT_NAME, 'EVENT' FROM information_schema.EVENTS WHERE EVENT_SCHEMA = %1")
                         .arg(s)}};
        break;
    case Familia::Oracle:
        lecturas = {{QStringLiteral("SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = %1 AND OBJECT_TYPE "
                                    "IN ('TABLE', 'VIEW', 'SYNONYM', 'FUNCTION', 'PROCEDURE', 'PACKAGE', 'SEQUENCE', 'TRIGGER')")
                         .arg(s)}};
        break;
    case Familia::ODBC:
        lecturas = {Lectura(Session::CatalogList::Tables, {}, lugarOdbc(esquema))};
        break;
    }
    const Familia familia = m_familia;
    leerNivel(
        int(lecturas.size()),
        [clave, lecturas, familia](const JobContext &contexto) -> Guardar {
            auto objetos = std::make_shared<std::vector<Objeto>>();
            auto aviso = std::make_shared<QString>();
            // ODBC gives the name and the kind in its third and fourth columns.
            const int nombre = familia == Familia::ODBC ? 2 : 0;
            // The rows of the reads join one list. A refused read leaves its message in aviso, and
            // the level still ends as Listo with what the others gave.
            for (const Lectura &lectura : lecturas) {
                leer(
                    contexto, lectura,
                    [&](SmallResult &r, qint64 fila) { objetos->push_back({r.text(fila, nombre), tipoDe(r.text(fila, nombre + 1))}); },
                    aviso.get());
            }
            // Sorted before the names are folded, because the folded names are found by an
            // object's position in this list.
            ordenar(*objetos);
            objetos->shrink_to_fit();
            // The folded names lie end to end in one string, with the start of each in desde and
            // one closing entry. "Año" and "Ventas" give "anoventas" and {0, 3, 9}: name i runs
            // from desde[i] to desde[i + 1].
            auto plegados = std::make_shared<Plegados>();
            qsizetype letras = 0;
            for (const Objeto &o : *objetos)
                letras += o.nombre.size();
            plegados->texto.reserve(letras);
            plegados->desde.reserve(objetos->size() + 1);
            plegados->desde.push_back(0);
            for (const Objeto &o : *objetos) {
                plegarEn(o.nombre, plegados->texto);
                // The start of the next name comes from the real length, since folding can shorten
                // a name; letras serves only to reserve room.
                plegados->desde.push_back(int(plegados->texto.size()));
            }
            return [clave, objetos, plegados, aviso](Catalogo &c) {
                Esquema &e = c.m_porEsquema[clave];
                e.listaObjetos = std::move(*objetos);
                e.plegados = std::move(*plegados);
                e.aviso = *aviso;
                e.objetos = Estado::Listo;
            };
        },
        [clave](Catalogo &c, const QString &mensaje) {
            // The list of an earlier reading stays beside the message.
            Esquema &e = c.m_porEsquema[clave];
            e.objetos = Estado::Fallido;
            e.aviso = mensaje;
        });
    return e.objetos;
}

// Gives the schemas that hold an object whose name contains the text. encontrados is not called
// for ODBC, for an empty text, without a connection, after a lost link or a cancel, or when the
// catalog was emptied meanwhile.
void Catalogo::buscarEsquemas(const QString &texto, std::function<void(const QStringList &)> encontrados)
{
    if (m_familia == Familia::ODBC || texto.isEmpty() || !puedeLeer())
        return;
    // The text stands for itself: LIKE's own signs are escaped with one no SQL mode reads.
    QString patron;
    // "a_b%" becomes "a!_b!%", and the whole pattern "%a!_b!%%". The sign "!" is escaped too,
    // since it would otherwise escape the character after it.
    for (const QChar c : texto) {
        if (c == u'%' || c == u'_' || c == u'!')
            patron += u'!';
        patron += c;
    }
    const QString lit = literal(u'%' + patron + u'%', m_familia);
    const QString sql =
        m_familia == Familia::MySQL
            ? QStringLiteral("SELECT DISTINCT TABLE_SCHEMA FROM information_schema.TABLES WHERE TABLE_NAME LIKE %1 "
                             "COLLATE utf8mb4_general_ci ESCAPE '!' UNION SELECT DISTINCT ROUTINE_SCHEMA FROM "
                             "information_schema.ROUTINES WHERE ROUTINE_NAME LIKE %1 COLLATE utf8mb4_general_ci ESCAPE '!'")
                  .arg(lit)
            : QStringLiteral("SELECT DISTINCT OWNER FROM ALL_OBJECTS WHERE UPPER(OBJECT_NAME) LIKE UPPER(%1) ESCAPE '!' "
                             "AND OBJECT_TYPE IN ('TABLE', 'VIEW', 'SYNONYM', 'FUNCTION', 'PROCEDURE', 'PACKAGE', "
                             "'SEQUENCE')")
                  .arg(lit);
    ++m_consultas;
    const quint64 generacion = m_generacion;
    const QPointer<Catalogo> yo(this);
    // Runs outside leerNivel because it has no level to mark and nothing to keep: the answer goes
    // straight to encontrados.
    m_conexion->runQuietly(
        [yo, generacion, sql, encontrados](const JobContext &contexto) {
            auto esquemas = std::make_shared<QStringList>();
            QString aviso;
            // A refused query leaves the list empty, so encontrados still hears that nothing was
            // found. The message is not passed on.
            leer(contexto, Lectura(sql), [&](SmallResult &r, qint64 f) { esquemas->append(r.text(f, 0)); }, &aviso);
            contexto.reply([yo, generacion, esquemas, encontrados] {
                if (yo && yo->m_generacion == generacion)
                    encontrados(*esquemas);
            });
        },
        // Not found is what a failed search tells: the tree goes on with what it has read.
        [](const DbError &) {});
}

// Reads the columns of the whole schema at once, so one request serves all its tables. There is no
// repeat option: olvidar is what lets it be read again.
Catalogo::Estado Catalogo::pedirColumnas(const QString &esquema)
{
    const QString clave = claveDe(esquema);
    Esquema &e = m_porEsquema[clave];
    if (e.columnas != Estado::SinPedir || !puedeLeer())
        return e.columnas;
    e.columnas = Estado::Cargando;
    Lectura lectura;
    const QString s = esquemaEnSQL(esquema);
    switch (m_familia) {
    case Familia::MySQL:
        lectura.sql = QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                     "WHERE TABLE_SCHEMA = %1 ORDER BY TABLE_NAME, ORDINAL_POSITION").arg(s);
        break;
    case Familia::Oracle:
        lectura.sql = QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM ALL_TAB_COLUMNS "
                                     "WHERE OWNER = %1 ORDER BY TABLE_NAME, COLUMN_ID").arg(s);
        break;
    case Familia::ODBC:
        lectura.llamada = Session::CatalogList::Columns;
        lectura.lugar = lugarOdbc(esquema);
        break;
    }
    const Familia familia = m_familia;
    leerNivel(
        1,
        [clave, lectura, familia](const JobContext &contexto) -> Guardar {
            auto columnas = std::make_shared<Columnas>();
            // SQLColumns: the table's name, the column's, and its type's name at 2, 3 and 5.
            const int tabla = familia == Familia::ODBC ? 2 : 0;
            const int tipo = familia == Familia::ODBC ? 5 : 2;
            // Many columns share a type: one copy of each type's text.
            QHash<QString, QString> tipos;
            QString ultima;
            // Points at the list of the table being read. The queries sort by table, so the map is
            // searched only when the name changes; a name that came back later would find its own
            // list again and go on filling it.
            std::vector<Columna> *actual = nullptr;
            leer(contexto, lectura, [&](SmallResult &r, qint64 fila) {
                const QString t = r.text(fila, tabla);
                if (!actual || t != ultima) {
                    ultima = t;
                    actual = &(*columnas)[t.toLower()];
                }
                QString nombreTipo = r.text(fila, tipo);
                // Qt strings share their data when copied, so taking the text already held in
                // tipos lets the new one go and many columns keep a single copy.
                const auto visto = tipos.constFind(nombreTipo);
                if (visto != tipos.cend())
                    nombreTipo = *visto;
                else
                    tipos.insert(nombreTipo, nombreTipo);
                actual->push_back({r.text(fila, tabla + 1), nombreTipo});
            });
            for (std::vector<Columna> &lista : *columnas)
                lista.shrink_to_fit();
            // leer got no aviso here, so a refused read shows as an empty map that is marked
            // Listo.
            return [clave, columnas](Catalogo &c) {
                Esquema &e = c.m_porEsquema[clave];
                e.porTabla = std::move(*columnas);
                e.columnas = Estado::Listo;
            };
        },
        // Completion asks again only when the catalog is read anew.
        [clave](Catalogo &c, const QString &) { c.m_porEsquema[clave].columnas = Estado::Listo; });
    return e.columnas;
}

Catalogo::Estado Catalogo::pedirDetalle(const QString &esquema, const QString &tabla, bool deNuevo)
{
    const QString clave = claveDe(esquema);
    const QString claveTabla = tabla.toLower();
    Esquema::Nivel &nivel = m_porEsquema[clave].detalles[claveTabla];
    const bool leido = nivel.estado == Estado::Listo || nivel.estado == Estado::Fallido;
    if ((nivel.estado != Estado::SinPedir && !(deNuevo && leido)) || !puedeLeer())
        return nivel.estado;
    nivel.estado = Estado::Cargando;
    // ODBC names a catalog and a schema, not in SQL.
    const QString s = m_familia == Familia::ODBC ? QString() : esquemaEnSQL(esquema);
    const LugarOdbc lugar = m_familia == Familia::ODBC ? lugarOdbc(esquema) : LugarOdbc();
    const Familia familia = m_familia;
    // A view has no foreign keys to ask the driver for (MariaDB's asks the server a heavy query).
    const auto &objetos = m_porEsquema[clave].listaObjetos;
    // Known only from the object list already kept. If the schema's objects have not been read,
    // nothing matches and the name is treated as a table.
    const bool vista = std::any_of(objetos.begin(), objetos.end(), [&](const Objeto &o) {
        return o.tipo == Tipo::Vista && o.nombre.compare(tabla, Qt::CaseInsensitive) == 0;
    });
    // The count must agree with what the worker function reads: columns and keys make two, and the
    // foreign keys of an ODBC table are a third.
    leerNivel(
        m_familia == Familia::ODBC && !vista ? 3 : 2,
        [clave, claveTabla, s, lugar, tabla, familia, vista](const JobContext &contexto) -> Guardar {
            auto aviso = std::make_shared<QString>();
            auto detalle = std::make_shared<Detalle>(
                familia == Familia::ODBC ? leerDetalleOdbc(contexto, lugar, tabla, aviso.get(), !vista)
                                         : leerDetalle(contexto, familia, s, tabla, aviso.get()));
            return [clave, claveTabla, detalle, aviso](Catalogo &c) {
                Esquema::Nivel &nivel = c.m_porEsquema[clave].detalles[claveTabla];
                nivel.detalle = std::move(*detalle);
                nivel.aviso = *aviso;
                nivel.estado = Estado::Listo;
            };
        },
        [clave, claveTabla](Catalogo &c, const QString &mensaje) {
            // An older detail stays in the level, but detalle() gives null until the state is
            // Listo again.
            Esquema::Nivel &nivel = c.m_porEsquema[clave].detalles[claveTabla];
            nivel.estado = Estado::Fallido;
            nivel.aviso = mensaje;
        });
    return nivel.estado;
}

// Must not be called for ODBC: that case prepares no reads, and the code below needs both of them.
Catalogo::Detalle Catalogo::leerDetalle(const JobContext &contexto, Familia familia, const QString &s, const QString &tabla,
                                        QString *aviso)
{
    const QString t = literal(tabla, familia);
    QVector<Lectura> lecturas;
    switch (familia) {
    case Familia::MySQL:
        // Both families must return the same columns in the same order, because one pair of row
        // functions reads them. In the second query these are kind, name, column, non-unique flag,
        // referred table, referred column and place; the place is there only for the final sort.
        lecturas = {
            {QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT FROM information_schema.COLUMNS "
                            "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION").arg(s, t)},
            {QStringLiteral("SELECT 'I', INDEX_NAME, COLUMN_NAME, NON_UNIQUE, NULL, NULL, SEQ_IN_INDEX "
                            "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2 "
                            "UNION ALL SELECT 'F', CONSTRAINT_NAME, COLUMN_NAME, NULL, "
                            "CONCAT(REFERENCED_TABLE_SCHEMA, '.', REFERENCED_TABLE_NAME), REFERENCED_COLUMN_NAME, "
                            "ORDINAL_POSITION FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = %1 "
                            "AND TABLE_NAME = %2 AND REFERENCED_TABLE_NAME IS NOT NULL ORDER BY 1, 2, 7").arg(s, t)}};
        break;
    case Familia::Oracle:
        // Shapes Oracle's values like MySQL's: YES or NO for nullable, 0 for a unique index. The
        // type is put together here, so precision 10 and scale 2 give NUMBER(10,2), while a NUMBER
        // without precision stays plain.
        lecturas = {
            {QStringLiteral("SELECT COLUMN_NAME, CASE WHEN DATA_TYPE IN ('VARCHAR2', 'NVARCHAR2', 'CHAR', 'NCHAR', 'RAW') "
                            "THEN DATA_TYPE || '(' || DATA_LENGTH || ')' WHEN DATA_TYPE = 'NUMBER' AND DATA_PRECISION "
                            "IS NOT NULL THEN DATA_TYPE || '(' || DATA_PRECISION || ',' || DATA_SCALE || ')' "
                            "ELSE DATA_TYPE END, "
                            "CASE NULLABLE WHEN 'N' THEN 'NO' ELSE 'YES' END, DATA_DEFAULT FROM ALL_TAB_COLUMNS "
                            "WHERE OWNER = %1 AND TABLE_NAME = %2 ORDER BY COLUMN_ID").arg(s, t)},
            {QStringLiteral("SELECT 'I', i.INDEX_NAME, c.COLUMN_NAME, CASE i.UNIQUENESS WHEN 'UNIQUE' THEN 0 ELSE 1 END, "
                            "NULL, NULL, c.COLUMN_POSITION FROM ALL_INDEXES i JOIN ALL_IND_COLUMNS c "
                            "ON c.INDEX_OWNER = i.OWNER AND c.INDEX_NAME = i.INDEX_NAME "
                            "WHERE i.TABLE_OWNER = %1 AND i.TABLE_NAME = %2 "
                            "UNION ALL SELECT 'F', k.CONSTRAINT_NAME, kc.COLUMN_NAME, NULL, r.OWNER || '.' || r.TABLE_NAME, "
                            "rc.COLUMN_NAME, kc.POSITION FROM ALL_CONSTRAINTS k "
                            "JOIN ALL_CONS_COLUMNS kc ON kc.OWNER = k.OWNER AND kc.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
                            "JOIN ALL_CONSTRAINTS r ON r.OWNER = k.R_OWNER AND r.CONSTRAINT_NAME = k.R_CONSTRAINT_NAME "
                            "JOIN ALL_CONS_COLUMNS rc ON rc.OWNER = r.OWNER AND rc.CONSTRAINT_NAME = r.CONSTRAINT_NAME "
                            "AND rc.POSITION = kc.POSITION "
                            "WHERE k.OWNER = %1 AND k.TABLE_NAME = %2 AND k.CONSTRAINT_TYPE = 'R' ORDER BY 1, 2, 7").arg(s, t)}};
        break;
    case Familia::ODBC: // leerDetalleOdbc
        break;
    }
    Detalle detalle;
    leer(
        contexto, lecturas[0],
        [&](SmallResult &r, qint64 f) {
            // Oracle may keep spaces or line ends after a default's text, hence the trim. The last
            // value tells a column without a default from one whose default is empty.
            detalle.columnas.push_back({r.text(f, 0), r.text(f, 1), r.text(f, 2) == QLatin1String("YES"),
                                         r.text(f, 3).trimmed(), !r.isNull(f, 3)});
        },
        aviso);
    leer(
        contexto, lecturas[1],
        [&](SmallResult &r, qint64 f) {
            const QString nombre = r.text(f, 1);
            if (r.text(f, 0) == QLatin1String("I")) {
                // The sort by kind, name and place puts the rows of one index together: the first
                // opens the entry and the next ones add columns. Two rows of "ix_zona", for pais
                // and ciudad, give one index on both, in that order.
                if (detalle.indices.empty() || detalle.indices.back().nombre != nombre)
                    detalle.indices.push_back({nombre, {}, r.text(f, 3) == QLatin1String("0")});
                detalle.indices.back().columnas.append(r.text(f, 2));
            } else {
                if (detalle.claves.empty() || detalle.claves.back().nombre != nombre)
                    detalle.claves.push_back({nombre, {}, r.text(f, 4), {}});
                // A column and the one it refers to are added together, so the two lists stay
                // equally long and pair up by position.
                detalle.claves.back().columnas.append(r.text(f, 2));
                detalle.claves.back().columnasReferidas.append(r.text(f, 5));
            }
        },
        aviso);
    // MySQL gives every primary key's index this name. For Oracle clavePrimaria stays empty.
    if (familia == Familia::MySQL)
        detalle.clavePrimaria = QStringLiteral("PRIMARY");
    return detalle;
}

Catalogo::Detalle Catalogo::leerDetalleOdbc(const JobContext &contexto, const LugarOdbc &lugar, const QString &tabla,
                                            QString *aviso, bool conClavesAjenas)
{
    // These only describe the calls; nothing is asked until leer runs one, so the third costs
    // nothing when foreign keys are not wanted.
    const Lectura lecturas[] = {Lectura(Session::CatalogList::Columns, tabla, lugar),
                                Lectura(Session::CatalogList::PrimaryKeys, tabla, lugar),
                                Lectura(Session::CatalogList::ForeignKeys, tabla, lugar)};
    Detalle detalle;
    // SQLColumns: name 3, type 5, size 6, digits 8, nullable 10, default 12.
    leer(
        contexto, lecturas[0],
        [&](SmallResult &r, qint64 f) {
            // Only "0" means that nulls are refused; a driver that reports it does not know counts
            // as nullable.
            detalle.columnas.push_back(
                {r.text(f, 3), tipoOdbc(r.text(f, 5), r.text(f, 6), r.text(f, 8)), r.text(f, 10) != QLatin1String("0"),
                 r.text(f, 12), !r.isNull(f, 12)});
        },
        aviso);
    // SQLPrimaryKeys: column 3, position 4, key's name 5.
    Indice clavePrimaria{QStringLiteral("PRIMARY"), {}, true};
    leer(
        contexto, lecturas[1],
        [&](SmallResult &r, qint64 f) {
            if (!r.text(f, 5).isEmpty())
                clavePrimaria.nombre = r.text(f, 5);
            const int posicion = r.text(f, 4).toInt();
            // The list grows to the highest place seen, so the rows may come in any order: place 2
            // first makes two slots and fills the second. A place that cannot be read becomes 0,
            // and its row is passed over.
            clavePrimaria.columnas.resize(std::max<qsizetype>(clavePrimaria.columnas.size(), posicion));
            if (posicion > 0)
                clavePrimaria.columnas[posicion - 1] = r.text(f, 3);
        },
        aviso);
    // Without rows there is no key, and the entry prepared above is not added. It is the one index
    // this function can give, as no others are asked for.
    if (!clavePrimaria.columnas.isEmpty()) {
        detalle.clavePrimaria = clavePrimaria.nombre;
        detalle.indices.push_back(clavePrimaria);
    }
    // SQLForeignKeys: the referred table's catalog, schema and name 0-2 and column 3;
    // the column here 7, its place 8, the key's name 11. A key without a name is told
    // apart by its referred table, which goes by its schema where there is one.
    if (!conClavesAjenas)
        return detalle;
    leer(
        contexto, lecturas[2],
        [&](SmallResult &r, qint64 f) {
            const QString nombre = r.text(f, 11).isEmpty() ? r.text(f, 2) : r.text(f, 11);
            const QString donde = r.text(f, 1).isEmpty() ? r.text(f, 0) : r.text(f, 1);
            const QString referida = (donde.isEmpty() ? QString() : donde + u'.') + r.text(f, 2);
            // Place 1 also starts a new key, because two nameless keys to the same table share a
            // name here: two rows with place 1 make two keys, not one of two columns.
            if (detalle.claves.empty() || detalle.claves.back().nombre != nombre || r.text(f, 8) == QLatin1String("1"))
                detalle.claves.push_back({nombre, {}, referida, {}});
            detalle.claves.back().columnas.append(r.text(f, 7));
            detalle.claves.back().columnasReferidas.append(r.text(f, 3));
        },
        aviso);
    return detalle;
}

// VARCHAR with size 30 gives VARCHAR(30), and DECIMAL with size 10 and no digits gives
// DECIMAL(10,0). INTEGER stays as it is even when the driver reports a size. The comparison
// ignores case, but the result keeps the driver's spelling.
QString Catalogo::tipoOdbc(const QString &nombre, const QString &tamano, const QString &decimales)
{
    static const QStringList conTamano = {QStringLiteral("CHAR"), QStringLiteral("VARCHAR"), QStringLiteral("NCHAR"),
                                          QStringLiteral("NVARCHAR"), QStringLiteral("BINARY"), QStringLiteral("VARBINARY")};
    static const QStringList conDecimales = {QStringLiteral("DECIMAL"), QStringLiteral("NUMERIC")};
    const QString base = nombre.toUpper();
    if (!tamano.isEmpty() && conTamano.contains(base))
        return QStringLiteral("%1(%2)").arg(nombre, tamano);
    if (!tamano.isEmpty() && conDecimales.contains(base))
        return QStringLiteral("%1(%2,%3)").arg(nombre, tamano, decimales.isEmpty() ? QStringLiteral("0") : decimales);
    return nombre;
}

// The common path of the level readings. leerEnElTrabajador runs on the worker, so it must capture
// values and not reach into the Catalogo; what it returns, and alFallar, are the ones that get the
// object to change.
void Catalogo::leerNivel(int consultas, std::function<Guardar(const JobContext &)> leerEnElTrabajador, Fallar alFallar)
{
    m_consultas += consultas;
    // Taken when the reading is asked for. If olvidar runs before the answer, the numbers differ,
    // and the answer is dropped without touching levels that may already be loading again.
    const quint64 generacion = m_generacion;
    const QPointer<Catalogo> yo(this);
    m_conexion->runQuietly(
        [yo, generacion, leerEnElTrabajador](const JobContext &contexto) {
            Guardar guardar = leerEnElTrabajador(contexto);
            contexto.reply([yo, generacion, guardar] {
                // What the catalog forgot meanwhile is not kept.
                if (!yo || yo->m_generacion != generacion)
                    return;
                // Stored before the signal, so whoever listens to llegado finds the new state in
                // place.
                guardar(*yo);
                emit yo->llegado();
            });
        },
        [yo, generacion, alFallar](const DbError &error) {
            if (!yo || yo->m_generacion != generacion)
                return;
            // A cancelled reading also ends as a failure, with a text of its own, so its level
            // leaves Cargando and can be asked for again.
            alFallar(*yo, error.category() == DbError::Category::Cancelada ? QStringLiteral("Lectura cancelada.")
                                                                         : error.message());
            emit yo->llegado();
        });
}

void Catalogo::cancelar()
{
    // Acts on the connection that reads, which is the original one when no other was given.
    m_conexion->cancel();
}

Catalogo::Estado Catalogo::estadoObjetos(const QString &esquema) const
{
    // Looks the entry up without creating one, unlike pedirObjetos, so asking for a state leaves
    // no trace.
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    return e == m_porEsquema.cend() ? Estado::SinPedir : e->objetos;
}

QString Catalogo::avisoObjetos(const QString &esquema) const
{
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    return e == m_porEsquema.cend() ? QString() : e->aviso;
}

Catalogo::Estado Catalogo::estadoDetalle(const QString &esquema, const QString &tabla) const
{
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    if (e == m_porEsquema.cend())
        return Estado::SinPedir;
    const auto n = e->detalles.constFind(tabla.toLower());
    return n == e->detalles.cend() ? Estado::SinPedir : n->estado;
}

QString Catalogo::avisoDetalle(const QString &esquema, const QString &tabla) const
{
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    if (e == m_porEsquema.cend())
        return {};
    const auto n = e->detalles.constFind(tabla.toLower());
    return n == e->detalles.cend() ? QString() : n->aviso;
}

// Null unless the level is Listo, so also while a detail is being read again. The pointer leads
// into the kept data: do not hold it across a new reading or olvidar.
const Catalogo::Detalle *Catalogo::detalle(const QString &esquema, const QString &tabla) const
{
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    if (e == m_porEsquema.cend())
        return nullptr;
    const auto n = e->detalles.constFind(tabla.toLower());
    return n == e->detalles.cend() || n->estado != Estado::Listo ? nullptr : &n->detalle;
}

const Catalogo::Plegados &Catalogo::plegados(const QString &esquema) const
{
    // Stands for no names at all. An entry whose objects have not arrived has an empty desde and
    // gets this too, so callers can count on desde having one entry more than there are names.
    static const Plegados ninguno{QString(), {0}};
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    return e == m_porEsquema.cend() || e->plegados.desde.empty() ? ninguno : e->plegados;
}

// Must give the same result as plegado, since a text folded by one is compared with names folded
// by the other.
void Catalogo::plegarEn(const QString &texto, QString &destino)
{
    // Names are mostly plain ASCII: lowered in place, without a string of their own.
    const bool ascii = std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        destino += plegado(texto);
        return;
    }
    for (const QChar c : texto)
        destino += c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 32) : c;
}

QString Catalogo::plegado(const QString &texto)
{
    const bool ascii = std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return texto.toLower();
    // Decomposing splits an accented letter into the letter and its mark, and the loop drops the
    // marks: "Canción" becomes "cancion", and "ñ" becomes "n".
    const QString descompuesto = texto.normalized(QString::NormalizationForm_D);
    QString sinMarcas;
    sinMarcas.reserve(descompuesto.size());
    for (const QChar c : descompuesto) {
        if (c.category() != QChar::Mark_NonSpacing)
            sinMarcas.append(c);
    }
    return sinMarcas.toCaseFolded();
}

// The reference leads into the kept data, or to a shared empty list when the schema has no entry.
// An empty list therefore does not tell whether the objects were read; estadoObjetos does.
const std::vector<Catalogo::Objeto> &Catalogo::objetos(const QString &esquema) const
{
    static const std::vector<Objeto> ninguno;
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    return e == m_porEsquema.cend() ? ninguno : e->listaObjetos;
}

const std::vector<Catalogo::Columna> *Catalogo::columnas(const QString &esquema, const QString &tabla) const
{
    const auto e = m_porEsquema.constFind(claveDe(esquema));
    if (e == m_porEsquema.cend())
        return nullptr;
    // Tables are kept under their lowercase names. Null can mean an unknown table as well as
    // columns not read yet.
    const auto c = e->porTabla.constFind(tabla.toLower());
    return c == e->porTabla.cend() ? nullptr : &*c;
}

void Catalogo::lista(const QString &clave, const std::function<void(Lista guardar)> &leerLista, Entrega listo)
{
    const auto guardada = m_listas.constFind(clave);
    // A kept list is delivered at once and marked false, but it is still read again, so listo can
    // run twice: first with the old list, then with the fresh one marked true.
    if (guardada != m_listas.cend())
        listo(*guardada, false);
    const quint64 generacion = m_generacion;
    const QPointer<Catalogo> yo(this);
    leerLista([yo, generacion, clave, listo](const QStringList &leida) {
        // An empty list may be a failed read: it is asked again next time.
        if (yo && yo->m_generacion == generacion && !leida.isEmpty())
            yo->m_listas.insert(clave, leida);
        // Runs even when the Catalogo is gone or was emptied meanwhile, so listo must not count on
        // it still being there.
        listo(leida, true);
    });
}

void Catalogo::olvidar()
{
    // Outdates the readings on their way. Their levels return to SinPedir below, so they can be
    // asked for again without waiting for the old answers.
    ++m_generacion;
    m_estadoEsquemas = Estado::SinPedir;
    m_avisoEsquemas.clear();
    m_esquemaActual.clear();
    m_esquemas.clear();
    m_porEsquema.clear();
    m_lugaresOdbc.clear();
    m_listas.clear();
    emit olvidado();
    // Dropped readings emit nothing, so this is what tells a listener waiting for one that its
    // level is no longer loading. Both signals come after the clearing, when everything already
    // reads as not asked for.
    emit llegado();
}
