#pragma once

#include "ConexionSegura.h"
#include "platform/db/Session.h"
#include "platform/editor/SqlLexer.h"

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
class ConexionBD;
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
    // The words the editor highlights: those of the server it talks to.
    SqlLexer::Dialect dialecto = SqlLexer::Dialect::Common;
};

// Every data component of the program, one instance for the whole process. It tells
// the window what changed through signals and never drives the window itself.
class Tmd : public QObject
{
    Q_OBJECT
public:
    explicit Tmd(QObject *parent = nullptr);
    ~Tmd() override;

    // One object per connection kind, in the order ODBC, native Oracle, native MySQL.
    ConexionBD *conexionODBC;
    ConexionBD *conexionNativoOracle;
    ConexionBD *conexionNativoMySQL;
    QVector<ConexionBD *> conexiones() const { return {conexionODBC, conexionNativoOracle, conexionNativoMySQL}; }
    // Those whose flag in conexionActual is set.
    QVector<ConexionBD *> marcadas() const;
    // The one the editor's statements go to first: native MySQL, then native Oracle,
    // then ODBC, among the kinds marked and open; null when none is.
    ConexionBD *actual() const;

    // The data module's names for the parts of each kind, into the objects above.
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
    // The catalog of actual(); null when no connection is.
    Catalogo *catalogoActual() const;
    // Every catalog drops what it read (after the program changed a schema).
    void olvidarCatalogos();

    const AspectoVentana &aspecto() const { return m_aspecto; }
    // A connect, a statement of the first sheet, a script or a look-up of the control
    // sessions is running.
    bool ocupado() const;
    // A look-up runs on a control session (pick lists, the catalogue's readings are quiet).
    bool controlOcupado() const;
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
    // Its end has begun: its connections are going, nothing should ask them more.
    void finalizando();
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
