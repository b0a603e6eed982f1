#pragma once

#include "ConexionSegura.h"
#include "platform/db/Session.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QAbstractItemModel;
class Connection;
class MySqlConnection;
class MySqlQuery;
class Catalogo;
class Historial;
class MySqlScript;
class OciConnection;
class OciQuery;
class OdbcConnection;
class OdbcQuery;
class Query;
class QueryModel;

// What the data module shows of the connection in the main window: the grid's data
// source, the status bar's connection panel, the caption and the template buttons.
struct AspectoVentana
{
    QAbstractItemModel *origenRejilla = nullptr;
    QString panelConexion;
    QString titulo;
    bool separador = false;
    bool botonOracle = false;
    bool botonMySQL = false;
};

// Every data component of the program, one instance for the whole process. It tells
// the window what changed through signals and never drives the window itself.
class Tmd : public QObject
{
    Q_OBJECT
public:
    explicit Tmd(QObject *parent = nullptr);
    ~Tmd() override;

    // ODBC
    OdbcConnection *bd;
    OdbcQuery *tabla;
    OdbcQuery *TC;
    QueryModel *dTabla;
    // native Oracle
    OciConnection *bdNativoOracle;
    OciQuery *tablaNativoOracle;
    OciQuery *tcNativoOracle;
    QueryModel *dTablaNativoOracle;
    // native MySQL
    MySqlConnection *bdNativoMySQL;
    MySqlQuery *tablaNativoMySQL;
    MySqlQuery *tcNativoMySQL;
    QueryModel *dTablaNativoMySQL;
    MySqlScript *tNativoMySQLScript;
    // Every statement sent above, recorded.
    Historial *historial;
    // What each connection's server holds, for completion and the pick lists.
    Catalogo *catalogoODBC;
    Catalogo *catalogoNativoOracle;
    Catalogo *catalogoNativoMySQL;
    // The catalog of the connection the editor's statements go to first: native MySQL,
    // then native Oracle, then ODBC, among the kinds marked and open; null when none is.
    Catalogo *catalogoActual() const;
    // Every catalog drops what it read (after the program changed a schema).
    void olvidarCatalogos();

    // The connection and datasets of each kind whose flag in conexionActual is set,
    // in the order ODBC, native Oracle, native MySQL.
    struct Tipo
    {
        Connection *conexion;
        Query *tabla;
        Query *tc;
    };
    QVector<Tipo> tiposMarcados() const;

    const AspectoVentana &aspecto() const { return m_aspecto; }
    // A connect, a statement or a script is running on some connection.
    bool ocupado() const;
    // Stops whatever runs on any connection.
    void cancelar();

    void DataModuleCreate();
    void bdAfterDisconnect();
    void bdNativoOracleAfterDisconnect();
    void bdNativoMySQLAfterDisconnect();

    void cerrarConexiones();
    // Each connect runs in the background and ends with conectado() or errorAlConectar().
    void conectarNativoOracle(const QString &servicio, const QString &usuario, const QString &contrasena);
    void conectarNativoMySQL(const QString &protocolo, const QString &servidor, const QString &bdDatos,
                             const QString &usuario, const QString &contrasena, int puerto,
                             const ConexionSegura &seguridad = {});
    void conectarODBC(const QString &nombre, const QString &usuario, const QString &contrasena);
    // A connect is on its way.
    bool conectando() const { return m_pendiente != nullptr; }

    // The connect time-out of every kind, from the section "Conexión avanzada".
    static Timeouts tiemposDeEspera();

signals:
    void aspectoCambiado(const AspectoVentana &aspecto);
    void conectado();
    void errorAlConectar(const QString &mensaje);
    void ocupadoCambiado(bool ocupado);
    // A connection whose link was lost was opened again before a statement.
    void conexionRestablecida();
    // A short note for the status bar about something that happened in the background.
    void aviso(const QString &texto);
    // What protects the link of the open connection changed (nothing open: Desconocido).
    void seguridadCambiada(const LinkSecurity &seguridad, bool conectado);

private:
    void mostrarNoConectado();
    void avisarSinCifrar(Connection *conexion);
    void esperarConexion(Connection *conexion, std::function<void()> alConectar);

    AspectoVentana m_aspecto;
    // The connected look, kept while a lost link shows as not connected.
    std::optional<AspectoVentana> m_aspectoConectado;
    Connection *m_pendiente = nullptr;
    std::function<void()> m_alConectar;
};

extern Tmd *md;
