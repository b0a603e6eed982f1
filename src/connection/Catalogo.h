#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Connection;
class JobContext;

// What one connection's server holds, read once and kept until the connection opens
// again or the program changes a schema: the schemas, the tables, views and routines
// of a schema, and the columns of its tables; the templates' pick lists too. Each level
// is read when first asked for, in one to two queries, on the connection's worker, and
// llegado() tells when it arrived. A level whose query the server refuses (no privilege)
// keeps what it could read and the server's message (aviso); a level whose reading
// failed (a lost link, a cancel) is Fallido with the message, and is read again only
// when asked for with deNuevo. A table's detail (its columns with their null and
// default, its indexes and foreign keys) is a level of its own, read for the browser.
class Catalogo : public QObject
{
    Q_OBJECT
public:
    enum class Familia { MySQL, Oracle, ODBC };
    enum class Tipo { Tabla, Vista, Procedimiento, Funcion, Paquete, Secuencia, Sinonimo, Disparador, Evento };
    enum class Estado { SinPedir, Cargando, Listo, Fallido };

    struct Objeto
    {
        QString nombre;
        Tipo tipo = Tipo::Tabla;
    };
    struct Columna
    {
        QString nombre;
        QString tipo;
    };
    // The columns of a schema's tables, by the table's name in lower case.
    using Columnas = QHash<QString, std::vector<Columna>>;

    struct ColumnaDetalle
    {
        QString nombre;
        QString tipo;
        bool nula = true;
        QString porDefecto; // as the server shows it; empty without a default
        bool tienePorDefecto = false;
    };
    struct Indice
    {
        QString nombre;
        QStringList columnas;
        bool unico = false;
    };
    struct ClaveAjena
    {
        QString nombre;
        QStringList columnas;
        QString tablaReferida; // schema.table as the server names it
        QStringList columnasReferidas;
    };
    struct Detalle
    {
        std::vector<ColumnaDetalle> columnas;
        std::vector<Indice> indices;
        std::vector<ClaveAjena> claves;
        QString clavePrimaria; // the index that is the primary key, when known
    };

    // Reads on lectura (another session of conexion, so that it never waits behind a
    // statement), or on conexion itself when there is none.
    Catalogo(Connection *conexion, Familia familia, QObject *parent = nullptr, Connection *lectura = nullptr);

    Familia familia() const { return m_familia; }

    // Each asks for its level when it was never asked for and the connection is open,
    // and tells how far it is. The schema "" is the connection's current one.
    Estado pedirEsquemas(bool deNuevo = false);
    Estado pedirObjetos(const QString &esquema, bool deNuevo = false);
    Estado pedirColumnas(const QString &esquema);
    Estado pedirDetalle(const QString &esquema, const QString &tabla, bool deNuevo = false);

    // What the server said about a level: why it failed, or what it refused to show.
    QString avisoEsquemas() const { return m_avisoEsquemas; }
    QString avisoObjetos(const QString &esquema) const;
    QString avisoDetalle(const QString &esquema, const QString &tabla) const;
    Estado estadoEsquemas() const { return m_estadoEsquemas; }
    Estado estadoObjetos(const QString &esquema) const;
    Estado estadoDetalle(const QString &esquema, const QString &tabla) const;

    // What has arrived; empty until then.
    const QStringList &esquemas() const { return m_esquemas; }
    const std::vector<Objeto> &objetos(const QString &esquema) const;
    // The names of a schema's objects folded for a search without case or accents, one
    // after another in the order of objetos(): object i's is texto.mid(desde[i], desde[i + 1]
    // - desde[i]). Made on the worker with the list.
    struct Plegados
    {
        QString texto;
        std::vector<int> desde;
        QStringView de(size_t i) const { return QStringView(texto).mid(desde[i], desde[i + 1] - desde[i]); }
    };
    const Plegados &plegados(const QString &esquema) const;
    // A text folded so: lower case, letters without their accents.
    static QString plegado(const QString &texto);
    static void plegarEn(const QString &texto, QString &destino);
    // The columns of one table, or null when the table is not known (yet).
    const std::vector<Columna> *columnas(const QString &esquema, const QString &tabla) const;
    // A table's detail, or null until it arrives.
    const Detalle *detalle(const QString &esquema, const QString &tabla) const;

    // Where the catalog reads: DDL and counts for the browser go the same way.
    Connection *lectura() const { return m_conexion; }
    // Stops the reading under way, if any; the level it was reading fails as cancelled.
    void cancelar();

    // A pick list of the templates. The list kept under clave, if any, comes at once
    // (final false); then the one leer reads from the server (final true), kept for next
    // time when it is not empty. A table made outside the program meanwhile is offered.
    using Lista = std::function<void(const QStringList &lista)>;
    using Entrega = std::function<void(const QStringList &lista, bool final)>;
    void lista(const QString &clave, const std::function<void(Lista guardar)> &leer, Entrega listo);

    // The schemas that hold a table, view or routine whose name holds texto (without
    // regard to case or, where the server's names collate so, accents), asked of the
    // server in one query with LIKE, for schemas whose objects were not read. encontrados
    // runs on the window's thread unless the catalog forgot everything meanwhile; a
    // family that cannot ask (ODBC) finds nothing.
    void buscarEsquemas(const QString &texto, std::function<void(const QStringList &esquemas)> encontrados);

    // Everything read is dropped; what is on its way is dropped when it arrives.
    void olvidar();

    // Where an ODBC level reads: the driver's catalog and schema, empty for the current
    // catalog and for every schema.
    struct LugarOdbc
    {
        QString catalogo;
        QString esquema;
    };
    LugarOdbc lugarOdbc(const QString &esquema) const;
    // The names that qualify an object of esquema in a statement, outermost first: none
    // for the session's own schema; through ODBC, the catalog unless it is the current one,
    // then the schema.
    QStringList calificacion(const QString &esquema) const;

    // A text as a literal of the family's SQL, whatever it holds.
    static QString literal(const QString &texto, Familia familia);
    // The SQL that stands for the schema: the current one, or the name as a literal.
    QString esquemaEnSQL(const QString &esquema) const;
    // Reads a table's detail on the worker (two catalog queries); a part the server refuses
    // is left out and its message put in aviso. esquema is esquemaEnSQL's.
    static Detalle leerDetalle(const JobContext &contexto, Familia familia, const QString &esquema, const QString &tabla,
                               QString *aviso);
    // The same through ODBC's catalog calls (three, two without the foreign keys).
    static Detalle leerDetalleOdbc(const JobContext &contexto, const LugarOdbc &lugar, const QString &tabla, QString *aviso,
                                   bool conClavesAjenas = true);
    // A column's type from what SQLColumns says of it.
    static QString tipoOdbc(const QString &nombre, const QString &tamano, const QString &decimales);

    // The queries sent so far, for the benchmark.
    int consultas() const { return m_consultas; }

signals:
    void llegado();
    // Everything read was dropped: what shows it must ask again.
    void olvidado();

private:
    struct Esquema
    {
        Estado objetos = Estado::SinPedir;
        Estado columnas = Estado::SinPedir;
        std::vector<Objeto> listaObjetos;
        Plegados plegados;
        Columnas porTabla;
        QString aviso;
        struct Nivel
        {
            Estado estado = Estado::SinPedir;
            QString aviso;
            Detalle detalle;
        };
        QHash<QString, Nivel> detalles; // by the table's name in lower case
    };
    bool puedeLeer() const;
    // Where a schema's levels are kept: the current schema, by its name or as "", is one.
    QString claveDe(const QString &esquema) const;
    // What a level's reading leaves to do on the window's thread: keep what it read.
    using Guardar = std::function<void(Catalogo &)>;
    using Fallar = std::function<void(Catalogo &, const QString &mensaje)>;
    // Runs a level's reading (of so many queries) on the connection's worker; what it
    // returns runs on the window's thread unless the catalog forgot everything
    // meanwhile. A reading that fails ends the level with alFallar.
    void leerNivel(int consultas, std::function<Guardar(const JobContext &)> leerEnElTrabajador, Fallar alFallar);
    // What the schemas' reading keeps, or how it failed.
    static Guardar guardarEsquemas(std::shared_ptr<QStringList> nombres, std::shared_ptr<QString> aviso, const QString &actual,
                                   std::shared_ptr<QHash<QString, LugarOdbc>> lugares = {});
    static void fallarEsquemas(Catalogo &c, const QString &mensaje);

    Connection *m_conexion; // where it reads
    Connection *m_origen;   // whose state it follows
    Familia m_familia;
    quint64 m_generacion = 0;
    int m_consultas = 0;
    Estado m_estadoEsquemas = Estado::SinPedir;
    QStringList m_esquemas;
    QString m_esquemaActual;
    QString m_avisoEsquemas;
    QHash<QString, Esquema> m_porEsquema; // by the schema's name in lower case
    QHash<QString, LugarOdbc> m_lugaresOdbc; // the ODBC schemas' nodes, by their name in lower case
    QHash<QString, QStringList> m_listas;
};
