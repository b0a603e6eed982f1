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
// llegado() tells when it arrived. A level whose query fails (no privilege) keeps what
// it could read and says nothing: completion is a help.
class Catalogo : public QObject
{
    Q_OBJECT
public:
    enum class Familia { MySQL, Oracle, ODBC };
    enum class Tipo { Tabla, Vista, Rutina };
    enum class Estado { SinPedir, Cargando, Listo };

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

    // Reads on lectura (another session of conexion, so that it never waits behind a
    // statement), or on conexion itself when there is none.
    Catalogo(Connection *conexion, Familia familia, QObject *parent = nullptr, Connection *lectura = nullptr);

    Familia familia() const { return m_familia; }

    // Each asks for its level when it was never asked for and the connection is open,
    // and tells how far it is. The schema "" is the connection's current one.
    Estado pedirEsquemas();
    Estado pedirObjetos(const QString &esquema);
    Estado pedirColumnas(const QString &esquema);

    // What has arrived; empty until then.
    const QStringList &esquemas() const { return m_esquemas; }
    const std::vector<Objeto> &objetos(const QString &esquema) const;
    // The columns of one table, or null when the table is not known (yet).
    const std::vector<Columna> *columnas(const QString &esquema, const QString &tabla) const;

    // A pick list of the templates. The list kept under clave, if any, comes at once
    // (final false); then the one leer reads from the server (final true), kept for next
    // time when it is not empty. A table made outside the program meanwhile is offered.
    using Lista = std::function<void(const QStringList &lista)>;
    using Entrega = std::function<void(const QStringList &lista, bool final)>;
    void lista(const QString &clave, const std::function<void(Lista guardar)> &leer, Entrega listo);

    // Everything read is dropped; what is on its way is dropped when it arrives.
    void olvidar();

    // The queries sent so far, for the benchmark.
    int consultas() const { return m_consultas; }

signals:
    void llegado();

private:
    struct Esquema
    {
        Estado objetos = Estado::SinPedir;
        Estado columnas = Estado::SinPedir;
        std::vector<Objeto> listaObjetos;
        Columnas porTabla;
    };
    bool puedeLeer() const;
    // What a level's reading leaves to do on the window's thread: keep what it read.
    using Guardar = std::function<void(Catalogo &)>;
    // Runs a level's reading (of so many queries) on the connection's worker; what it
    // returns runs on the window's thread unless the catalog forgot everything
    // meanwhile. A reading that fails ends the level with alFallar.
    void leerNivel(int consultas, std::function<Guardar(const JobContext &)> leerEnElTrabajador, Guardar alFallar);
    // The SQL that stands for the schema: the current one, or the name as a literal.
    QString esquemaEnSQL(const QString &esquema) const;

    Connection *m_conexion; // where it reads
    Connection *m_origen;   // whose state it follows
    Familia m_familia;
    quint64 m_generacion = 0;
    int m_consultas = 0;
    Estado m_estadoEsquemas = Estado::SinPedir;
    QStringList m_esquemas;
    QHash<QString, Esquema> m_porEsquema; // by the schema's name in lower case
    QHash<QString, QStringList> m_listas;
};
