// SQL sheets against MariaDB (native and ODBC): each sheet runs on a server session of
// its own, the commands act on the sheet on top, and no session outlives its sheet.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "connection/Catalogo.h"
#include "connection/Historial.h"
#include "platform/db/QueryModel.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/Ejecucion.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"

#include <QAction>
#include <QDir>
#include <QScrollBar>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>

namespace {

enum class Tipo { MySQL, ODBCMariaDB };

QString conectar(Tipo tipo)
{
    conexionActual = {};
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    conexionActual.tipoBD = QStringLiteral("MySQL");
    if (tipo == Tipo::MySQL)
        return conectarMySqlDePruebas();
    conexionActual.conexionODBC = true;
    conexionActual.odbc = Ayudas::servicio("TARVENIX_ODBC_MARIADB");
    return esperarConexion(
        [] { md->conectarODBC(conexionActual.odbc, conexionActual.usuario, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD")); });
}

HojasSQL *hojas()
{
    return formMenuPrincipal->hojas();
}

QTabWidget *paginas()
{
    return formMenuPrincipal->findChild<QTabWidget *>(QStringLiteral("tab"));
}

QStringList titulos()
{
    QStringList t;
    for (int i = 0; i < paginas()->count(); ++i)
        t << paginas()->tabText(i);
    return t;
}

QAction *accion(const char *nombre)
{
    return formMenuPrincipal->accion(QString::fromLatin1(nombre));
}

// Presses F9 on a statement in the sheet on top and returns at once.
void lanzar(const QString &texto)
{
    SqlEditor *editor = hojas()->actual()->editor();
    editor->setText(texto);
    editor->setCursorPosition(0, 0);
    accion("actEjecutarSQL")->trigger();
}

// F9 in the sheet on top, waited for: the boxes shown meanwhile.
QStringList ejecutarEnHoja(const QString &texto)
{
    Recolector cajas;
    HojaSQL *hoja = hojas()->actual();
    lanzar(texto);
    // Free once its session has ended the job too: F9 waits for that.
    if (!QTest::qWaitFor([hoja] { return !hoja->ocupada(); }, 30000))
        return {QStringLiteral("la sentencia no terminó")};
    return cajas.textos;
}

QString celda(int fila = 0, int columna = 0)
{
    return formMenuPrincipal->grid()->model()->index(fila, columna).data(Qt::EditRole).toString();
}

// The id of the sheet on top's server session.
qint64 idDeSesion()
{
    if (!ejecutarEnHoja(QStringLiteral("SELECT CONNECTION_ID()")).isEmpty())
        return -1;
    return celda().toLongLong();
}

// Whether the server still has a session, seen from a session of the test's own.
bool sesionViva(MySqlSession &directa, qint64 id)
{
    return consultarDirecto(directa, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id))
           != QLatin1String("0");
}

} // namespace

class PruebaHojas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }

    // The sheet commands, step by step: T new sheet, W close, > next page, < page before,
    // 0 the first page, R rename to "Informe", the captions and the page on top after.
    void ordenes_data()
    {
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<QString>("esperados");
        QTest::addColumn<int>("encima");
        QTest::newRow("al empezar") << "" << "SQL|Última SQL ejecutada" << 0;
        QTest::newRow("nueva") << "T" << "SQL|SQL 2|Última SQL ejecutada" << 1;
        QTest::newRow("dos nuevas") << "TT" << "SQL|SQL 2|SQL 3|Última SQL ejecutada" << 2;
        QTest::newRow("la primera no se cierra") << "T0W" << "SQL|SQL 2|Última SQL ejecutada" << 0;
        QTest::newRow("cerrar deja la anterior") << "TTW" << "SQL|SQL 2|Última SQL ejecutada" << 1;
        QTest::newRow("el número sigue al mayor") << "TT<WT" << "SQL|SQL 3|SQL 4|Última SQL ejecutada" << 2;
        QTest::newRow("siguiente da la vuelta") << "T>>" << "SQL|SQL 2|Última SQL ejecutada" << 0;
        QTest::newRow("anterior da la vuelta") << "T0<" << "SQL|SQL 2|Última SQL ejecutada" << 2;
        QTest::newRow("renombrar") << "TR" << "SQL|Informe|Última SQL ejecutada" << 1;
        QTest::newRow("la primera no se renombra") << "T0R" << "SQL|SQL 2|Última SQL ejecutada" << 0;
    }
    void ordenes()
    {
        QFETCH(QString, pasos);
        QFETCH(QString, esperados);
        QFETCH(int, encima);
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowActive(p.ventana.get()));
        for (const QChar paso : pasos) {
            SqlEditor *editor = hojas()->actual()->editor();
            switch (paso.unicode()) {
            case 'T':
                // The keys, from inside the editor that has the focus.
                QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
                break;
            case 'W':
                QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
                break;
            case '>':
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
                break;
            case '<':
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            case '0':
                paginas()->setCurrentIndex(0);
                break;
            case 'R': {
                bool preguntado = false;
                Ayudas::alAbrirseModal([&preguntado](QWidget *m) {
                    auto *d = qobject_cast<QInputDialog *>(m);
                    preguntado = d != nullptr;
                    if (d) {
                        d->setTextValue(QStringLiteral("  Informe "));
                        d->accept();
                    }
                }, 1000);
                QTabBar *barra = paginas()->tabBar();
                QTest::mouseDClick(barra, Qt::LeftButton, {}, barra->tabRect(paginas()->currentIndex()).center());
                QTest::qWait(1100);
                QCOMPARE(preguntado, paginas()->currentIndex() > 0);
                break;
            }
            }
        }
        QCOMPARE(titulos().join(u'|'), esperados);
        QCOMPARE(paginas()->currentIndex(), encima);
        // F9 is off only on "Última SQL ejecutada"; Ctrl+W on the first sheet and on it.
        const bool ultima = encima == paginas()->count() - 1;
        QCOMPARE(accion("actEjecutarSQL")->isEnabled(), !ultima);
        QCOMPARE(accion("actCerrarPestana")->isEnabled(), encima > 0 && !ultima);
    }

    // Each sheet has its own text and result; switching brings back the grid as it was.
    void cadaHojaConSuResultado()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        QCOMPARE(ejecutarEnHoja(QStringLiteral("SELECT seq, 'uno' FROM seq_1_to_500")), QStringList());
        formMenuPrincipal->grid()->setCurrentIndex(formMenuPrincipal->grid()->model()->index(300, 1));
        formMenuPrincipal->grid()->scrollTo(formMenuPrincipal->grid()->currentIndex());
        const int desplazado = formMenuPrincipal->grid()->verticalScrollBar()->value();
        QVERIFY(desplazado > 0);
        HojaSQL *primera = hojas()->actual();
        hojas()->nueva();
        QVERIFY(hojas()->actual() != primera);
        QCOMPARE(hojas()->actual()->editor()->text(), QString());
        QCOMPARE(ejecutarEnHoja(QStringLiteral("SELECT 'dos' AS d")), QStringList());
        QCOMPARE(celda(), QStringLiteral("dos"));
        // The history names the sheet of each statement.
        const QVector<HistoryEntry> entradas = buscarEn(md->historial->almacen(), QString());
        QVERIFY(entradas.size() >= 2);
        QCOMPARE(entradas[0].text, QStringLiteral("SELECT 'dos' AS d"));
        QCOMPARE(entradas[0].sheet, QStringLiteral("SQL 2"));
        QCOMPARE(entradas[1].sheet, QStringLiteral("SQL"));
        // "Última SQL ejecutada" shows the last statement of any sheet, and the grid stays.
        QCOMPARE(formMenuPrincipal->txtSQLUltima()->text(), QStringLiteral("SELECT 'dos' AS d"));
        paginas()->setCurrentIndex(paginas()->count() - 1);
        QCOMPARE(celda(), QStringLiteral("dos"));
        paginas()->setCurrentIndex(0);
        QCOMPARE(celda(300, 0), QStringLiteral("301"));
        QCOMPARE(formMenuPrincipal->grid()->currentIndex().row(), 300);
        QCOMPARE(formMenuPrincipal->grid()->verticalScrollBar()->value(), desplazado);
        QCOMPARE(primera->editor()->text(), QStringLiteral("SELECT seq, 'uno' FROM seq_1_to_500"));
    }

    // A sheet whose statement sleeps does not hold up another one: it answers, counts and
    // cancels on its own; Esc in the sleeping one stops only that one.
    void dosHojasALaVez_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL);
        QTest::newRow("odbc mariadb") << int(Tipo::ODBCMariaDB);
    }
    void dosHojasALaVez()
    {
        QFETCH(int, tipo);
        Programa p;
        QCOMPARE(conectar(Tipo(tipo)), QString());
        HojaSQL *a = hojas()->actual();
        lanzar(QStringLiteral("SELECT SLEEP(60)"));
        QTRY_VERIFY(a->ejecutando());
        QCOMPARE(titulos().constFirst(), QStringLiteral("● SQL"));
        hojas()->nueva();
        HojaSQL *b = hojas()->actual();
        QVERIFY(accion("actEjecutarSQL")->isEnabled());
        QCOMPARE(ejecutarEnHoja(QStringLiteral("SELECT 1 AS uno")), QStringList());
        QCOMPARE(celda(), QStringLiteral("1"));
        QVERIFY(a->ejecutando());
        QVERIFY(!b->ejecutando());
        // Esc in B finds nothing of B's to stop; A sleeps on.
        accion("actCancelar")->trigger();
        QTest::qWait(300);
        QVERIFY(a->ejecutando());
        // Completion and the pick lists read on the control session meanwhile.
        QVERIFY(accion("actSQLMySQLDescripcionTabla")->isEnabled());
        paginas()->setCurrentIndex(0);
        QVERIFY(!accion("actEjecutarSQL")->isEnabled());
        accion("actCancelar")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!a->ejecutando(), 10000);
        QCOMPARE(titulos().constFirst(), QStringLiteral("SQL"));
        QVERIFY2(a->panel.contains(QLatin1String("cancelad")), qPrintable(a->panel));
        QCOMPARE(ejecutarEnHoja(QStringLiteral("SELECT 2 AS dos")), QStringList());
        QCOMPARE(celda(), QStringLiteral("2"));
    }

    // Closing a sheet whose statement runs asks once; yes stops the statement and the
    // server session goes with the sheet; no leaves both.
    void cerrarUnaHojaQueEjecuta()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        auto directa = sesionDirecta();
        const auto hilos = [] { return QDir(QStringLiteral("/proc/self/task")).count(); };
        const uint hilosAntes = hilos();
        hojas()->nueva();
        HojaSQL *hoja = hojas()->actual();
        const qint64 id = idDeSesion();
        QVERIFY(id > 0);
        lanzar(QStringLiteral("SELECT SLEEP(60)"));
        QTRY_VERIFY(hoja->ejecutando());
        QStringList preguntas;
        Ayudas::alAbrirseModal([&preguntas](QWidget *m) {
            auto *caja = qobject_cast<QMessageBox *>(m);
            preguntas << caja->text();
            caja->button(QMessageBox::No)->click();
        });
        accion("actCerrarPestana")->trigger();
        QCOMPARE(preguntas.size(), 1);
        QCOMPARE(titulos().size(), 3);
        QVERIFY(hoja->ejecutando());
        Ayudas::alAbrirseModal([&preguntas](QWidget *m) {
            auto *caja = qobject_cast<QMessageBox *>(m);
            preguntas << caja->text();
            caja->button(QMessageBox::Yes)->click();
        });
        accion("actCerrarPestana")->trigger();
        QCOMPARE(preguntas.size(), 2);
        QCOMPARE(preguntas.constLast(),
                 QStringLiteral("La pestaña «SQL 2» está ejecutando una sentencia.\n¿Cancelarla y cerrar la pestaña?"));
        QCOMPARE(titulos(), (QStringList{QStringLiteral("SQL"), QStringLiteral("Última SQL ejecutada")}));
        QTRY_VERIFY_WITH_TIMEOUT(!sesionViva(*directa, id), 5000);
        // Its worker and guardian end with its session.
        QTRY_COMPARE_WITH_TIMEOUT(hilos(), hilosAntes, 5000);
        QCOMPARE(ejecutarEnHoja(QStringLiteral("SELECT 3 AS tres")), QStringList());
        QCOMPARE(celda(), QStringLiteral("3"));
    }

    // A sheet's session killed from outside: that sheet's next statement runs on a new
    // session; the other sheet keeps its own.
    void sesionMatadaSeReconectaSola()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        auto directa = sesionDirecta();
        const qint64 id1 = idDeSesion();
        hojas()->nueva();
        const qint64 id2 = idDeSesion();
        QVERIFY(id1 > 0 && id2 > 0 && id1 != id2);
        sql(*directa, QStringLiteral("KILL %1").arg(id2));
        const qint64 otra = idDeSesion();
        QVERIFY(otra > 0);
        QVERIFY(otra != id2);
        paginas()->setCurrentIndex(0);
        QCOMPARE(idDeSesion(), id1);
    }

    // F6 while every sheet runs: the window is free at once, every session is gone from
    // the server soon after, the sheets and their texts stay, and F5's connection serves
    // every sheet again.
    void desconectarConTodasOcupadas()
    {
        Programa p;
        QCOMPARE(conectar(Tipo::MySQL), QString());
        auto directa = sesionDirecta();
        QList<qint64> ids;
        QList<HojaSQL *> lista;
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                hojas()->nueva();
            ids << idDeSesion();
            lista << hojas()->actual();
            lanzar(QStringLiteral("SELECT SLEEP(60) -- %1").arg(i));
            QTRY_VERIFY(lista.constLast()->ejecutando());
        }
        QVERIFY(accion("actDesconectar")->isEnabled());
        accion("actDesconectar")->trigger();
        for (HojaSQL *hoja : lista)
            QVERIFY(!hoja->ejecutando());
        for (qint64 id : ids)
            QTRY_VERIFY2_WITH_TIMEOUT(!sesionViva(*directa, id), qPrintable(QStringLiteral("sesión %1 de %2").arg(id).arg(ids.indexOf(id))), 5000);
        QCOMPARE(titulos().size(), 4);
        QCOMPARE(lista.constLast()->editor()->text(), QStringLiteral("SELECT SLEEP(60) -- 2"));
        QCOMPARE(conectar(Tipo::MySQL), QString());
        for (int i = 0; i < 3; ++i) {
            paginas()->setCurrentIndex(i);
            QCOMPARE(ejecutarEnHoja(QStringLiteral("SELECT %1 AS n").arg(i)), QStringList());
            QCOMPARE(celda(), QString::number(i));
        }
    }

    // A user allowed three sessions, with five sheets: the first sheet, the control
    // session and one more sheet have their own; the other three say why they wait and
    // run in turn on the control session.
    void limiteDeSesiones()
    {
        Programa p;
        conexionActual = {};
        conexionActual.nativoMySQL = true;
        conexionActual.tipoBD = QStringLiteral("MySQL");
        QCOMPARE(esperarConexion([] {
                     md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                             Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), QStringLiteral("tarvenix_lim"),
                                             Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                                             Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt());
                 }),
                 QString());
        // The control session opens with the catalogue's first reading.
        Catalogo *catalogo = md->catalogoActual();
        catalogo->pedirEsquemas();
        QTRY_VERIFY_WITH_TIMEOUT(catalogo->pedirEsquemas() == Catalogo::Estado::Listo, 15000);
        QList<HojaSQL *> lista{hojas()->actual()};
        for (int i = 1; i < 5; ++i) {
            hojas()->nueva();
            lista << hojas()->actual();
        }
        QList<QStringList> paneles(5);
        for (int i = 0; i < 5; ++i)
            connect(lista[i]->ejecucion(), &Ejecucion::panel, this, [&paneles, i](const QString &t) { paneles[i] << t; });
        Recolector cajas;
        for (int i = 1; i < 5; ++i) {
            paginas()->setCurrentIndex(i);
            lanzar(QStringLiteral("SELECT SLEEP(0.5), %1 AS n").arg(i));
        }
        for (HojaSQL *hoja : lista)
            QTRY_VERIFY_WITH_TIMEOUT(!hoja->ejecutando(), 20000);
        QCOMPARE(cajas.textos, QStringList());
        for (int i = 1; i < 5; ++i) {
            paginas()->setCurrentIndex(i);
            QCOMPARE(celda(0, 1), QString::number(i));
        }
        // The sheets log in at once: one of them got the last session, the other three
        // waited, each saying the server's reason.
        int esperaron = 0;
        for (int i = 1; i < 5; ++i) {
            const QStringList espera = paneles[i].filter(QStringLiteral("Esperando sesión: "));
            QVERIFY(espera.size() <= 1);
            esperaron += int(espera.size());
            if (!espera.isEmpty())
                QVERIFY2(espera.constFirst().contains(QLatin1String("max_user_connections")), qPrintable(espera.constFirst()));
        }
        QCOMPARE(esperaron, 3);
    }
};

QTEST_MAIN(PruebaHojas)
#include "tst_hojas.moc"
