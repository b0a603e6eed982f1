#include "UnidadModuloDatos.h"

#include "app/UnidadMenuPrincipal.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/mysql/MySqlScript.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "settings/UnidadProcedimientos.h"

#include <QAction>

Tmd *md = nullptr;

namespace {

const QString kTitulo = QStringLiteral("Tarvenix Administración BD - [");

} // namespace

Tmd::Tmd(QObject *parent)
    : QObject(parent),
      bd(new OdbcConnection(this)),
      tabla(new OdbcQuery(bd, this)),
      TC(new OdbcQuery(bd, this)),
      dTabla(new QueryModel(tabla, this)),
      bdNativoOracle(new OciConnection(this)),
      tablaNativoOracle(new OciQuery(bdNativoOracle, this)),
      tcNativoOracle(new OciQuery(bdNativoOracle, this)),
      dTablaNativoOracle(new QueryModel(tablaNativoOracle, this)),
      bdNativoMySQL(new MySqlConnection(this)),
      tablaNativoMySQL(new MySqlQuery(bdNativoMySQL, this)),
      tcNativoMySQL(new MySqlQuery(bdNativoMySQL, this)),
      dTablaNativoMySQL(new QueryModel(tablaNativoMySQL, this)),
      tNativoMySQLScript(new MySqlScript(bdNativoMySQL, this))
{
    setObjectName(QStringLiteral("md"));
    bd->setObjectName(QStringLiteral("bd"));
    bd->sessionName = QStringLiteral("Default");
    tabla->setObjectName(QStringLiteral("tabla"));
    TC->setObjectName(QStringLiteral("TC"));
    dTabla->setObjectName(QStringLiteral("dTabla"));
    bdNativoOracle->setObjectName(QStringLiteral("bdNativoOracle"));
    tablaNativoOracle->setObjectName(QStringLiteral("tablaNativoOracle"));
    tcNativoOracle->setObjectName(QStringLiteral("tcNativoOracle"));
    dTablaNativoOracle->setObjectName(QStringLiteral("dTablaNativoOracle"));
    bdNativoMySQL->setObjectName(QStringLiteral("bdNativoMySQL"));
    tablaNativoMySQL->setObjectName(QStringLiteral("tablaNativoMySQL"));
    tcNativoMySQL->setObjectName(QStringLiteral("tcNativoMySQL"));
    dTablaNativoMySQL->setObjectName(QStringLiteral("dTablaNativoMySQL"));
    tNativoMySQLScript->setObjectName(QStringLiteral("tNativoMySQLScript"));

    connect(bd, &Connection::afterDisconnect, this, &Tmd::bdAfterDisconnect);
    connect(bdNativoOracle, &Connection::afterDisconnect, this, &Tmd::bdNativoOracleAfterDisconnect);
    connect(bdNativoMySQL, &Connection::afterDisconnect, this, &Tmd::bdNativoMySQLAfterDisconnect);

    md = this;
    if (formMenuPrincipal)
        formMenuPrincipal->setGridSource(dTabla);
    DataModuleCreate();
}

Tmd::~Tmd()
{
    if (md == this)
        md = nullptr;
}

void Tmd::mostrarNoConectado()
{
    if (!formMenuPrincipal)
        return;
    formMenuPrincipal->setPanel(2, QStringLiteral("No conectado"));
    formMenuPrincipal->setWindowTitle(QStringLiteral("Tarvenix Administración BD - [No conectado]"));
}

QVector<Tmd::Tipo> Tmd::tiposMarcados() const
{
    QVector<Tipo> tipos;
    if (conexionActual.conexionODBC)
        tipos.append({bd, tabla});
    if (conexionActual.nativoOracle)
        tipos.append({bdNativoOracle, tablaNativoOracle});
    if (conexionActual.nativoMySQL)
        tipos.append({bdNativoMySQL, tablaNativoMySQL});
    return tipos;
}

void Tmd::DataModuleCreate()
{
    bd->close();
    bdNativoOracle->close();
    mostrarNoConectado();
}

void Tmd::bdAfterDisconnect()
{
    mostrarNoConectado();
}

void Tmd::bdNativoOracleAfterDisconnect()
{
    mostrarNoConectado();
}

void Tmd::bdNativoMySQLAfterDisconnect()
{
    mostrarNoConectado();
}

void Tmd::cerrarConexiones()
{
    tabla->close();
    TC->close();
    tablaNativoOracle->close();
    tcNativoOracle->close();
    bd->close();
    bdNativoOracle->close();
    tcNativoMySQL->close();
    tablaNativoMySQL->close();
    bdNativoMySQL->close();
}

void Tmd::conectarNativoOracle(const QString &servicio, const QString &usuario, const QString &contrasena)
{
    bdNativoOracle->serverName = servicio;
    bdNativoOracle->userName = usuario;
    bdNativoOracle->password = contrasena;
    bdNativoOracle->loginPrompt = false;
    bdNativoOracle->open();

    formMenuPrincipal->setGridSource(dTablaNativoOracle);
    formMenuPrincipal->setPanel(2, conexionActual.tipoBD);
    formMenuPrincipal->setWindowTitle(kTitulo + conexionActual.servicio + u'@' + conexionActual.usuario + u']');
    formMenuPrincipal->bSeparador->setVisible(true);
    formMenuPrincipal->bSQLOracle->setVisible(true);
    formMenuPrincipal->bSQLMysql->setVisible(false);
}

void Tmd::conectarNativoMySQL(const QString &protocolo, const QString &servidor, const QString &bdDatos,
                              const QString &usuario, const QString &contrasena, int puerto)
{
    bdNativoMySQL->protocol = protocolo;
    bdNativoMySQL->hostName = servidor;
    bdNativoMySQL->port = puerto;
    bdNativoMySQL->database = bdDatos;
    bdNativoMySQL->user = usuario;
    bdNativoMySQL->password = contrasena;
    bdNativoMySQL->open();

    formMenuPrincipal->setGridSource(dTablaNativoMySQL);
    formMenuPrincipal->setPanel(2, conexionActual.tipoBD);
    formMenuPrincipal->setWindowTitle(kTitulo + conexionActual.servidor + u'@' + conexionActual.usuario + u']');
    formMenuPrincipal->bSeparador->setVisible(true);
    formMenuPrincipal->bSQLOracle->setVisible(false);
    formMenuPrincipal->bSQLMysql->setVisible(true);
}

void Tmd::conectarODBC(const QString &nombre, const QString &usuario, const QString &contrasena)
{
    bd->loginPrompt = false;
    bd->aliasName = nombre;
    bd->databaseName = nombre;
    bd->sessionName = QStringLiteral("Default");
    bd->params = {
        QStringLiteral("USER NAME=") + usuario,
        QStringLiteral("PASSWORD=") + contrasena,
        QStringLiteral("ODBC DSN=") + nombre,
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("SQLQRYMODE="),
        QStringLiteral("LANGDRIVER="),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=64"),
    };
    bd->open();

    tabla->databaseName = nombre;
    TC->databaseName = nombre;
    formMenuPrincipal->setGridSource(dTabla);
    formMenuPrincipal->setPanel(2, conexionActual.odbc + u'@' + conexionActual.usuario);
    formMenuPrincipal->setWindowTitle(kTitulo + conexionActual.odbc + u'@' + conexionActual.usuario + u']');
    if (conexionActual.tipoBD == QLatin1String("MySQL")) {
        formMenuPrincipal->bSQLOracle->setVisible(false);
        formMenuPrincipal->bSQLMysql->setVisible(true);
    } else if (conexionActual.tipoBD == QLatin1String("Oracle")) {
        formMenuPrincipal->bSeparador->setVisible(true);
        formMenuPrincipal->bSQLOracle->setVisible(true);
        formMenuPrincipal->bSQLMysql->setVisible(false);
    }
}
