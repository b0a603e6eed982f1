/*
 * Builds the ODBC, Oracle and MySQL connections with their queries, and merges their signals into
 * one picture of what is connected, busy or encrypted. Each conectar method fills in the
 * connection's settings and gives esperarConexion a function to run on success; the opened handler
 * runs it and openFailed drops it, both only while that connection is still m_pendiente. m_aspecto
 * gathers the title, panel, buttons, dialect and grid source, and aspectoCambiado announces it.
 * conexionActual must be filled before connecting, because its copy supplies the texts. Schema
 * changes seen by the watched queries or the script make the catalogs forget what they read.
 */
#include "UnidadModuloDatos.h"

#include "Catalogo.h"
#include "ConexionBD.h"
#include "Historial.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/mysql/MySqlScript.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "settings/UnidadProcedimientos.h"

#include <QDeadlineTimer>

// Null until the constructor has built and wired the connections, and null again after the
// destructor; code that may run outside that span has to check it.
Tmd *md = nullptr;

namespace {

// Ends with an open bracket: whoever appends the names must also append the closing one.
const QString kTitulo = QStringLiteral("Tarvenix Administración BD - [");
const QString kSeccionAvanzada = QStringLiteral("Conexión avanzada");

// The statement creates, changes, renames or drops something: its first word, past
// blanks and comments, says so.
bool cambiaEsquema(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && sql[i].isSpace())
            ++i;
        // The line break that ends the comment is left for the blank skipping of the next turn. #
        // opens a comment in MySQL.
        if (sql.mid(i, 2) == QLatin1String("--") || (i < n && sql[i] == u'#')) {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fin = sql.indexOf(QLatin1String("*/"), i + 2);
            // A block comment that is never closed swallows the rest; the word is then empty and
            // the answer is false.
            i = fin < 0 ? n : fin + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && sql[j].isLetter())
        ++j;
    // The word is compared whole and in capitals: "alter" matches, "created" does not. Statements
    // that only touch rows, such as INSERT, leave the catalogs alone.
    static const QStringList palabras = {QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
                                         QStringLiteral("RENAME")};
    return palabras.contains(sql.mid(i, j - i).toUpper());
}

} // namespace

Tmd::Tmd(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("md"));
    bd = new OdbcConnection;
    tabla = new OdbcQuery(bd);
    // ConexionBD receives the connection and its main query and supplies the second query, the
    // model and the catalog, so it has to exist before those are fetched from it below.
    conexionODBC = new ConexionBD(ConexionBD::Familia::ODBC, bd, tabla, this);
    // The cast is unchecked: it relies on tc() being a query of the same family as the connection,
    // here and in the two native ones.
    TC = static_cast<OdbcQuery *>(conexionODBC->tc());
    bdNativoOracle = new OciConnection;
    tablaNativoOracle = new OciQuery(bdNativoOracle);
    conexionNativoOracle = new ConexionBD(ConexionBD::Familia::Oracle, bdNativoOracle, tablaNativoOracle, this);
    tcNativoOracle = static_cast<OciQuery *>(conexionNativoOracle->tc());
    bdNativoMySQL = new MySqlConnection;
    tablaNativoMySQL = new MySqlQuery(bdNativoMySQL);
    conexionNativoMySQL = new ConexionBD(ConexionBD::Familia::MySQL, bdNativoMySQL, tablaNativoMySQL, this);
    tcNativoMySQL = static_cast<MySqlQuery *>(conexionNativoMySQL->tc());
    // These are further names for objects reached through each ConexionBD, not copies; the aspect
    // uses the models as the grid's source.
    dTabla = conexionODBC->modelo();
    dTablaNativoOracle = conexionNativoOracle->modelo();
    dTablaNativoMySQL = conexionNativoMySQL->modelo();
    catalogoODBC = conexionODBC->catalogo();
    catalogoNativoOracle = conexionNativoOracle->catalogo();
    catalogoNativoMySQL = conexionNativoMySQL->catalogo();
    tNativoMySQLScript = new MySqlScript(bdNativoMySQL, this);

    conexionODBC->setObjectName(QStringLiteral("conexionODBC"));
    conexionNativoOracle->setObjectName(QStringLiteral("conexionNativoOracle"));
    conexionNativoMySQL->setObjectName(QStringLiteral("conexionNativoMySQL"));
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
    for (ConexionBD *deUnTipo : conexiones()) {
        Connection *conexion = deUnTipo->conexion();
        // The state sent is that of all the connections and not of the one that changed: if one
        // goes idle while another still works, the value is still true.
        connect(conexion, &Connection::busyChanged, this, [this] { emit ocupadoCambiado(ocupado()); });
        connect(deUnTipo->control(), &Connection::busyChanged, this, [this] { emit ocupadoCambiado(ocupado()); });
        connect(conexion, &Connection::reconnected, this, &Tmd::conexionRestablecida);
        connect(conexion, &Connection::notice, this, &Tmd::aviso);
        // The second value is true while the connection is open or at work and its link is not
        // lost; without it a receiver could not tell an unencrypted link from no link.
        connect(conexion, &Connection::linkSecurityChanged, this, [this, conexion] {
            emit seguridadCambiada(conexion->linkSecurity(),
                                   (conexion->connected() || conexion->busy()) && !conexion->linkLost());
        });
        // A link that could not be made again shows as not connected until a statement
        // makes it again.
        connect(conexion, &Connection::linkLostChanged, this, [this](bool perdida) {
            if (perdida) {
                // mostrarNoConectado() overwrites the panel and title inside m_aspecto, so the
                // whole aspect is saved first and can come back as it was.
                m_aspectoConectado = m_aspecto;
                mostrarNoConectado();
            } else if (m_aspectoConectado) {
                // The exchange empties the saved aspect while putting it back, so it is restored
                // once for each loss.
                m_aspecto = *std::exchange(m_aspectoConectado, std::nullopt);
                emit aspectoCambiado(m_aspecto);
            }
        });
        // A link made again negotiates its security again, so the warning is checked on every
        // reconnection and not just the first time.
        connect(conexion, &Connection::reconnected, this, [this, conexion] { avisarSinCifrar(conexion); });
        connect(conexion, &Connection::opened, this, [this, conexion] {
            // Ignores an opening nobody waits for any more, because cerrarConexiones() gave it up
            // or a later connect took its place.
            if (m_pendiente != conexion)
                return;
            m_pendiente = nullptr;
            // This function writes the new title, buttons and dialect into m_aspecto, so it has to
            // run before aspectoCambiado is sent. The exchange leaves m_alConectar empty first, so
            // a connect started from inside the call would not have its own function wiped.
            std::exchange(m_alConectar, nullptr)();
            // The session's own busy signal may have come first, while this connect was
            // still pending: the commands that wait for it are free from now.
            emit ocupadoCambiado(ocupado());
            emit aspectoCambiado(m_aspecto);
            emit conectado();
            avisarSinCifrar(conexion);
        });
        connect(conexion, &Connection::openFailed, this, [this, conexion](const QString &mensaje) {
            if (m_pendiente != conexion)
                return;
            // The pending connect is cleared before errorAlConectar goes out, so a receiver can
            // try again at once. m_aspecto is left as it was, since only the success function
            // fills it.
            m_pendiente = nullptr;
            m_alConectar = nullptr;
            emit ocupadoCambiado(ocupado());
            emit errorAlConectar(mensaje);
        });
    }

    historial = new Historial(this);
    connect(historial->almacen(), &HistoryStore::problem, this, &Tmd::aviso);
    // A statement that changes a schema, run from here, makes every catalog read again;
    // so does a script, which seldom does anything else.
    for (ConexionBD *deUnTipo : conexiones()) {
        for (Query *consulta : {deUnTipo->tabla(), deUnTipo->tc()}) {
            // A failed statement counts as well: a DROP of several tables may have removed some of
            // them before the error.
            const auto quizaCambio = [this, consulta] {
                if (cambiaEsquema(consulta->sqlText()))
                    olvidarCatalogos();
            };
            connect(consulta, &Query::finished, this, quizaCambio);
            connect(consulta, &Query::failed, this, quizaCambio);
        }
    }
    connect(tNativoMySQLScript, &MySqlScript::finished, this, &Tmd::olvidarCatalogos);
    // A script that fails or is cancelled may already have run statements that changed the schema.
    connect(tNativoMySQLScript, &MySqlScript::failed, this, &Tmd::olvidarCatalogos);
    connect(tNativoMySQLScript, &MySqlScript::cancelled, this, &Tmd::olvidarCatalogos);

    md = this;
    // Set before DataModuleCreate(), which sends the aspect out, so the grid's source is never
    // announced empty.
    m_aspecto.origenRejilla = dTabla;
    DataModuleCreate();
}

QVector<ConexionBD *> Tmd::marcadas() const
{
    QVector<ConexionBD *> lista;
    for (ConexionBD *c : conexiones()) {
        if (c->marcada())
            lista.append(c);
    }
    return lista;
}

ConexionBD *Tmd::actual() const
{
    // The order decides when several connections are marked and open: MySQL first, then Oracle,
    // then ODBC. One that is marked but not connected is passed over.
    for (ConexionBD *c : {conexionNativoMySQL, conexionNativoOracle, conexionODBC}) {
        if (c->marcada() && c->conexion()->connected())
            return c;
    }
    return nullptr;
}

Catalogo *Tmd::catalogoActual() const
{
    ConexionBD *c = actual();
    // Null when no marked connection is open; callers must check.
    return c ? c->catalogo() : nullptr;
}

void Tmd::olvidarCatalogos()
{
    // All of them forget and not only the one that ran the statement, since ODBC and a native
    // connection may reach the same server.
    for (ConexionBD *c : conexiones())
        c->catalogo()->olvidar();
}

Tmd::~Tmd()
{
    // One second for all of them: a connection stuck in its client library is left to
    // the end of the process.
    emit finalizando();
    // A fixed moment shared by every wait and not a second for each: if the first connection uses
    // 700 ms, 300 are left for the others.
    const QDeadlineTimer plazo(1000);
    for (ConexionBD *c : conexiones()) {
        c->conexion()->close();
        c->conexion()->waitForWorkers(plazo);
        c->control()->waitForWorkers(plazo);
    }
    // Another Tmd may have taken the global pointer since; only its own is cleared.
    if (md == this)
        md = nullptr;
}

Timeouts Tmd::tiemposDeEspera()
{
    Timeouts tiempos;
    bool ok = false;
    // A missing, non-numeric, zero or negative value keeps the default of Timeouts: "15" gives 15
    // seconds, while "15s" fails to convert and changes nothing.
    const int segundos = leerIniCadena(kSeccionAvanzada, QStringLiteral("Tiempo de conexión"), QString()).toInt(&ok);
    if (ok && segundos > 0)
        tiempos.connectSeconds = segundos;
    return tiempos;
}

void Tmd::avisarSinCifrar(Connection *conexion)
{
    // Asked for TLS when offered, and not offered: said plainly.
    if (conexion->linkSecurity().tlsRefused)
        emit aviso(QStringLiteral("Conexión sin cifrar: el servidor no ofrece TLS"));
}

void Tmd::mostrarNoConectado()
{
    // Only the panel and the title change; the grid's source, the buttons and the dialect keep the
    // values of the last connection.
    m_aspecto.panelConexion = QStringLiteral("No conectado");
    m_aspecto.titulo = QStringLiteral("Tarvenix Administración BD - [No conectado]");
    emit aspectoCambiado(m_aspecto);
}

bool Tmd::ocupado() const
{
    const QVector<ConexionBD *> todas = conexiones();
    // The control sessions count too, so reading the session list, for example, makes the program
    // busy even if no user query runs.
    return controlOcupado()
           || std::any_of(todas.begin(), todas.end(), [](const ConexionBD *c) { return c->conexion()->busy(); });
}

bool Tmd::controlOcupado() const
{
    const QVector<ConexionBD *> todas = conexiones();
    return std::any_of(todas.begin(), todas.end(), [](const ConexionBD *c) { return c->control()->busy(); });
}

void Tmd::cancelar()
{
    // Both sessions of each connection are told to cancel, without asking first which one is busy.
    for (ConexionBD *c : conexiones()) {
        c->conexion()->cancel();
        c->control()->cancel();
    }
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
    // A connect still on its way is abandoned.
    m_pendiente = nullptr;
    // Both are cleared before anything is closed, so an opened or openFailed signal that comes
    // late finds no pending connect and does nothing.
    m_alConectar = nullptr;
    for (ConexionBD *c : conexiones())
        c->cerrar();
    emit ocupadoCambiado(ocupado());
}

void Tmd::esperarConexion(Connection *conexion, std::function<void()> alConectar)
{
    // Read at every connect, before open(), and not kept from an earlier one.
    conexion->timeouts = tiemposDeEspera();
    // The pending connection and its function must be in place before open(), because the signal
    // handlers rely on both. Only one connect is awaited at a time: a second call replaces the
    // first, whose signals are then ignored.
    m_pendiente = conexion;
    m_alConectar = std::move(alConectar);
    conexion->open();
    emit ocupadoCambiado(ocupado());
}

void Tmd::conectarNativoOracle(const QString &servicio, const QString &usuario, const QString &contrasena)
{
    bdNativoOracle->serverName = servicio;
    bdNativoOracle->userName = usuario;
    bdNativoOracle->password = contrasena;
    bdNativoOracle->loginPrompt = false;
    // Copied now because the function runs later, when conexionActual may already describe another
    // connection. With service ORCL and user scott the title ends in "[ORCL@scott]".
    const DatosConexion datos = conexionActual;
    esperarConexion(bdNativoOracle, [this, datos] {
        m_aspecto.origenRejilla = dTablaNativoOracle;
        m_aspecto.panelConexion = datos.tipoBD;
        m_aspecto.titulo = kTitulo + datos.servicio + u'@' + datos.usuario + u']';
        m_aspecto.separador = true;
        m_aspecto.botonOracle = true;
        m_aspecto.botonMySQL = false;
        m_aspecto.dialecto = SqlLexer::Dialect::Oracle;
    });
}

void Tmd::conectarNativoMySQL(const QString &protocolo, const QString &servidor, const QString &bdDatos,
                              const QString &usuario, const QString &contrasena, int puerto,
                              const ConexionSegura &seguridad)
{
    // Encryption and tunnel are set on every connect, before open(), so nothing remains from the
    // server used before.
    bdNativoMySQL->tls = seguridad.tls;
    bdNativoMySQL->tunnel = seguridad.ajustesTunel();
    bdNativoMySQL->protocol = protocolo;
    bdNativoMySQL->hostName = servidor;
    bdNativoMySQL->port = puerto;
    bdNativoMySQL->database = bdDatos;
    bdNativoMySQL->user = usuario;
    bdNativoMySQL->password = contrasena;
    const DatosConexion datos = conexionActual;
    esperarConexion(bdNativoMySQL, [this, datos] {
        m_aspecto.origenRejilla = dTablaNativoMySQL;
        m_aspecto.panelConexion = datos.tipoBD;
        m_aspecto.titulo = kTitulo + datos.servidor + u'@' + datos.usuario + u']';
        m_aspecto.separador = true;
        // The two buttons are set together, so the one left by a previous Oracle connection goes
        // off here.
        m_aspecto.botonOracle = false;
        m_aspecto.botonMySQL = true;
        m_aspecto.dialecto = SqlLexer::Dialect::MySql;
    });
}

void Tmd::conectarODBC(const QString &nombre, const QString &usuario, const QString &contrasena)
{
    bd->loginPrompt = false;
    bd->aliasName = nombre;
    bd->databaseName = nombre;
    bd->sessionName = QStringLiteral("Default");
    // The list is replaced whole, so no parameter of an earlier data source survives.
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
    const DatosConexion datos = conexionActual;
    esperarConexion(bd, [this, nombre, datos] {
        // The queries take the new name only once the connection is open; after a failed attempt
        // they keep the one they had.
        tabla->databaseName = nombre;
        TC->databaseName = nombre;
        m_aspecto.origenRejilla = dTabla;
        // Through ODBC the common dialect is used whatever the server is; tipoBD only decides the
        // buttons and the separator.
        m_aspecto.dialecto = SqlLexer::Dialect::Common;
        m_aspecto.panelConexion = datos.odbc + u'@' + datos.usuario;
        m_aspecto.titulo = kTitulo + datos.odbc + u'@' + datos.usuario + u']';
        if (datos.tipoBD == QLatin1String("MySQL")) {
            m_aspecto.botonOracle = false;
            m_aspecto.botonMySQL = true;
        } else if (datos.tipoBD == QLatin1String("Oracle")) {
            m_aspecto.separador = true;
            m_aspecto.botonOracle = true;
            m_aspecto.botonMySQL = false;
        }
    });
}
