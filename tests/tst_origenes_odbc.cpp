// ODBC data-source discovery over odbc.ini files written by the test.
#include "comun/Ayudas.h"

#include "connection/OrigenesODBC.h"
#include "platform/db/odbc/OdbcSession.h"
#include "settings/UnidadProcedimientos.h"

#include <QTemporaryDir>

namespace {

// Non-owning pointer to the temporary directory that lives on main's stack. It is set before qExec
// runs, so the test functions and escribirFicheros can use it, but nothing may touch it before
// main assigns it.
QTemporaryDir *g_dir = nullptr;

// System-wide odbc.ini. The first section maps each source name to its driver description, and the
// sections after it hold that source's own keys, in deliberately mixed case. Vacia is listed
// without a section of its own. The order of the list matters, because listaDeOrigenes compares it
// element by element.
const QByteArray kSistema =
    "[ODBC Data Sources]\n"
    "Ventas=MySql ODBC 3.51 driver\n"
    "Maria=MariaDB Unicode\n"
    "Nominas=SQL Server\n"
    "Agenda=Microsoft Access dBASE Driver (*.dbf, *.ndx, *.mdx)\n"
    "Textos=Microsoft Access Text Driver (*.txt, *.csv)\n"
    "Oficina=Oracle in OraClient11g_home1\n"
    "Local=SQLite3\n"
    "Cuentas=Microsoft Paradox Driver (*.db )\n"
    "Libro=Microsoft Excel Driver (*.xls)\n"
    "Vacia=MySQL ODBC 8.0 Unicode Driver\n"
    "\n"
    "[Ventas]\n"
    "Driver=/usr/lib/odbc/libmyodbc.so\n"
    "DESCRIPTION=Ventas de la tienda\n"
    "database=ventas\n"
    "Server=db1\n"
    "uid=ana\n"
    "PWD=secreta\n"
    "\n"
    "[Maria]\n"
    "Driver=MariaDB Unicode\n"
    "DATABASE=maria\n"
    "SERVER=127.0.0.1\n"
    "UID=luis\n"
    "\n"
    "[Nominas]\n"
    "Driver=/opt/mssql/libmsodbcsql.so\n"
    "Description=Nóminas\n"
    "Server=sql1\n"
    "LastUser=rrhh\n"
    "Database=nominas\n"
    "\n"
    "[Agenda]\n"
    "Driver=odbcjt32.dll\n"
    "Description=Agenda\n"
    "DBQ=C:\\agenda.mdb\n"
    "UID=admin\n"
    "\n"
    "[Textos]\n"
    "Driver=odbcjt32.dll\n"
    "DBQ=C:\\otra.mdb\n"
    "DefaultDir=C:\\textos\n"
    "\n"
    "[Oficina]\n"
    "Driver=/opt/oracle/libsqora.so\n"
    "ServerName=ORCL\n"
    "UserID=scott\n"
    "\n"
    "[Local]\n"
    "Driver=SQLite3\n"
    "Database=/tmp/local.db\n"
    "\n"
    "[Cuentas]\n"
    "Driver=odbcjt32.dll\n"
    "DefaultDir=C:\\cuentas\n"
    "LastUser=contable\n"
    "\n"
    "[Libro]\n"
    "Driver=odbcjt32.dll\n"
    "DBQ=C:\\libro.xls\n"
    "DefaultDir=C:\\hojas\n";

// User file with no list section, so the section name itself is the source and its driver
// description can only come from the Driver key.
const QByteArray kUsuario =
    "[Propia]\n"
    "Driver=MariaDB Unicode\n"
    "DATABASE=mia\n"
    "SERVER=casa\n";

// Replaces all three ini files in the temporary directory. The first two names must match the
// paths main puts in the environment, otherwise the lookups would not see this data.
void escribirFicheros(const QByteArray &sistema, const QByteArray &usuario)
{
    Ayudas::escribirBytes(g_dir->filePath(QStringLiteral("odbc.ini")), sistema);
    Ayudas::escribirBytes(g_dir->filePath(QStringLiteral("usuario.odbc.ini")), usuario);
    // An empty driver registry keeps the drivers installed on the machine out of the results.
    Ayudas::escribirBytes(g_dir->filePath(QStringLiteral("odbcinst.ini")), "");
}

} // namespace

class PruebaOrigenesODBC : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so a test that overwrites
    // the files cannot affect the next one.
    void init()
    {
        escribirFicheros(kSistema, kUsuario);
    }

    void listaDeOrigenes()
    {
        QCOMPARE(obtenerOrigenesODBC(true),
                 (QStringList{"Ventas", "Maria", "Nominas", "Agenda", "Textos", "Oficina", "Local", "Cuentas", "Libro", "Vacia"}));
        // Without an [ODBC Data Sources] section every section is a source.
        QCOMPARE(obtenerOrigenesODBC(false), QStringList{"Propia"});
        // An [ODBC] section holds settings and must not be reported as a source; the empty user
        // file covers the case with no sections at all.
        escribirFicheros("[ODBC]\nTrace=No\n", "");
        QCOMPARE(obtenerOrigenesODBC(true), QStringList());
        QCOMPARE(obtenerOrigenesODBC(false), QStringList());
        // An [ODBC Data Sources] section that lists nothing lists nothing.
        escribirFicheros("[ODBC Data Sources]\n\n[Suelta]\nDriver=SQLite3\n", " [ odbc data sources ] \n[Otra]\nDriver=x\n");
        // Suelta has a section but the list above it is empty, and the list wins.
        QCOMPARE(obtenerOrigenesODBC(true), QStringList());
        // The header is written in lower case with spaces inside and around the brackets. It must
        // still count as the list section, or Otra would be returned.
        QCOMPARE(obtenerOrigenesODBC(false), QStringList());
    }

    void datosPorControlador_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("deSistema");
        // bd, controlador, descripcion, rutaControlador, servidor, nombreServidor, usuario, tipo, contrasena
        QTest::addColumn<QStringList>("esperado");
        // The controlador value comes from the list section and rutaControlador from the Driver
        // key. Lower-case database and upper-case DESCRIPTION must both be found.
        QTest::newRow("mysql en mayusculas y minusculas") << "Ventas" << true
            << QStringList{"ventas", "MySql ODBC 3.51 driver", "Ventas de la tienda", "/usr/lib/odbc/libmyodbc.so", "db1", "", "ana", "MySQL", "secreta"};
        QTest::newRow("mariadb") << "Maria" << true
            << QStringList{"maria", "MariaDB Unicode", "", "MariaDB Unicode", "127.0.0.1", "", "luis", "MySQL", ""};
        QTest::newRow("sql server") << "Nominas" << true
            << QStringList{"nominas", "SQL Server", "Nóminas", "/opt/mssql/libmsodbcsql.so", "sql1", "", "rrhh", "SQL Server", ""};
        // The description names both Access and dBASE; the type must come out as DBase, with the
        // database taken from DBQ.
        QTest::newRow("access y dbase") << "Agenda" << true
            << QStringList{"C:\\agenda.mdb", "Microsoft Access dBASE Driver (*.dbf, *.ndx, *.mdx)", "Agenda", "odbcjt32.dll", "", "", "admin", "DBase", ""};
        // This source has both DBQ and DefaultDir. For text files the database is the folder, so
        // C:\textos is expected and C:\otra.mdb ignored.
        QTest::newRow("access y texto") << "Textos" << true
            << QStringList{"C:\\textos", "Microsoft Access Text Driver (*.txt, *.csv)", "", "odbcjt32.dll", "", "", "", "Text", ""};
        // ServerName fills nombreServidor rather than servidor, and the user is read from UserID.
        QTest::newRow("oracle") << "Oficina" << true
            << QStringList{"", "Oracle in OraClient11g_home1", "", "/opt/oracle/libsqora.so", "", "ORCL", "scott", "Oracle", ""};
        QTest::newRow("paradox") << "Cuentas" << true
            << QStringList{"C:\\cuentas", "Microsoft Paradox Driver (*.db )", "", "odbcjt32.dll", "", "", "contable", "Paradox", ""};
        // DefaultDir ends up in servidor here, while DBQ gives the database; for Paradox and text
        // sources DefaultDir is the database instead.
        QTest::newRow("excel") << "Libro" << true
            << QStringList{"C:\\libro.xls", "Microsoft Excel Driver (*.xls)", "", "odbcjt32.dll", "C:\\hojas", "", "", "Excel", ""};
        // The section does have Driver and Database keys, but with no recognised family only the
        // listed description is returned.
        QTest::newRow("sin familia") << "Local" << true
            << QStringList{"", "SQLite3", "", "", "", "", "", "", ""};
        // The type is still MySQL without a section, since it is derived from the description in
        // the list.
        QTest::newRow("sin seccion propia") << "Vacia" << true
            << QStringList{"", "MySQL ODBC 8.0 Unicode Driver", "", "", "", "", "", "MySQL", ""};
        QTest::newRow("no listado") << "Fantasma" << true << QStringList{"", "", "", "", "", "", "", "", ""};
        QTest::newRow("nombre vacio") << "" << true << QStringList{"", "", "", "", "", "", "", "", ""};
        QTest::newRow("de usuario pedido al sistema") << "Propia" << true << QStringList{"", "", "", "", "", "", "", "", ""};
        QTest::newRow("de usuario") << "Propia" << false
            << QStringList{"mia", "MariaDB Unicode", "", "MariaDB Unicode", "casa", "", "", "MySQL", ""};
        // Source names match regardless of case, so this row expects the same values as Ventas.
        QTest::newRow("nombre en otra caja") << "ventas" << true
            << QStringList{"ventas", "MySql ODBC 3.51 driver", "Ventas de la tienda", "/usr/lib/odbc/libmyodbc.so", "db1", "", "ana", "MySQL", "secreta"};
    }
    void datosPorControlador()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, deSistema);
        QFETCH(QStringList, esperado);
        const DatosOrigenODBC d = obtenerDatosODBC(nombre, deSistema);
        // Flattens the structure in the column order given in datosPorControlador_data; both
        // orders must change together.
        QCOMPARE((QStringList{d.bdOrigen, d.controladorOrigen, d.descripcionOrigen, d.rutaControladorOrigen,
                              d.servidorOrigen, d.nombreServidorOrigen, d.usuarioOrigen, d.tipoOrigen,
                              d.contrasenaOrigen}),
                 esperado);
    }

    // The keys a driver needs go into the connection string unless the data source sets
    // them itself: time-outs for the MySQL family, reading a slice at a time for psqlODBC.
    void cadenaDeConexionPorControlador_data()
    {
        QTest::addColumn<QString>("origen");
        QTest::addColumn<QString>("cadena");
        // The password p;w contains the separator, so it has to appear in braces or the string
        // would be cut at the semicolon.
        const QString login = QStringLiteral(";UID=ana;PWD={p;w}");
        QTest::newRow("mariadb") << "Maria" << "DSN=Maria" + login + ";CONN_TIMEOUT=7;WRITE_TIMEOUT=45";
        // The source sets CONN_TIMEOUT itself, so only that key is dropped and WRITE_TIMEOUT is
        // still added.
        QTest::newRow("mariadb con su tiempo") << "MariaLenta" << "DSN=MariaLenta" + login + ";WRITE_TIMEOUT=45";
        QTest::newRow("postgresql") << "Pg" << "DSN=Pg" + login + ";UseDeclareFetch=1;Fetch=10000";
        // The driver is recognised from the library file name in its path. UseDeclareFetch=0
        // counts as set by the source, so only Fetch is added.
        QTest::newRow("psqlodbc por su ruta, sin cursor") << "PgSinCursor" << "DSN=PgSinCursor" + login + ";Fetch=10000";
        QTest::newRow("postgresql con lo suyo") << "PgPropio" << "DSN=PgPropio" + login;
        QTest::newRow("sqlite") << "Local" << "DSN=Local" + login;
        QTest::newRow("no listado") << "Fantasma" << "DSN=Fantasma" + login;
    }
    void cadenaDeConexionPorControlador()
    {
        QFETCH(QString, origen);
        QFETCH(QString, cadena);
        // Only the user file changes: Maria and Local still come from the system file, so the
        // session has to find sources in both.
        escribirFicheros(kSistema, "[MariaLenta]\nDriver=MariaDB Unicode\nCONN_TIMEOUT=30\n\n"
                                   "[Pg]\nDriver=PostgreSQL Unicode\nServername=localhost\n\n"
                                   "[PgSinCursor]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nUseDeclareFetch=0\n\n"
                                   "[PgPropio]\nDriver=PostgreSQL ANSI\nUseDeclareFetch=1\nFetch=500\n");
        // The 7 passed here is what reappears as CONN_TIMEOUT=7 in the mariadb row.
        QCOMPARE(OdbcSession(origen, QStringLiteral("ana"), QStringLiteral("p;w")).connectionString(7), cadena);
    }

    void registroSoloLee()
    {
        const QString clave = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\Ventas");
        // The last part of the registry path selects the ini section, and SERVER matches the key
        // written as Server.
        QCOMPARE(leerCadenaRegistro(RegistryView::Root::LocalMachine, clave, QStringLiteral("SERVER")), QStringLiteral("db1"));
        QCOMPARE(leerCadenaRegistro(RegistryView::Root::LocalMachine, QStringLiteral("SOFTWARE\\No\\Existe"), QStringLiteral("x")),
                 QString());
        // A subkey below an existing source must give an empty result, not fall back to the values
        // of Ventas.
        QCOMPARE(leerCadenaRegistro(RegistryView::Root::LocalMachine, clave + QStringLiteral("\\Engines\\Paradox"),
                                    QStringLiteral("ParadoxNetPath")),
                 QString());
        // init has just written kSistema, so a byte-for-byte match shows that the reads above,
        // including the failed ones, left the file untouched.
        QCOMPARE(Ayudas::leerBytes(g_dir->filePath(QStringLiteral("odbc.ini"))), kSistema);
    }
};

int main(int argc, char **argv)
{
    // unixODBC reads where its files are once per process: before any call.
    QTemporaryDir dir;
    g_dir = &dir;
    // ODBCSYSINI names a directory, in which odbc.ini and odbcinst.ini are looked up, while
    // ODBCINI names the user file itself. The files need not exist yet, since init writes them
    // before the first test.
    qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("usuario.odbc.ini"))));
    QCoreApplication app(argc, argv);
    PruebaOrigenesODBC prueba;
    return QTest::qExec(&prueba, argc, argv);
}
#include "tst_origenes_odbc.moc"
