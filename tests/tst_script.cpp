// The script window driven as a user would, against the real MariaDB.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "platform/db/Query.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/editor/SqlEditor.h"
#include "script/UnidadScript.h"
#include "ui_UnidadScript.h"

#include <QTemporaryDir>

namespace {

bool loginPrevioCerrado()
{
    conexionActual = {};
    conexionActual.nativoMySQL = true;
    const QString error = esperarConexion([] {
        md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"), Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt());
    });
    md->bdNativoMySQL->close();
    return error.isEmpty();
}

QString consultar(const QString &sql)
{
    auto directa = sesionDirecta();
    return consultarDirecto(*directa, sql);
}

// Presses "Ejecutar" and waits until the run has ended; the boxes it showed are returned.
QStringList ejecutarVentana(TformScript &v)
{
    Recolector cajas;
    QTest::mouseClick(v.ui->bEjecutar, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !v.ejecutando() && !md->ocupado(); }, 60000))
        return {QStringLiteral("el script no terminó")};
    (void)QTest::qWaitFor([&] { return !cajas.textos.isEmpty(); }, 2000);
    return cajas.textos;
}

} // namespace

class PruebaScript : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString fichero(const QString &nombre, const QByteArray &contenido)
    {
        const QString ruta = m_dir.filePath(nombre);
        Ayudas::escribirBytes(ruta, contenido);
        return ruta;
    }

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }
    void init() { QFile::remove(rutaFicheroIni()); }

    void crearGoInsertar()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        const QString ruta = fichero(QStringLiteral("crear.sql"),
                                     "DROP TABLE IF EXISTS guion\r\nGO\r\nCREATE TABLE guion (a INT, b VARCHAR(20))\r\nGO\r\n"
                                     "INSERT INTO guion VALUES (1, 'Espa\xF1" "a'), (2, 'cami\xF3n')\r\n");
        TformScript v;
        QVERIFY(v.ui->opEjecutarFichero->isChecked());
        v.ui->txtFichero->setText(ruta);
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        // The window stays open for another run.
        QVERIFY(v.ui->bEjecutar->isEnabled());
        QCOMPARE(consultar(QStringLiteral("SELECT b FROM guion ORDER BY a")), QStringLiteral("España,camión"));
    }

    void fallaLaDecimaSentencia()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray script = "DROP TABLE IF EXISTS diez\nGO\nCREATE TABLE diez (a INT)\nGO\n";
        for (int i = 1; i <= 7; ++i)
            script += "INSERT INTO diez VALUES (" + QByteArray::number(i) + ")\nGO\n";
        script += "INSERT INTO tabla_inexistente VALUES (10)\nGO\nINSERT INTO diez VALUES (11)\n";
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("diez.sql"), script));
        const QStringList cajas = ejecutarVentana(v);
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas[0].startsWith(QLatin1String("SQL Error: Table ")) && cajas[0].contains(QLatin1String("tabla_inexistente")),
                 qPrintable(cajas[0]));
        // Which statement failed, and where it is in the script.
        QVERIFY2(cajas[0].contains(QStringLiteral("\nSentencia 10, línea 19 del script: INSERT INTO tabla_inexistente VALUES (10)")),
                 qPrintable(cajas[0]));
        QCOMPARE(consultar(QStringLiteral("SELECT COUNT(*) FROM diez")), QStringLiteral("7"));
    }

    void scriptSinGoSeEjecutaEntero()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("volcado.sql"),
                                          "DROP TABLE IF EXISTS volcado;\nCREATE TABLE volcado (a INT);\n"
                                          "INSERT INTO volcado VALUES (1);\nINSERT INTO volcado VALUES (2);\n"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultar(QStringLiteral("SELECT SUM(a) FROM volcado")), QStringLiteral("3"));
    }

    void memoEditadoPeroSeEjecutaElFichero()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        const QString ruta = fichero(QStringLiteral("memo.sql"), "DROP TABLE IF EXISTS memo\nGO\nCREATE TABLE memo (a INT)\n");
        escribirIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), ruta);
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
        TformScript v;
        QVERIFY(v.ui->opVisualizar->isChecked());
        QTRY_COMPARE(v.ui->txtVisualizar->plainText(), QStringLiteral("DROP TABLE IF EXISTS memo\nGO\nCREATE TABLE memo (a INT)\n"));
        v.ui->txtVisualizar->setText(QStringLiteral("CREATE TABLE otra_memo (a INT)"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'otra_memo'")),
                 QStringLiteral("0"));
        // With "Ejecutar fichero directamente" off, the edited text runs.
        v.ui->opEjecutarFichero->setChecked(false);
        v.ui->txtVisualizar->setText(QStringLiteral("INSERT INTO memo VALUES (4)\nGO\nINSERT INTO memo VALUES (5)"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultar(QStringLiteral("SELECT SUM(a) FROM memo")), QStringLiteral("9"));
    }

    void visualizarSinFicheroMarcaEjecutarFichero()
    {
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Ejecutar fichero"), false);
        Programa p;
        TformScript v;
        QVERIFY(v.ui->opVisualizar->isChecked());
        // The stored "Ejecutar fichero" overrides what the reaction did.
        QVERIFY(!v.ui->opEjecutarFichero->isChecked());
        v.ui->opVisualizar->setChecked(false);
        v.ui->opVisualizar->setChecked(true);
        QVERIFY(v.ui->opEjecutarFichero->isChecked());
    }

    void ajustesGuardadosYLeidos()
    {
        Programa p;
        {
            TformScript v;
            QCOMPARE(v.ui->txtSeparador->text(), QStringLiteral(";"));
            QVERIFY(v.ui->txtSeparador->isHidden());
            v.ui->txtFichero->setText(QStringLiteral("/tmp/año.sql"));
            v.ui->opEjecutarFichero->setChecked(false);
            v.show();
            v.close();
        }
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()),
                 QByteArray("[Script]\r\nFichero=/tmp/a\xF1o.sql\r\nSeparador=;\r\nVisualizar=0\r\nEjecutar fichero=0\r\n"));
        TformScript otra;
        QCOMPARE(otra.ui->txtFichero->text(), QStringLiteral("/tmp/año.sql"));
        QVERIFY(!otra.ui->opEjecutarFichero->isChecked());
    }

    void rutaVaciaOInexistente_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::newRow("vacia") << QString();
        QTest::newRow("inexistente") << QStringLiteral("/no/existe.sql");
    }
    void rutaVaciaOInexistente()
    {
        QFETCH(QString, ruta);
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        v.ui->txtFichero->setText(ruta);
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Cannot open file %1").arg(ruta) + (ruta.isEmpty() ? QString() : QStringLiteral("."))});
        QVERIFY(!md->bdNativoMySQL->connected());
    }

    void sinLoginMySQLPrevio()
    {
        Programa p;
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("uno.sql"), "SELECT 1"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Requested database driver was not found.")});
    }

    void byteNuloTerminaElTexto()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("nulo.sql"), QByteArray("DROP TABLE IF EXISTS nulo\nGO\nCREATE TABLE nulo (a INT)\n\0basura sin sentido", 70)));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
    }
};

QTEST_MAIN(PruebaScript)
#include "tst_script.moc"
