#include "Catalogo.h"

#include "platform/db/Connection.h"
#include "platform/db/SmallResult.h"


#include <algorithm>

namespace {

// One read of the catalog: a query, or a catalog call of the client library.
struct Lectura
{
    QString sql;
    Session::CatalogList llamada = Session::CatalogList::Tables;
};

// Runs a read on the worker and gives its rows to cada. A read the server refuses (a
// privilege missing, a view it does not have) gives nothing; a lost link or a cancel
// ends the whole job.
void leer(const JobContext &contexto, const Lectura &lectura, const std::function<void(SmallResult &, qint64)> &cada)
{
    SmallResult filas;
    try {
        Session &sesion = contexto.openSession();
        if (lectura.sql.isEmpty())
            sesion.listCatalog(lectura.llamada, filas, contexto.cancel());
        else
            sesion.execute(lectura.sql, &filas, contexto.cancel());
    } catch (const DbError &error) {
        if (error.connectionLost() || error.category() == DbError::Category::Cancelada)
            throw;
        return;
    }
    const qint64 n = filas.rowCount();
    for (qint64 fila = 0; fila < n; ++fila)
        cada(filas, fila);
}

void ordenar(std::vector<Catalogo::Objeto> &objetos)
{
    std::sort(objetos.begin(), objetos.end(), [](const Catalogo::Objeto &a, const Catalogo::Objeto &b) {
        return a.nombre.compare(b.nombre, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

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

bool Catalogo::puedeLeer() const
{
    return m_origen->connected();
}

QString Catalogo::esquemaEnSQL(const QString &esquema) const
{
    if (m_familia == Familia::Oracle) {
        if (esquema.isEmpty())
            return QStringLiteral("SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')");
        QString dentro = esquema;
        return u'\'' + dentro.replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    if (esquema.isEmpty())
        return QStringLiteral("DATABASE()");
    // In hexadecimal, the name reads the same whatever the session's SQL mode.
    return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(esquema.toUtf8().toHex()));
}

Catalogo::Estado Catalogo::pedirEsquemas()
{
    if (m_estadoEsquemas != Estado::SinPedir || !puedeLeer())
        return m_estadoEsquemas;
    if (m_familia == Familia::ODBC) {
        m_estadoEsquemas = Estado::Listo; // the data source's current catalog only
        return m_estadoEsquemas;
    }
    m_estadoEsquemas = Estado::Cargando;
    const Lectura lectura{m_familia == Familia::MySQL ? QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA")
                                                      : QStringLiteral("SELECT USERNAME FROM ALL_USERS")};
    leerNivel(
        1,
        [lectura](const JobContext &contexto) -> Guardar {
            auto nombres = std::make_shared<QStringList>();
            leer(contexto, lectura, [&](SmallResult &r, qint64 fila) { nombres->append(r.text(fila, 0)); });
            nombres->sort(Qt::CaseInsensitive);
            return [nombres](Catalogo &c) {
                c.m_esquemas = std::move(*nombres);
                c.m_estadoEsquemas = Estado::Listo;
            };
        },
        [](Catalogo &c) { c.m_estadoEsquemas = Estado::Listo; });
    return m_estadoEsquemas;
}

Catalogo::Estado Catalogo::pedirObjetos(const QString &esquema)
{
    const QString clave = esquema.toLower();
    Esquema &e = m_porEsquema[clave];
    if (e.objetos != Estado::SinPedir || !puedeLeer())
        return e.objetos;
    e.objetos = Estado::Cargando;
    QVector<Lectura> lecturas;
    const QString s = esquemaEnSQL(esquema);
    switch (m_familia) {
    case Familia::MySQL:
        lecturas = {{QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") + s},
                    {QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES "
                                    "WHERE ROUTINE_SCHEMA = ") + s}};
        break;
    case Familia::Oracle:
        lecturas = {{QStringLiteral("SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = %1 AND OBJECT_TYPE "
                                    "IN ('TABLE', 'VIEW', 'SYNONYM', 'FUNCTION', 'PROCEDURE', 'PACKAGE')").arg(s)}};
        break;
    case Familia::ODBC:
        if (!esquema.isEmpty()) {
            e.objetos = Estado::Listo;
            return e.objetos;
        }
        lecturas = {{QString(), Session::CatalogList::Tables}};
        break;
    }
    const Familia familia = m_familia;
    leerNivel(
        int(lecturas.size()),
        [clave, lecturas, familia](const JobContext &contexto) -> Guardar {
            auto objetos = std::make_shared<std::vector<Objeto>>();
            // ODBC gives the name and the kind in its third and fourth columns.
            const int nombre = familia == Familia::ODBC ? 2 : 0;
            for (const Lectura &lectura : lecturas) {
                leer(contexto, lectura, [&](SmallResult &r, qint64 fila) {
                    const QString tipo = r.text(fila, nombre + 1).toUpper();
                    const Tipo t = tipo.contains(QLatin1String("VIEW"))                                   ? Tipo::Vista
                                   : tipo.contains(QLatin1String("TABLE")) || tipo == QLatin1String("SYNONYM") ? Tipo::Tabla
                                                                                                              : Tipo::Rutina;
                    objetos->push_back({r.text(fila, nombre), t});
                });
            }
            ordenar(*objetos);
            return [clave, objetos](Catalogo &c) {
                Esquema &e = c.m_porEsquema[clave];
                e.listaObjetos = std::move(*objetos);
                e.objetos = Estado::Listo;
            };
        },
        [clave](Catalogo &c) { c.m_porEsquema[clave].objetos = Estado::Listo; });
    return e.objetos;
}

Catalogo::Estado Catalogo::pedirColumnas(const QString &esquema)
{
    const QString clave = esquema.toLower();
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
        if (!esquema.isEmpty()) {
            e.columnas = Estado::Listo;
            return e.columnas;
        }
        lectura.llamada = Session::CatalogList::Columns;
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
            std::vector<Columna> *actual = nullptr;
            leer(contexto, lectura, [&](SmallResult &r, qint64 fila) {
                const QString t = r.text(fila, tabla);
                if (!actual || t != ultima) {
                    ultima = t;
                    actual = &(*columnas)[t.toLower()];
                }
                QString nombreTipo = r.text(fila, tipo);
                const auto visto = tipos.constFind(nombreTipo);
                if (visto != tipos.cend())
                    nombreTipo = *visto;
                else
                    tipos.insert(nombreTipo, nombreTipo);
                actual->push_back({r.text(fila, tabla + 1), nombreTipo});
            });
            for (std::vector<Columna> &lista : *columnas)
                lista.shrink_to_fit();
            return [clave, columnas](Catalogo &c) {
                Esquema &e = c.m_porEsquema[clave];
                e.porTabla = std::move(*columnas);
                e.columnas = Estado::Listo;
            };
        },
        [clave](Catalogo &c) { c.m_porEsquema[clave].columnas = Estado::Listo; });
    return e.columnas;
}

void Catalogo::leerNivel(int consultas, std::function<Guardar(const JobContext &)> leerEnElTrabajador, Guardar alFallar)
{
    m_consultas += consultas;
    const quint64 generacion = m_generacion;
    const QPointer<Catalogo> yo(this);
    m_conexion->runQuietly(
        [yo, generacion, leerEnElTrabajador](const JobContext &contexto) {
            Guardar guardar = leerEnElTrabajador(contexto);
            contexto.reply([yo, generacion, guardar] {
                // What the catalog forgot meanwhile is not kept.
                if (!yo || yo->m_generacion != generacion)
                    return;
                guardar(*yo);
                emit yo->llegado();
            });
        },
        [yo, generacion, alFallar](const DbError &) {
            if (yo && yo->m_generacion == generacion)
                alFallar(*yo);
        });
}

const std::vector<Catalogo::Objeto> &Catalogo::objetos(const QString &esquema) const
{
    static const std::vector<Objeto> ninguno;
    const auto e = m_porEsquema.constFind(esquema.toLower());
    return e == m_porEsquema.cend() ? ninguno : e->listaObjetos;
}

const std::vector<Catalogo::Columna> *Catalogo::columnas(const QString &esquema, const QString &tabla) const
{
    const auto e = m_porEsquema.constFind(esquema.toLower());
    if (e == m_porEsquema.cend())
        return nullptr;
    const auto c = e->porTabla.constFind(tabla.toLower());
    return c == e->porTabla.cend() ? nullptr : &*c;
}

void Catalogo::lista(const QString &clave, const std::function<void(Lista guardar)> &leerLista, Entrega listo)
{
    const auto guardada = m_listas.constFind(clave);
    if (guardada != m_listas.cend())
        listo(*guardada, false);
    const quint64 generacion = m_generacion;
    const QPointer<Catalogo> yo(this);
    leerLista([yo, generacion, clave, listo](const QStringList &leida) {
        // An empty list may be a failed read: it is asked again next time.
        if (yo && yo->m_generacion == generacion && !leida.isEmpty())
            yo->m_listas.insert(clave, leida);
        listo(leida, true);
    });
}

void Catalogo::olvidar()
{
    ++m_generacion;
    m_estadoEsquemas = Estado::SinPedir;
    m_esquemas.clear();
    m_porEsquema.clear();
    m_listas.clear();
    emit llegado();
}
