// The statement history: what F9, the templates and scripts send is recorded with its
// outcome and found again after a restart; passwords never reach the file; the window
// searches as the user types and puts a text into the editor without running it; a
// damaged, locked or full history never stops the program.
#include "app/Aplicacion.h"
#include "app/UnidadMenuPrincipal.h"
#include "comun/Ayudas.h"
#include "comun/DiscoLleno.h"
#include "comun/Entorno.h"
#include "connection/Historial.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/UnidadHistorial.h"
#include "script/UnidadScript.h"
#include "settings/UnidadProcedimientos.h"
#include "templates/UnidadPeticionDatos.h"
#include "ui_UnidadHistorial.h"
#include "ui_UnidadPeticionDatos.h"
#include "ui_UnidadScript.h"

#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

namespace {


QVector<HistoryEntry> buscar(const QString &palabras, const QString &conexion = {})
{
    return buscarEn(md->historial->almacen(), palabras, conexion);
}

// Every byte of the history, its write-ahead log included.
QByteArray bytesDelHistorial()
{
    return Ayudas::leerBytes(Historial::rutaFichero()) + Ayudas::leerBytes(Historial::rutaFichero() + QStringLiteral("-wal"));
}

void borrarHistorial()
{
    const QDir carpeta = QFileInfo(Historial::rutaFichero()).dir();
    for (const QString &f : carpeta.entryList({QStringLiteral("historial.sqlite*")}, QDir::Files))
        QFile::remove(carpeta.filePath(f));
}

// An entry of a statement run now.
HistoryEntry entrada(const QString &texto)
{
    HistoryEntry e;
    e.when = QDateTime::currentDateTime();
    e.text = texto;
    return e;
}

} // namespace

class PruebaHistorial : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }
    void init()
    {
        QFile::remove(rutaFicheroIni());
        borrarHistorial();
    }
    void cleanupTestCase() { borrarHistorial(); }

    // The literal of a statement that sets a password is masked, whatever its quoting;
    // other statements are stored as sent.
    void contrasenasTapadas_data()
    {
        QTest::addColumn<QString>("enviada");
        QTest::addColumn<QString>("guardada");
        QTest::newRow("crear usuario") << "CREATE USER 'ana'@'%' IDENTIFIED BY 's3creta'"
                                       << "CREATE USER 'ana'@'%' IDENTIFIED BY '********'";
        QTest::newRow("comillas dentro") << "ALTER USER ana IDENTIFIED BY 'it''s \\' x'"
                                         << "ALTER USER ana IDENTIFIED BY '********'";
        QTest::newRow("comillas dobles") << "alter user ana identified by \"dos\"" << "alter user ana identified by \"********\"";
        QTest::newRow("set password") << "SET PASSWORD FOR ana = PASSWORD('vieja')"
                                      << "SET PASSWORD FOR ana = PASSWORD('********')";
        QTest::newRow("set password directo") << "SET PASSWORD = 'nueva'" << "SET PASSWORD = '********'";
        QTest::newRow("set password for sin funcion") << "SET PASSWORD FOR 'b'@'%' = 'nueva'"
                                                      << "SET PASSWORD FOR 'b'@'%' = '********'";
        QTest::newRow("plugin") << "CREATE USER b IDENTIFIED VIA mysql_native_password USING PASSWORD('pw')"
                                << "CREATE USER b IDENTIFIED VIA mysql_native_password USING PASSWORD('********')";
        QTest::newRow("plugin con texto") << "CREATE USER b IDENTIFIED WITH ed25519 AS 'hash'"
                                          << "CREATE USER b IDENTIFIED WITH ed25519 AS '********'";
        QTest::newRow("oracle sin comillas") << "ALTER USER scott IDENTIFIED BY tiger REPLACE lion"
                                             << "ALTER USER scott IDENTIFIED BY ******** REPLACE ********";
        QTest::newRow("grant") << "GRANT ALL ON *.* TO c IDENTIFIED BY 'x'; SELECT 1"
                               << "GRANT ALL ON *.* TO c IDENTIFIED BY '********'; SELECT 1";
        QTest::newRow("una palabra, no una clave") << "SELECT 'IDENTIFIED', password FROM usuarios"
                                                   << "SELECT 'IDENTIFIED', password FROM usuarios";
        QTest::newRow("comentario entre las palabras") << "CREATE USER d IDENTIFIED/**/BY 'oculta'"
                                                       << "CREATE USER d IDENTIFIED/**/BY '********'";
        QTest::newRow("comentario de linea entre") << "CREATE USER d IDENTIFIED -- x\nBY 'oculta'"
                                                   << "CREATE USER d IDENTIFIED -- x\nBY '********'";
        QTest::newRow("sin comillas, mal escrita") << "CREATE USER e IDENTIFIED BY SecretoOnce11"
                                                   << "CREATE USER e IDENTIFIED BY ********";
        QTest::newRow("servidor federado") << "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'u', PASSWORD 'pf')"
                                           << "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'u', PASSWORD '********')";
        QTest::newRow("replica") << "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='pr', MASTER_PORT=3306"
                                 << "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='********', MASTER_PORT=3306";
        QTest::newRow("replica nueva") << "CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD = 'ps'"
                                       << "CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD = '********'";
        QTest::newRow("old_password") << "SET PASSWORD FOR f = OLD_PASSWORD('po')" << "SET PASSWORD FOR f = OLD_PASSWORD('********')";
        QTest::newRow("enlace oracle") << "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY pl USING 'tns'"
                                       << "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY ******** USING 'tns'";
        QTest::newRow("dentro de un comentario no") << "SELECT 1 /* IDENTIFIED BY 'x' */" << "SELECT 1 /* IDENTIFIED BY 'x' */";
        QTest::newRow("dos en una peticion") << "CREATE USER g IDENTIFIED BY 'a1'; ALTER USER h IDENTIFIED BY 'a2'"
                                             << "CREATE USER g IDENTIFIED BY '********'; ALTER USER h IDENTIFIED BY '********'";
    }
    void contrasenasTapadas()
    {
        QFETCH(QString, enviada);
        QFETCH(QString, guardada);
        QCOMPARE(HistoryStore::maskSecrets(enviada), guardada);
    }

    // The server quotes a statement back in its error; the password is masked there too.
    void contrasenasTapadasEnElError_data()
    {
        QTest::addColumn<QString>("enviada");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("guardado");
        QTest::newRow("sin comillas")
            << "CREATE USER e IDENTIFIED BY SecretoOnce11"
            << "You have an error in your SQL syntax; check the manual ... near 'SecretoOnce11' at line 1"
            << "You have an error in your SQL syntax; check the manual ... near '********' at line 1";
        QTest::newRow("con comillas dobladas") << "ALTER USER a IDENTIFIED BY 'it''s' x" << "near 'it''s' x' at line 1"
                                               << "near '********' x' at line 1";
        QTest::newRow("sin clave") << "SELEC 1" << "near 'SELEC 1'" << "near 'SELEC 1'";
    }
    void contrasenasTapadasEnElError()
    {
        QFETCH(QString, enviada);
        QFETCH(QString, error);
        QFETCH(QString, guardado);
        QCOMPARE(HistoryStore::maskSecretsIn(error, enviada), guardado);
    }

    // F9, a failing statement, a template's look-up and a script are recorded with their
    // outcome and connection, found by a word from the middle, and still there after a
    // restart; a password sent reaches neither the list nor the file.
    void registraYSobreviveAlReinicio()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("tres.sql"));
        Ayudas::escribirBytes(ruta, "CREATE OR REPLACE TABLE hist_script (a INT)\r\nGO\r\nINSERT INTO hist_script "
                                    "VALUES (1)\r\nGO\r\nINSERT INTO hist_script VALUES (2)\r\n");
        {
            Programa p;
            QCOMPARE(conectarMySqlDePruebas(), QString());
            QCOMPARE(ejecutar(QStringLiteral("SELECT 'uno' AS a, 'aguja_del_pajar' AS b UNION ALL SELECT 'dos', 'x'")),
                     QStringList());
            QCOMPARE(ejecutar(QStringLiteral("SELECT * FROM tabla_que_no_existe_h")).size(), 1);
            QCOMPARE(ejecutar(QStringLiteral("SET PASSWORD FOR 'nadie_h'@'x' = PASSWORD('clave_secreta_h')")).size(), 1);
            const QStringList sinComillas = ejecutar(QStringLiteral("CREATE USER nadie2_h IDENTIFIED BY SecretoOnce11"));
            QCOMPARE(sinComillas.size(), 1);
            QVERIFY2(sinComillas[0].contains(QLatin1String("SecretoOnce11")), qPrintable(sinComillas[0]));

            // A template's look-up of the tables.
            Ayudas::alAbrirseModal([](QWidget *m) {
                auto *d = qobject_cast<TformPeticionDatos *>(m);
                QVERIFY(d);
                QVERIFY(QTest::qWaitFor([&] { return d->caja(1)->count() > 0; }, 15000));
                QTest::mouseClick(d->ui->Button1, Qt::LeftButton);
            });
            p.ventana->accion(QStringLiteral("actSQLMySQLDescripcionTabla"))->trigger();
            QVERIFY(esperarLibre());

            TformScript script;
            script.ui->txtFichero->setText(ruta);
            Recolector cajas;
            QTest::mouseClick(script.ui->bEjecutar, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return !cajas.textos.isEmpty(); }, 30000));
            QCOMPARE(cajas.textos, QStringList{QStringLiteral("Script ejecutado con éxito.")});
        }
        Programa p;
        const QString conexion = QStringLiteral("MySQL %1@%2:%3/%4")
                                     .arg(Ayudas::servicio("TARVENIX_MYSQL_USER"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                          Ayudas::servicio("TARVENIX_MYSQL_PORT"), Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));

        const QVector<HistoryEntry> bien = buscar(QStringLiteral("aguja"));
        QCOMPARE(bien.size(), 1);
        QCOMPARE(bien[0].text, QStringLiteral("SELECT 'uno' AS a, 'aguja_del_pajar' AS b UNION ALL SELECT 'dos', 'x'"));
        QVERIFY(bien[0].ok);
        QCOMPARE(bien[0].rows, 2);
        QCOMPARE(bien[0].connection, conexion);
        QVERIFY(qAbs(bien[0].when.secsTo(QDateTime::currentDateTime())) < 120);

        const QVector<HistoryEntry> mal = buscar(QStringLiteral("tabla_que_no_existe_h"));
        QCOMPARE(mal.size(), 1);
        QVERIFY(!mal[0].ok);
        QVERIFY2(mal[0].error.contains(QLatin1String("doesn't exist")), qPrintable(mal[0].error));

        const QVector<HistoryEntry> clave = buscar(QStringLiteral("nadie_h"));
        QCOMPARE(clave.size(), 1);
        QCOMPARE(clave[0].text, QStringLiteral("SET PASSWORD FOR 'nadie_h'@'x' = PASSWORD('********')"));
        QVERIFY(buscar(QStringLiteral("clave_secreta_h")).isEmpty());
        QVERIFY(!bytesDelHistorial().contains("clave_secreta_h"));
        // A syntax error quotes the statement back: masked there too.
        const QVector<HistoryEntry> malEscrita = buscar(QStringLiteral("nadie2_h"));
        QCOMPARE(malEscrita.size(), 1);
        QVERIFY2(malEscrita[0].error.contains(QLatin1String("near '********'")), qPrintable(malEscrita[0].error));
        QVERIFY(!bytesDelHistorial().contains("SecretoOnce11"));
        QVERIFY(!bytesDelHistorial().contains(Ayudas::servicio("TARVENIX_MYSQL_PASSWORD").toUtf8()));

        QVERIFY(!buscar(QStringLiteral("SHOW TABLES")).isEmpty());

        const QVector<HistoryEntry> scripts = buscar(QStringLiteral("hist_script"));
        QCOMPARE(scripts.size(), 1);
        QVERIFY(scripts[0].ok);
        QCOMPARE(scripts[0].rows, 3);
        QVERIFY2(scripts[0].text.startsWith(QStringLiteral("-- Script %1, 3 sentencias\nCREATE OR REPLACE TABLE").arg(ruta)),
                 qPrintable(scripts[0].text));

        // Newest first.
        const QVector<HistoryEntry> todas = buscar(QString());
        QVERIFY(todas.size() >= 5);
        QCOMPARE(todas.first().id, scripts[0].id);
    }

    // The window searches as the user types; Enter puts the text at the caret and runs
    // nothing; an entry can be deleted; the filter keeps the current connection's.
    void ventanaDelHistorial()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'primera_v' AS a")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'segunda_v' AS a")), QStringList());
        md->historial->almacen()->flush();
        // An entry of another connection.
        HistoryEntry ajena;
        ajena.when = QDateTime::currentDateTime();
        ajena.connection = QStringLiteral("ODBC otro@OtroOrigen");
        ajena.text = QStringLiteral("SELECT 'de_otra_conexion_v'");
        md->historial->almacen()->record(ajena);
        md->historial->almacen()->flush();

        QAction *accion = p.ventana->accion(QStringLiteral("actHistorial"));
        QCOMPARE(accion->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
        accion->trigger();
        auto *v = p.ventana->findChild<TformHistorial *>();
        QVERIFY(v && v->isVisible());
        QTRY_COMPARE(v->ui->lista->topLevelItemCount(), 3);

        QTest::keyClicks(v->ui->txtBuscar, QStringLiteral("segunda"));
        QTRY_COMPARE(v->ui->lista->topLevelItemCount(), 1);
        QCOMPARE(v->ui->lista->topLevelItem(0)->text(5), QStringLiteral("SELECT 'segunda_v' AS a"));
        QCOMPARE(v->ui->lista->topLevelItem(0)->text(4), QStringLiteral("✓"));
        QCOMPARE(v->ui->lista->topLevelItem(0)->text(3), QStringLiteral("1"));
        QCOMPARE(v->ui->txtTexto->toPlainText(), QStringLiteral("SELECT 'segunda_v' AS a"));

        SqlEditor *editor = p.ventana->txtSQL();
        editor->setText(QStringLiteral("-- antes\n\n-- después"));
        editor->setCursorPosition(1, 0);
        QTest::keyClick(v->ui->txtBuscar, Qt::Key_Return);
        QCOMPARE(editor->plainText(), QStringLiteral("-- antes\nSELECT 'segunda_v' AS a\n-- después"));
        // Not run: no new entry, the grid still shows the last result.
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("segunda_v"));
        QCOMPARE(buscar(QStringLiteral("segunda_v")).size(), 1);

        v->ui->txtBuscar->clear();
        QTRY_COMPARE(v->ui->lista->topLevelItemCount(), 3);
        v->ui->opSoloActual->setChecked(true);
        QTRY_COMPARE(v->ui->lista->topLevelItemCount(), 2);
        v->ui->opSoloActual->setChecked(false);
        QTRY_COMPARE(v->ui->lista->topLevelItemCount(), 3);

        v->ui->lista->setCurrentItem(v->ui->lista->topLevelItem(0));
        QCOMPARE(v->ui->lista->topLevelItem(0)->text(5), QStringLiteral("SELECT 'de_otra_conexion_v'"));
        QTest::mouseClick(v->ui->bBorrar, Qt::LeftButton);
        QTRY_COMPARE(v->ui->lista->topLevelItemCount(), 2);
        QVERIFY(buscar(QStringLiteral("de_otra_conexion_v")).isEmpty());
    }

    // A statement of several lines is kept with the editor's line breaks and comes back
    // into the editor as the same lines; an older entry joined by LF CR comes back as
    // lines too, not with empty lines between them.
    void entradaDeVariasLineas()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        const QString sentencia = QStringLiteral("SELECT 'multi_v\r\nlinea' AS a,\r\n  2 AS b");
        QCOMPARE(ejecutar(sentencia), QStringList());
        const QVector<HistoryEntry> hallada = buscar(QStringLiteral("multi_v"));
        QCOMPARE(hallada.size(), 1);
        QCOMPARE(hallada[0].text, sentencia);

        HistoryEntry antigua;
        antigua.when = QDateTime::currentDateTime();
        antigua.connection = QStringLiteral("ODBC otro@OtroOrigen");
        antigua.text = QStringLiteral("SELECT 'antigua_v'\n\rFROM dual");
        md->historial->almacen()->record(antigua);
        md->historial->almacen()->flush();

        p.ventana->accion(QStringLiteral("actHistorial"))->trigger();
        auto *v = p.ventana->findChild<TformHistorial *>();
        QVERIFY(v);
        SqlEditor *editor = p.ventana->txtSQL();
        const struct {
            const char *buscado;
            QByteArray esperado;
        } casos[] = {
            {"multi_v", sentencia.toUtf8()},
            {"antigua_v", QByteArray("SELECT 'antigua_v'\r\nFROM dual")},
        };
        for (const auto &caso : casos) {
            editor->setText(QString());
            v->ui->txtBuscar->setText(QString::fromLatin1(caso.buscado));
            QTRY_VERIFY(v->ui->lista->topLevelItemCount() == 1
                        && v->ui->lista->topLevelItem(0)->text(5).contains(QLatin1String(caso.buscado)));
            QTest::keyClick(v->ui->txtBuscar, Qt::Key_Return);
            QCOMPARE(editor->bytes(), caso.esperado);
        }
    }

    // A damaged file is set aside with the date in its name and a new one is started;
    // the user is told once, in the status bar.
    void ficheroDanado()
    {
        Ayudas::escribirBytes(Historial::rutaFichero(), QByteArray(8192, 'x'));
        Programa p;
        QTRY_VERIFY2(p.ventana->panel(0).startsWith(QStringLiteral("El historial estaba dañado: se apartó como historial.sqlite.dañado-")),
                     qPrintable(p.ventana->panel(0)));
        const QStringList apartados =
            QFileInfo(Historial::rutaFichero()).dir().entryList({QStringLiteral("historial.sqlite.dañado-*")});
        QCOMPARE(apartados.size(), 1);
        QCOMPARE(Ayudas::leerBytes(QFileInfo(Historial::rutaFichero()).dir().filePath(apartados[0])), QByteArray(8192, 'x'));
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'tras_el_dano' AS a")), QStringList());
        QCOMPARE(buscar(QStringLiteral("tras_el_dano")).size(), 1);
    }

    // Another program holding the file: statements run as ever, the history says once
    // why it was not written, and writes again once the file is free.
    void ficheroBloqueado()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'antes_del_bloqueo' AS a")), QStringList());
        md->historial->almacen()->flush();
        sqlite3 *otro = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(Historial::rutaFichero()).constData(), &otro), SQLITE_OK);
        QCOMPARE(sqlite3_exec(otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The statements run while the history waits for the file on its own thread.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ejecutar(QStringLiteral("SELECT 'durante_el_bloqueo_%1' AS a").arg(i)), QStringList());
            QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("durante_el_bloqueo_%1").arg(i));
        }
        QTRY_COMPARE_WITH_TIMEOUT(p.ventana->panel(0),
                                  QStringLiteral("El historial no se pudo guardar: otro programa lo tiene bloqueado."), 15000);
        sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(otro);
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'tras_el_bloqueo' AS a")), QStringList());
        QCOMPARE(buscar(QStringLiteral("tras_el_bloqueo")).size(), 1);
        QCOMPARE(buscar(QStringLiteral("antes_del_bloqueo")).size(), 1);
    }

    // A full disk: what was written stays, the failure is said once, and writing goes
    // on when there is room again.
    void discoLleno()
    {
        DiscoLleno disco("size=1m");
        QVERIFY2(disco.montado(), qPrintable(disco.motivo()));
        HistoryStore almacen(disco.ruta(QStringLiteral("historial.sqlite")));
        QSignalSpy problemas(&almacen, &HistoryStore::problem);
        const auto entrada = [](const QString &texto) {
            HistoryEntry e;
            e.when = QDateTime::currentDateTime();
            e.connection = QStringLiteral("MySQL a@b");
            e.text = texto;
            return e;
        };
        almacen.record(entrada(QStringLiteral("SELECT 'guardada_antes'")));
        QCOMPARE(buscarEn(&almacen, QStringLiteral("guardada_antes")).size(), 1);
        disco.llenar();
        for (int i = 0; i < 50; ++i)
            almacen.record(entrada(QStringLiteral("SELECT '%1' -- sin_sitio").arg(QString(20000, QChar(u'a' + i % 26)))));
        almacen.flush();
        QTRY_COMPARE(problemas.size(), 1);
        QCOMPARE(problemas[0][0].toString(), QStringLiteral("El historial no se pudo guardar: el disco está lleno"));
        QCOMPARE(buscarEn(&almacen, QStringLiteral("guardada_antes")).size(), 1);
        disco.vaciar();
        almacen.record(entrada(QStringLiteral("SELECT 'con_sitio_otra_vez'")));
        QCOMPARE(buscarEn(&almacen, QStringLiteral("con_sitio_otra_vez")).size(), 1);
        QCOMPARE(problemas.size(), 1);
    }

    // A file written before there were sheets keeps its entries and takes the sheet of
    // the new ones.
    void ficheroDeAntesDeLasHojas()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("antiguo.sqlite"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ruta).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE entrada (id INTEGER PRIMARY KEY, cuando INTEGER NOT NULL, conexion TEXT NOT NULL, "
                              "duracion_ms INTEGER NOT NULL, filas INTEGER NOT NULL, correcta INTEGER NOT NULL, "
                              "error TEXT NOT NULL, texto TEXT NOT NULL);"
                              "INSERT INTO entrada VALUES (1, 0, 'MySQL a@b', 5, 1, 1, '', 'SELECT 1 AS vieja');"
                              "PRAGMA user_version = 1;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        HistoryStore almacen(ruta);
        HistoryEntry nueva = entrada(QStringLiteral("SELECT 2 AS nueva"));
        nueva.sheet = QStringLiteral("Informe");
        almacen.record(nueva);
        const QVector<HistoryEntry> halladas = buscarEn(&almacen, QString());
        QCOMPARE(halladas.size(), 2);
        QCOMPARE(halladas[0].sheet, QStringLiteral("Informe"));
        QCOMPARE(halladas[1].text, QStringLiteral("SELECT 1 AS vieja"));
        QCOMPARE(halladas[1].sheet, QString());
    }

    // The limit of the settings file: the oldest entries go first.
    void limiteDeEntradas()
    {
        HistoryLimits limites;
        limites.maxEntries = 300;
        HistoryStore almacen(m_dir.filePath(QStringLiteral("limite.sqlite")), limites);
        for (int i = 0; i < 1000; ++i) {
            HistoryEntry e;
            e.when = QDateTime::currentDateTime();
            e.text = QStringLiteral("SELECT %1 AS numero_%1").arg(i);
            almacen.record(e);
        }
        const QVector<HistoryEntry> quedan = buscarEn(&almacen, QString());
        QCOMPARE(quedan.first().text, QStringLiteral("SELECT 999 AS numero_999"));
        QVERIFY(buscarEn(&almacen, QStringLiteral("numero_0")).isEmpty());
        QVERIFY(!buscarEn(&almacen, QStringLiteral("numero_999")).isEmpty());
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(m_dir.filePath(QStringLiteral("limite.sqlite"))).constData(), &db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM entrada", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QVERIFY2(sqlite3_column_int(st, 0) <= 300 + 256, qPrintable(QString::number(sqlite3_column_int(st, 0))));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // What pruning deletes gives its room back: the file shrinks with the entries kept.
    void podarCompactaElFichero()
    {
        HistoryLimits limites;
        limites.maxEntries = 100;
        const QString ruta = m_dir.filePath(QStringLiteral("compacto.sqlite"));
        {
            HistoryStore almacen(ruta, limites);
            for (int i = 0; i < 600; ++i) {
                HistoryEntry e;
                e.when = QDateTime::currentDateTime();
                e.text = QStringLiteral("SELECT '%1' AS n").arg(QString(10000, QChar(u'a' + i % 26)));
                // One entry per write, so the prunes fall at the same places on every run.
                almacen.record(e);
                almacen.flush();
            }
        }
        // 188 entries of 10 KB (and their words) are left, 2.9 MB; the file that held the
        // 512 of the last prune and kept their pages was 4.8 MB.
        const qint64 tamano = QFileInfo(ruta).size();
        QVERIFY2(tamano < 3'500'000, qPrintable(QString::number(tamano)));
    }

    // A file deleted or replaced while the program runs: the next entries go to a new
    // file, not into the one that is gone, and are there after a restart.
    void ficheroBorradoMientrasSeUsa()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("borrado.sqlite"));
        {
            HistoryStore almacen(ruta);
            QSignalSpy problemas(&almacen, &HistoryStore::problem);
            almacen.record(entrada(QStringLiteral("SELECT 'antes_de_borrar'")));
            almacen.flush();
            for (const char *sufijo : {"", "-wal", "-shm"})
                QFile::remove(ruta + QLatin1String(sufijo));
            almacen.record(entrada(QStringLiteral("SELECT 'tras_borrar'")));
            almacen.flush();
            QCOMPARE(buscarEn(&almacen, QStringLiteral("tras_borrar")).size(), 1);
            QTRY_COMPARE(problemas.size(), 1);
            QCOMPARE(problemas[0][0].toString(), QStringLiteral("El historial se borró o se sustituyó mientras se usaba: se empezó otro"));
        }
        HistoryStore otra(ruta);
        QCOMPARE(buscarEn(&otra, QStringLiteral("tras_borrar")).size(), 1);
    }

    // Damage in the middle of a file that opens: found at start, before anything is
    // written into it; the file is set aside with its log, which keeps what it holds.
    void danoEnMedioSeVeAlArrancar()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("antes.sqlite"));
        const QString copia = m_dir.filePath(QStringLiteral("danado.sqlite"));
        {
            HistoryStore almacen(ruta);
            for (int i = 0; i < 400; ++i)
                almacen.record(entrada(QStringLiteral("SELECT %1, '%2'").arg(i).arg(QString(500, u'z'))));
            almacen.flush();
        }
        {
            // The file and its log as a program that died with entries in the log leaves them.
            HistoryStore almacen(ruta);
            almacen.record(entrada(QStringLiteral("SELECT 'en_el_registro'")));
            almacen.flush();
            QVERIFY(QFile::copy(ruta, copia));
            QVERIFY(QFile::copy(ruta + QStringLiteral("-wal"), copia + QStringLiteral("-wal")));
        }
        const QByteArray registro = Ayudas::leerBytes(copia + QStringLiteral("-wal"));
        QVERIFY(!registro.isEmpty());
        QFile f(copia);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 200'000);
        f.seek(f.size() / 2);
        f.write(QByteArray(64 * 1024, 'Z'));
        f.close();
        const QByteArray danado = Ayudas::leerBytes(copia);

        HistoryStore almacen(copia);
        almacen.record(entrada(QStringLiteral("SELECT 'tras_el_arranque'")));
        QCOMPARE(buscarEn(&almacen, QStringLiteral("tras_el_arranque")).size(), 1);
        QStringList apartados = QDir(m_dir.path()).entryList({QStringLiteral("danado.sqlite.dañado-*")});
        apartados.sort();
        QCOMPARE(apartados.size(), 2);
        QVERIFY(apartados[1].endsWith(QLatin1String("-wal")));
        QCOMPARE(Ayudas::leerBytes(m_dir.filePath(apartados[0])), danado);
        QCOMPARE(Ayudas::leerBytes(m_dir.filePath(apartados[1])), registro);
    }
};

QTEST_MAIN(PruebaHistorial)
#include "tst_historial.moc"
