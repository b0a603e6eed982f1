#pragma once

#include <QObject>

class MySqlConnection;
class MySqlQuery;
class MySqlScript;
class OciConnection;
class OciQuery;
class OdbcConnection;
class OdbcQuery;
class QueryModel;
class Connection;
class Query;

#include <QVector>

// Every data component of the program, one instance for the whole process.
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

    // The connection and datasets of each kind whose flag in conexionActual is set,
    // in the order ODBC, native Oracle, native MySQL.
    struct Tipo
    {
        Connection *conexion;
        Query *tabla;
    };
    QVector<Tipo> tiposMarcados() const;

    void DataModuleCreate();
    void bdAfterDisconnect();
    void bdNativoOracleAfterDisconnect();
    void bdNativoMySQLAfterDisconnect();

    void cerrarConexiones();
    void conectarNativoOracle(const QString &servicio, const QString &usuario, const QString &contrasena);
    void conectarNativoMySQL(const QString &protocolo, const QString &servidor, const QString &bdDatos,
                             const QString &usuario, const QString &contrasena, int puerto);
    void conectarODBC(const QString &nombre, const QString &usuario, const QString &contrasena);

private:
    void mostrarNoConectado();
};

extern Tmd *md;
