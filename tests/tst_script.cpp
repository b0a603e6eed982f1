// The script window driven as a user would, against the real MariaDB.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "platform/db/Query.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/editor/SqlEditor.h"
#include "script/UnidadScript.h"
#include "ui_UnidadScript.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Leaves a MySQL login that has been used and is now closed, so the window has to open the
// connection itself. It dereferences md, so the tests that call it construct their Programa first.
// The close runs even when connecting failed, and the result is true only if the connection
// attempt returned no error text.
bool loginPrevioCerrado()
{
    conexionActual = {};
    const QString error = conectarMySqlDePruebas();
    md->bdNativoMySQL->close();
    return error.isEmpty();
}

// Opens a session of its own for each call, apart from the one the window uses, so a test sees
// what the script really left in the server. Judging by the expected values, rows come back joined
// by commas and only the first column counts.
QString consultar(const QString &sql)
{
    auto directa = sesionDirecta();
    return consultarDirecto(*directa, sql);
}

// Presses "Ejecutar" and waits until the run has ended; the boxes it showed are returned.
QStringList ejecutarVentana(TformScript &v)
{
    // Created before the click, so a box shown as soon as the run starts is also collected.
    Recolector cajas;
    QTest::mouseClick(v.ui->bEjecutar, Qt::LeftButton);
    // Both conditions are needed, since the window and the connection may not become free at the
    // same moment. After 60 seconds the function returns a text that matches no expected box, so
    // the calling test fails instead of hanging. The box may arrive after the run has ended, hence
    // the second wait of up to 2 seconds; if none comes, the list returned is empty.
    if (!QTest::qWaitFor([&] { return !v.ejecutando() && !md->ocupado(); }, 60000))
        return {QStringLiteral("el script no terminó")};
    (void)QTest::qWaitFor([&] { return !cajas.textos.isEmpty(); }, 2000);
    return cajas.textos;
}

} // namespace

// Tests share only the temporary folder and the server. In every test the Programa is declared
// before the window, so the window is destroyed first. Tables stay behind after a test, which is
// why the scripts drop or replace the ones they create.
class PruebaScript : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the bytes exactly as given, so a test decides the line ends, the encoding and any NUL
    // byte in its script. The file lasts as long as m_dir.
    QString fichero(const QString &nombre, const QByteArray &contenido)
    {
        const QString ruta = m_dir.filePath(nombre);
        Ayudas::escribirBytes(ruta, contenido);
        return ruta;
    }

private slots:
    // Runs once, before the first test; init() runs before each test and each data row.
    void initTestCase() { prepararAplicacion(*qApp); }
    // Without the settings file every window starts from its defaults. A test that needs stored
    // settings therefore writes them in its own body, before constructing the window. A file that
    // is already absent is no error here.
    void init() { QFile::remove(rutaFicheroIni()); }

    void crearGoInsertar()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        // The bytes 0xF1 and 0xF3 are ñ and ó in Windows-1252, so the query below also proves that
        // the text was converted. The literal is split after \xF1 because a hex escape would
        // otherwise take in the following "a".
        const QString ruta = fichero(QStringLiteral("crear.sql"),
                                     "DROP TABLE IF EXISTS guion\r\nGO\r\nCREATE TABLE guion (a INT, b VARCHAR(20))\r\nGO\r\n"
                                     "INSERT INTO guion VALUES (1, 'Espa\xF1" "a'), (2, 'cami\xF3n')\r\n");
        TformScript v;
        // With no stored settings, running the file directly is the default, so setting the path
        // is enough.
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
        // The seven rows before the failure stay, and the INSERT of 11 after it did not run.
        QCOMPARE(consultar(QStringLiteral("SELECT COUNT(*) FROM diez")), QStringLiteral("7"));
    }

    void scriptSinGoSeEjecutaEntero()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        // The statements are separated by semicolons alone, with no GO line. The sum 1 + 2 = 3
        // shows that both INSERTs ran, not just the first statement of the text.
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
        // Stored before the window is constructed, because its constructor reads these settings;
        // writing them later would not load the preview.
        escribirIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), ruta);
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
        TformScript v;
        QVERIFY(v.ui->opVisualizar->isChecked());
        // The preview is filled some time after construction, so the comparison is retried until
        // the text is there.
        QTRY_COMPARE(v.ui->txtVisualizar->plainText(), QStringLiteral("DROP TABLE IF EXISTS memo\nGO\nCREATE TABLE memo (a INT)\n"));
        v.ui->txtVisualizar->setText(QStringLiteral("CREATE TABLE otra_memo (a INT)"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        // The memo's CREATE must not have run, so no table of that name may exist in any schema
        // the session can see.
        QCOMPARE(consultar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'otra_memo'")),
                 QStringLiteral("0"));
        // With "Ejecutar fichero directamente" off, the edited text runs.
        v.ui->opEjecutarFichero->setChecked(false);
        // The first run left memo newly created and empty, so the sum is exactly 4 + 5 = 9.
        v.ui->txtVisualizar->setText(QStringLiteral("INSERT INTO memo VALUES (4)\nGO\nINSERT INTO memo VALUES (5)"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultar(QStringLiteral("SELECT SUM(a) FROM memo")), QStringLiteral("9"));
    }

    // The preview is loaded when the user asks (checking "Visualizar contenido"), never over
    // what they typed in it without asking; "directamente" runs the file the window names.
    void laVistaGuardaLoEscrito()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        const QString uno = fichero(QStringLiteral("script1.sql"), "CREATE OR REPLACE TABLE vista_uno (a INT)\r\n");
        const QString dos = fichero(QStringLiteral("script2.sql"), "CREATE OR REPLACE TABLE vista_dos (a INT)\r\n");
        // Called for its effect; the result is ignored. Both tables must be gone at the start, or
        // the last check could not tell which file had been run.
        consultar(QStringLiteral("DROP TABLE IF EXISTS vista_uno, vista_dos"));
        TformScript v;
        v.ui->txtFichero->setText(uno);
        v.ui->opVisualizar->setChecked(true);
        // The file ends its line with CRLF, while plainText() gives a bare LF.
        QTRY_COMPARE(v.ui->txtVisualizar->plainText(), QStringLiteral("CREATE OR REPLACE TABLE vista_uno (a INT)\n"));
        // Loading must not count as an edit: the question about discarding changes depends on this
        // flag.
        QVERIFY(!v.ui->txtVisualizar->isModified());

        // Typed in the memo, then a new name typed: the memo keeps the text.
        v.ui->txtVisualizar->setCursorPosition(0, 0);
        // Sent as key presses rather than through setText(), so the text enters the way a user's
        // edit does.
        QTest::keyClicks(v.ui->txtVisualizar, QStringLiteral("-- mio"));
        QTest::keyClick(v.ui->txtVisualizar, Qt::Key_Return);
        const QString escrito = QStringLiteral("-- mio\nCREATE OR REPLACE TABLE vista_uno (a INT)\n");
        QCOMPARE(v.ui->txtVisualizar->plainText(), escrito);
        v.ui->txtFichero->setFocus();
        // End and Backspace cut the last letter, so the box briefly names a file that does not
        // exist before it names the second script. Neither change may touch the memo.
        QTest::keyClick(v.ui->txtFichero, Qt::Key_End);
        QTest::keyClick(v.ui->txtFichero, Qt::Key_Backspace);
        v.ui->txtFichero->setText(dos);
        // Nothing signals that a load did not happen, so a fixed wait gives a delayed one time to
        // show itself before the text is compared.
        QTest::qWait(600);
        QCOMPARE(v.ui->txtVisualizar->plainText(), escrito);

        // Asked to load it: the question comes first; "No" keeps the text, "Sí" loads.
        for (const auto &[boton, esperado] : {std::pair{QMessageBox::No, escrito},
                                              std::pair{QMessageBox::Yes,
                                                        QStringLiteral("CREATE OR REPLACE TABLE vista_dos (a INT)\n")}}) {
            // Declared inside the loop, so an answer from the first pass cannot satisfy the check
            // in the second. The order of the answers matters: "No" leaves the edited text in
            // place, so the second pass has to ask again.
            QString pregunta;
            // Armed before the box is checked, because a modal dialog would hold up the code below
            // until someone answered it. The capture boton = boton makes a plain variable of the
            // structured binding, which lambdas could not capture directly before C++20.
            Ayudas::alAbrirseModal([&, boton = boton](QWidget *m) {
                auto *caja = qobject_cast<QMessageBox *>(m);
                // A modal window of another kind is closed, so the test fails on the comparison of
                // the question instead of waiting for ever. The comma expression gives this return
                // the type void, like the rest of the lambda.
                if (!caja)
                    return m->close(), void();
                pregunta = caja->text();
                caja->button(boton)->click();
            });
            // Setting a box that is already checked emits nothing, so it is unchecked first to
            // make the next line a real change.
            v.ui->opVisualizar->setChecked(false);
            v.ui->opVisualizar->setChecked(true);
            // In the "No" pass the text is already the expected one, so it is the check of
            // pregunta that proves the question was asked.
            QTRY_COMPARE(v.ui->txtVisualizar->plainText(), esperado);
            QCOMPARE(pregunta, QStringLiteral("El texto del script se ha modificado.\n"
                                              "¿Descartar los cambios y cargar «script2.sql»?"));
        }
        // Unchanged since loaded: checking it again loads without a question.
        v.ui->txtFichero->setText(uno);
        v.ui->opVisualizar->setChecked(false);
        v.ui->opVisualizar->setChecked(true);
        QTRY_COMPARE(v.ui->txtVisualizar->plainText(), QStringLiteral("CREATE OR REPLACE TABLE vista_uno (a INT)\n"));

        // Run "directamente": the file named, whatever the memo shows.
        v.ui->txtFichero->setText(dos);
        v.ui->opEjecutarFichero->setChecked(true);
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        // At this point the memo shows the script for vista_uno and the path names the one for
        // vista_dos. Finding only vista_dos proves that the file was run.
        QCOMPARE(consultar(QStringLiteral("SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables "
                                          "WHERE table_name IN ('vista_uno', 'vista_dos')")),
                 QStringLiteral("vista_dos"));
    }

    // A server that takes small packets gets requests that fit, so every statement runs
    // as it would one request each; a statement too large fails alone with its message.
    void lotesQueCabenEnElPaqueteDelServidor()
    {
        auto directa = sesionDirecta();
        const QString antes = consultarDirecto(*directa, QStringLiteral("SELECT @@GLOBAL.max_allowed_packet"));
        // The server gives a new session the global value at the moment it connects. The change
        // must therefore come before the window opens its connection, and it does not alter the
        // limit of the session already open here.
        sql(*directa, QStringLiteral("SET GLOBAL max_allowed_packet = 65536"));
        // A failed check returns from the test at once, and the guard restores the server's
        // setting on that path too. It is declared after directa, so it runs while that session
        // still exists.
        const auto restaurar = qScopeGuard([&] { sql(*directa, QStringLiteral("SET GLOBAL max_allowed_packet = ") + antes); });
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray texto = "CREATE OR REPLACE TABLE paquete (a INT, b VARCHAR(100))\r\nGO\r\n";
        // An INSERT takes a little over 100 bytes, so the 2000 of them exceed 200,000 bytes and
        // cannot travel in one packet of 65,536.
        for (int i = 1; i <= 2000; ++i)
            texto += "INSERT INTO paquete VALUES (" + QByteArray::number(i) + ", '" + QByteArray(70, 'p') + "')\r\nGO\r\n";
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("paquete.sql"), texto));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultar(QStringLiteral("SELECT COUNT(*) FROM paquete")), QStringLiteral("2000"));
        // One statement larger than the packet: the server's own message, and nothing
        // after it runs; the next run finds the session again.
        const QByteArray grande = "INSERT INTO paquete VALUES (0, '" + QByteArray(80000, 'g') + "')";
        v.ui->txtFichero->setText(fichero(QStringLiteral("grande.sql"),
                                          "INSERT INTO paquete VALUES (-1, 'x')\r\nGO\r\n" + grande
                                              + "\r\nGO\r\nINSERT INTO paquete VALUES (-2, 'y')\r\n"));
        const QStringList cajas = ejecutarVentana(v);
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas[0].contains(QLatin1String("max_allowed_packet")), qPrintable(cajas[0]));
        QVERIFY2(cajas[0].contains(QStringLiteral("\nSentencia 2, línea 3 del script: ")), qPrintable(cajas[0]));
        // The condition a < 1 leaves out the 2000 rows of the first run. Of -1, 0 and -2 only -1
        // is there: the statement before the large one was kept, and the one after it did not run.
        QCOMPARE(consultar(QStringLiteral("SELECT GROUP_CONCAT(a) FROM paquete WHERE a < 1")), QStringLiteral("-1"));
        v.ui->txtFichero->setText(fichero(QStringLiteral("despues.sql"), "INSERT INTO paquete VALUES (-3, 'z')"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
    }

    // A syntax error inside a request of several statements is reported as the server
    // reports that statement on its own, never quoting the statements after it.
    void errorDeSintaxisEnUnLote()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("sintaxis.sql"),
                                          "CREATE OR REPLACE TABLE s1 (a INT)\r\nGO\r\nINSERT INTO s1 VALUES (1)\r\nGO\r\n"
                                          "INSERT INTO s1 VALUS (2)\r\nGO\r\nINSERT INTO s1 VALUES (3)\r\n"));
        const QStringList cajas = ejecutarVentana(v);
        QCOMPARE(cajas.size(), 1);
        // What the server says of the statement sent alone.
        auto directa = sesionDirecta();
        QString sola;
        try {
            // Throws DbError, whose message becomes the reference text. If it did not throw, sola
            // would stay empty and the next check would fail.
            sql(*directa, QStringLiteral("INSERT INTO s1 VALUS (2)"));
        } catch (const DbError &e) {
            sola = e.message();
        }
        QVERIFY2(sola.contains(QLatin1String("near 'VALUS (2)' at line 1")), qPrintable(sola));
        QCOMPARE(cajas[0], sola + QStringLiteral("\nSentencia 3, línea 5 del script: INSERT INTO s1 VALUS (2)"));
        QCOMPARE(consultar(QStringLiteral("SELECT GROUP_CONCAT(a) FROM s1")), QStringLiteral("1"));
    }

    // A script file cut short while it runs ends the run with a clear error; the program
    // goes on.
    void ficheroQueCambiaMientrasCorre()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray texto;
        // 3000 sleeps of 2 ms take at least 6 seconds, so the script is still running when it is
        // cut after one second.
        for (int i = 0; i < 3000; ++i)
            texto += "DO SLEEP(0.002)\r\nGO\r\n";
        const QString ruta = fichero(QStringLiteral("cambia.sql"), texto);
        TformScript v;
        v.ui->txtFichero->setText(ruta);
        Recolector cajas;
        QTest::mouseClick(v.ui->bEjecutar, Qt::LeftButton);
        // The cut has to fall within the run, so the test first waits until the connection is
        // busy.
        QTRY_VERIFY(md->ocupado());
        QTest::qWait(1000);
        // Truncates the file on disk under the same path while the window is still working through
        // it.
        QFile(ruta).resize(0);
        QVERIFY(QTest::qWaitFor([&] { return !v.ejecutando() && !md->ocupado(); }, 60000));
        QTRY_COMPARE(cajas.textos.size(), 1);
        QCOMPARE(cajas.textos[0], QStringLiteral("El fichero de script cambió mientras se ejecutaba."));
        QVERIFY(v.ui->bEjecutar->isEnabled());
    }

    void visualizarSinFicheroMarcaEjecutarFichero()
    {
        // Nothing runs in this test, so it needs no login. The path is left empty, which is the
        // case under test.
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Ejecutar fichero"), false);
        Programa p;
        TformScript v;
        QVERIFY(v.ui->opVisualizar->isChecked());
        // The stored "Ejecutar fichero" overrides what the reaction did.
        QVERIFY(!v.ui->opEjecutarFichero->isChecked());
        // With the window built, no stored value is applied afterwards, so the effect of checking
        // the box with an empty path remains visible.
        v.ui->opVisualizar->setChecked(false);
        v.ui->opVisualizar->setChecked(true);
        QVERIFY(v.ui->opEjecutarFichero->isChecked());
    }

    void ajustesGuardadosYLeidos()
    {
        Programa p;
        {
            // The inner block destroys the first window, so the second can learn the values only
            // from the settings file.
            TformScript v;
            QCOMPARE(v.ui->txtSeparador->text(), QStringLiteral(";"));
            QVERIFY(v.ui->txtSeparador->isHidden());
            v.ui->txtFichero->setText(QStringLiteral("/tmp/año.sql"));
            v.ui->opEjecutarFichero->setChecked(false);
            v.show();
            v.close();
        }
        // Compares the complete file, so the order of the keys, the CRLF line ends, the 0 for
        // false and the single Windows-1252 byte for ñ are all fixed. This relies on init() having
        // removed any earlier file.
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()),
                 QByteArray("[Script]\r\nFichero=/tmp/a\xF1o.sql\r\nSeparador=;\r\nVisualizar=0\r\nEjecutar fichero=0\r\n"));
        TformScript otra;
        QCOMPARE(otra.ui->txtFichero->text(), QStringLiteral("/tmp/año.sql"));
        QVERIFY(!otra.ui->opEjecutarFichero->isChecked());
    }

    void rutaVaciaOInexistente_data()
    {
        // One row leaves the path empty, the other names a file that cannot be found; both must
        // end the run with a message.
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
        // The two messages differ in their ending: a named file is followed by a full stop, while
        // an empty path leaves the text ending in the space after "file".
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Cannot open file %1").arg(ruta) + (ruta.isEmpty() ? QString() : QStringLiteral("."))});
        // The helper left the connection closed, and a script that cannot be opened must leave it
        // so.
        QVERIFY(!md->bdNativoMySQL->connected());
    }

    void sinLoginMySQLPrevio()
    {
        Programa p;
        TformScript v;
        // The file is valid and loginPrevioCerrado() is not called, so it is the absence of a
        // login that stops the run.
        v.ui->txtFichero->setText(fichero(QStringLiteral("uno.sql"), "SELECT 1"));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Requested database driver was not found.")});
    }

    // A long script shows its progress, and Cancelar (Esc too) stops it: the statements
    // before the stop stay committed and none after it runs.
    void progresoYCancelar()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray texto = "DROP TABLE IF EXISTS pasos\nGO\nCREATE TABLE pasos (a INT)\nGO\n";
        // Each turn adds an INSERT and a sleep of 0.1 seconds: 2 + 40 × 2 = 82 statements and at
        // least 4 seconds, time enough to watch the progress and cancel. INSERTs have the odd
        // numbers from 3 on.
        for (int i = 1; i <= 40; ++i)
            texto += "INSERT INTO pasos VALUES (" + QByteArray::number(i) + ")\nGO\nSELECT SLEEP(0.1)\nGO\n";
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("pasos.sql"), texto));
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Recolector cajas;
        QTest::mouseClick(v.ui->bEjecutar, Qt::LeftButton);
        // The window counts as running as soon as the click returns, so no wait is needed before
        // checking its controls.
        QVERIFY(v.ejecutando());
        QVERIFY(!v.ui->bEjecutar->isEnabled() && !v.ui->txtFichero->isEnabled() && v.ui->bCancelar->isVisible());
        // The progress moves while the script runs.
        QVERIFY(QTest::qWaitFor([&] { return v.ui->lProgreso->text().endsWith(QLatin1String(" de 82")); }, 10000));
        // The value passes 100 although the script has only 82 statements, so the bar does not
        // count statements.
        QVERIFY(QTest::qWaitFor([&] { return v.ui->barraProgreso->value() > 100; }, 10000));
        const QString linea = v.ui->lProgreso->text();
        QVERIFY2(linea.startsWith(QLatin1String("Sentencia ")) && linea != QLatin1String("Sentencia 1 de 82"), qPrintable(linea));
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !v.ejecutando(); }, 10000));
        QTRY_COMPARE(cajas.textos.size(), 1);
        QVERIFY2(cajas.textos[0].startsWith(QLatin1String("Script cancelado tras ")), qPrintable(cajas.textos[0]));
        // Splits the message at its spaces and takes the fourth word, the number after "Script
        // cancelado tras". A word that is not a number gives 0, which the next check rejects.
        const int hechas = cajas.textos[0].section(u' ', 3, 3).toInt();
        QVERIFY(hechas > 2 && hechas < 82);
        QVERIFY(v.isVisible());
        QVERIFY(v.ui->bEjecutar->isEnabled());
        // Statement 3 is the first INSERT; every INSERT before the stop is in, none after.
        const int insertados = consultar(QStringLiteral("SELECT COUNT(*) FROM pasos")).toInt();
        // Takes away the DROP and the CREATE, then counts the INSERTs, rounding up because each
        // pair starts with one. With 7 done, (7 - 2 + 1) / 2 = 3, statements 3, 5 and 7; with 8
        // done it is still 3, as the eighth is a sleep.
        QCOMPARE(insertados, (hechas - 2 + 1) / 2);
        // The values count up from 1, so a maximum equal to the number of rows means that no row
        // was skipped.
        QCOMPARE(consultar(QStringLiteral("SELECT MAX(a) FROM pasos")).toInt(), insertados);
    }

    // Esc never closes the window (it has no cancel button, and the memo would be lost):
    // it stops a run, and otherwise does nothing.
    void escNoCierraLaVentana()
    {
        Programa p;
        TformScript v;
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.ui->txtVisualizar->setText(QStringLiteral("SELECT 'mi texto'"));
        v.ui->txtFichero->setFocus();
        // Esc is tried both from a field with the focus and on the window itself, since the key
        // can reach the window by either route.
        QTest::keyClick(v.ui->txtFichero, Qt::Key_Escape);
        QTest::keyClick(&v, Qt::Key_Escape);
        // Gives a delayed close time to happen before the window is checked.
        QTest::qWait(100);
        QVERIFY(v.isVisible());
        QCOMPARE(v.ui->txtVisualizar->plainText(), QStringLiteral("SELECT 'mi texto'"));
    }

    // Closing the window while a script runs stops it first, without a word.
    void cerrarMientrasSeEjecuta()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        // The sleep lasts far longer than the waits below, so the test passes only if the
        // statement is interrupted.
        v.ui->txtFichero->setText(fichero(QStringLiteral("larga.sql"), "SELECT SLEEP(60)"));
        v.show();
        Recolector cajas;
        QTest::mouseClick(v.ui->bEjecutar, Qt::LeftButton);
        QTRY_VERIFY(md->ocupado());
        v.close();
        // The window may stay visible until the run has stopped, so its closing is waited for
        // rather than checked at once.
        QVERIFY(QTest::qWaitFor([&] { return !v.isVisible(); }, 10000));
        QVERIFY(esperarLibre(10000));
        // Cancelling with Esc reports how far the script got; closing the window must show no box
        // at all.
        QCOMPARE(cajas.textos, QStringList());
    }

    // A failure inside a request of many statements names its statement: the rows of the
    // statements before it are in, those after it are not.
    void falloEnMedioDeUnLote()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray texto = "DROP TABLE IF EXISTS lote;\r\nGO\r\nCREATE TABLE lote (a INT PRIMARY KEY)\r\nGO\r\n";
        for (int i = 1; i <= 50; ++i)
            texto += "INSERT INTO lote VALUES (" + QByteArray::number(i == 31 ? 7 : i) + ")\r\nGO\r\n";
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("lote.sql"), texto));
        const QStringList cajas = ejecutarVentana(v);
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas[0].startsWith(QLatin1String("SQL Error: Duplicate entry '7'")), qPrintable(cajas[0]));
        QVERIFY2(cajas[0].contains(QStringLiteral("\nSentencia 33, línea 65 del script: INSERT INTO lote VALUES (7)")),
                 qPrintable(cajas[0]));
        // This compares the number of rows; the next query compares the largest value. Together
        // they show that rows 1 to 30 are in and nothing from 32 on.
        QCOMPARE(consultar(QStringLiteral("SELECT COUNT(*), MAX(a) FROM lote")), QStringLiteral("30"));
        QCOMPARE(consultar(QStringLiteral("SELECT MAX(a) FROM lote")), QStringLiteral("30"));
    }

    // The server drops the session in the middle of a request: the client's message and
    // the statement, and nothing after it.
    void conexionPerdidaEnUnLote()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        auto directa = sesionDirecta();
        // Created through the test's own session, so the script holds just three statements and
        // the sleep is the second.
        sql(*directa, QStringLiteral("DROP TABLE IF EXISTS perdida; CREATE TABLE perdida (a INT)"));
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("perdida.sql"),
                                          "INSERT INTO perdida VALUES (1)\nGO\nSELECT SLEEP(20)\nGO\nINSERT INTO perdida VALUES (2)\n"));
        Recolector cajas;
        QTest::mouseClick(v.ui->bEjecutar, Qt::LeftButton);
        QString hilo;
        QVERIFY(QTest::qWaitFor([&] {
            // Looks for the window's session by the statement it is running. The pattern is
            // anchored at the start, so this query, whose own text begins with "SELECT id", does
            // not find itself. The result stays empty until the sleep has begun.
            hilo = consultarDirecto(*directa, QStringLiteral("SELECT id FROM information_schema.processlist WHERE info LIKE 'SELECT SLEEP(20)%'"));
            return !hilo.isEmpty();
        }, 10000));
        // Sent from the other session, which survives and can still read the table afterwards.
        sql(*directa, QStringLiteral("KILL ") + hilo);
        QVERIFY(QTest::qWaitFor([&] { return !v.ejecutando(); }, 20000));
        QTRY_COMPARE(cajas.textos.size(), 1);
        QVERIFY2(cajas.textos[0].startsWith(QLatin1String("SQL Error: ")), qPrintable(cajas.textos[0]));
        QVERIFY2(cajas.textos[0].contains(QStringLiteral("\nSentencia 2, línea 3 del script: SELECT SLEEP(20)")),
                 qPrintable(cajas.textos[0]));
        // A 2 here would mean that the run had gone on after losing its session.
        QCOMPARE(consultarDirecto(*directa, QStringLiteral("SELECT GROUP_CONCAT(a) FROM perdida")), QStringLiteral("1"));
    }

    // What the script's bytes are read as: a byte-order mark is dropped, Windows-1252's
    // extra characters are symbols while its codes 192-255 are letters, and text run
    // from the memo keeps its no-break spaces.
    void lecturaDelTexto_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("desdeMemo");
        QTest::addColumn<QString>("contenido");
        // If the mark reached the server in front of INSERT, the statement would be a syntax
        // error.
        QTest::newRow("marca de orden de bytes") << QByteArray("\xEF\xBB\xBFINSERT INTO lectura (t) VALUES ('bom')") << false
                                                 << QStringLiteral("bom");
        // The byte 0x8A is taken as a symbol, so it ends the word before it and GO stands alone as
        // a separator. Two statements run, giving two rows.
        QTest::newRow("simbolo de Windows-1252 antes de GO")
            << QByteArray("INSERT INTO lectura (t) SELECT 'uno' AS a\x8AGO INSERT INTO lectura (t) VALUES ('Espa\xF1" "a')") << false
            << QStringLiteral("uno,España");
        // The byte 0xD7 lies in the range 192-255 and counts as a letter, so "a", the byte and
        // "GO" form a single alias. Were GO taken as a separator, the remaining "FROM DUAL" would
        // fail and the success box would not appear.
        QTest::newRow("letra de Windows-1252 antes de GO")
            << QByteArray("INSERT INTO lectura (t) SELECT 'junto' AS a\xD7GO FROM DUAL") << false << QStringLiteral("junto");
        // The bytes 0xC5 0xA0 are the UTF-8 form of the character that 0x8A stands for in
        // Windows-1252, and the split must be the same.
        QTest::newRow("simbolo en UTF-8 antes de GO")
            << QByteArray("INSERT INTO lectura (t) SELECT 'uno' AS a\xC5\xA0GO INSERT INTO lectura (t) VALUES ('dos')") << false
            << QStringLiteral("uno,dos");
        QTest::newRow("espacio duro desde el memo")
            << QString(QStringLiteral("INSERT INTO lectura (t) VALUES ('12\u00A0500')")).toUtf8() << true
            << QStringLiteral("12\u00A0500");
    }
    void lecturaDelTexto()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, desdeMemo);
        QFETCH(QString, contenido);
        Programa p;
        QVERIFY(loginPrevioCerrado());
        auto directa = sesionDirecta();
        // The automatic number n records the order of insertion, which the final GROUP_CONCAT uses
        // to list the rows.
        sql(*directa, QStringLiteral("DROP TABLE IF EXISTS lectura; CREATE TABLE lectura (t VARCHAR(20), n INT AUTO_INCREMENT PRIMARY KEY)"));
        TformScript v;
        if (desdeMemo) {
            v.ui->opEjecutarFichero->setChecked(false);
            v.ui->txtVisualizar->setText(QString::fromUtf8(script));
        } else {
            v.ui->txtFichero->setText(fichero(QStringLiteral("lectura.sql"), script));
        }
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultarDirecto(*directa, QStringLiteral("SELECT GROUP_CONCAT(t ORDER BY n) FROM lectura")), contenido);
    }

    // A script of nothing but "GO" lines runs nothing and says so at once.
    void soloGO()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray texto;
        texto.reserve(40 * 1000 * 1000);
        // Ten million lines of 4 bytes make the 40,000,000 bytes reserved above. The run has to
        // finish within the 60 seconds that ejecutarVentana() allows.
        for (int i = 0; i < 10000000; ++i)
            texto += "GO\r\n";
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("go.sql"), texto));
        // Releases the test's copy before the run, as the script is already on disk.
        texto.clear();
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
    }

    // The separator is carried through as stored, whatever its length.
    void separadorIntacto()
    {
        escribirIniCadena(QStringLiteral("Script"), QStringLiteral("Separador"), QStringLiteral(";;fin"));
        Programa p;
        {
            TformScript v;
            QCOMPARE(v.ui->txtSeparador->text(), QStringLiteral(";;fin"));
            v.show();
            v.close();
        }
        // The default is an empty string, so a missing key would fail the comparison.
        QCOMPARE(leerIniCadena(QStringLiteral("Script"), QStringLiteral("Separador"), QString()), QStringLiteral(";;fin"));
    }

    // Enter on the focused "Ejecutar" runs; Enter in the path box presses nothing.
    void introPulsaElBotonConFoco()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        v.ui->txtFichero->setText(fichero(QStringLiteral("intro.sql"), "SELECT 1"));
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Recolector cajas;
        v.ui->txtFichero->setFocus();
        // A run would show at once after the key, as it does after a click, so the two checks
        // follow without a wait.
        QTest::keyClick(v.ui->txtFichero, Qt::Key_Return);
        QVERIFY(!v.ejecutando());
        QVERIFY(!md->ocupado());
        v.ui->bEjecutar->setFocus();
        QTest::keyClick(v.ui->bEjecutar, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !cajas.textos.isEmpty(); }, 10000));
        QCOMPARE(cajas.textos, QStringList{QStringLiteral("Script ejecutado con éxito.")});
    }

    // A script of several megabytes fills the memo beside the window, up to its NUL
    // byte; it cannot run until the memo holds all of it.
    void visualizarScriptGrande()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        QByteArray script = "DROP TABLE IF EXISTS grande\r\nGO\r\nCREATE TABLE grande (a INT)\r\nGO\r\n/* ";
        script += QByteArray(5 * 1024 * 1024, 'x');
        script += " */ INSERT INTO grande VALUES (7)\r\n";
        // Keeps the part before the NUL, which is all the memo should hold.
        const QByteArray texto = script;
        // The length is given because the constructor would otherwise stop at the leading NUL and
        // add nothing. If the DROP behind it ran, the final query would find no table.
        script += QByteArray("\0DROP TABLE grande\r\n", 21);
        escribirIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), fichero(QStringLiteral("grande.sql"), script));
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
        escribirIniBool(QStringLiteral("Script"), QStringLiteral("Ejecutar fichero"), false);
        TformScript v;
        QVERIFY(v.ui->opVisualizar->isChecked());
        // Checked straight after construction, before the event loop has had a chance to finish
        // loading the memo.
        QVERIFY(!v.ui->bEjecutar->isEnabled());
        // The window is not shown yet, so isVisible() would be false whatever the state of the
        // bar; isVisibleTo() asks whether it would appear along with the window.
        QVERIFY(v.ui->barraProgreso->isVisibleTo(&v));
        QTRY_VERIFY_WITH_TIMEOUT(v.ui->bEjecutar->isEnabled(), 30000);
        // Unlike plainText(), bytes() gives back the CRLF line ends of the file, so the comparison
        // is exact.
        QVERIFY(v.ui->txtVisualizar->bytes() == texto);
        QVERIFY(!v.ui->barraProgreso->isVisibleTo(&v));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
        QCOMPARE(consultar(QStringLiteral("SELECT SUM(a) FROM grande")), QStringLiteral("7"));
    }

    void byteNuloTerminaElTexto()
    {
        Programa p;
        QVERIFY(loginPrevioCerrado());
        TformScript v;
        // The explicit length carries the text past its NUL, which is at offset 55; the 14 bytes
        // after it are nonsense that the server would reject, so success means they were not sent.
        v.ui->txtFichero->setText(fichero(QStringLiteral("nulo.sql"), QByteArray("DROP TABLE IF EXISTS nulo\nGO\nCREATE TABLE nulo (a INT)\n\0basura sin sentido", 70)));
        QCOMPARE(ejecutarVentana(v), QStringList{QStringLiteral("Script ejecutado con éxito.")});
    }
};

// Supplies main(), with the application object that the widgets need. The include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(PruebaScript)
#include "tst_script.moc"
