// The server's sessions window against MariaDB: the list, its filter, the two actions
// confirmed with their exact statement, a stale row that sends nothing, and the list
// while every sheet of the program is busy.
#include "comun/Entorno.h"
#include "comun/Proxy.h"
#include "comun/Sesiones.h"

#include "app/UnidadSesiones.h"
#include "connection/ModeloSesiones.h"
#include "connection/SesionesServidor.h"
#include "platform/editor/SqlEditor.h"
#include "query/Ejecucion.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

#include <thread>

namespace {

// Makes a session without a server. Host and database are fixed, and filtro_data() searches for
// parts of both; inactiva follows from the command, so "Sleep" is what makes a session a sleeping
// one.
SesionServidor sesion(qint64 id, const QString &usuario, const QString &comando, const QString &sentencia,
                      qint64 tiempoMs = 0)
{
    SesionServidor s;
    s.id = id;
    s.usuario = usuario;
    s.host = QStringLiteral("127.0.0.1:4000");
    s.bd = QStringLiteral("ventas");
    s.comando = comando;
    s.sentencia = sentencia;
    s.tiempoMs = tiempoMs;
    s.inactiva = comando == QLatin1String("Sleep");
    return s;
}

// A statement that blocks a direct session of the test's own, on a thread of its own.
struct Bloqueada
{
    // Members are initialised in the order they are declared, and id is asked through sesion, so
    // sesion has to stay first.
    std::unique_ptr<MySqlSession> sesion = sesionDirecta();
    qint64 id = consultarDirecto(*sesion, QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
    // Atomic because the test's thread polls it while hilo sets it.
    std::atomic<bool> terminada{false};
    // Written by hilo before it sets terminada, so it may be read once terminada is true or the
    // thread is joined.
    QString error;
    std::thread hilo;

    // While the statement runs, sesion belongs to the thread and the test must not use it. A
    // DbError is caught because cancelling or killing ends the statement with one, and an
    // exception leaving a thread function would end the whole program. A second call needs the
    // first thread joined before it.
    void lanzar(const QString &texto)
    {
        hilo = std::thread([this, texto] {
            try {
                sql(*sesion, texto);
            } catch (const DbError &e) {
                error = e.message();
            }
            terminada = true;
        });
    }
    // Destroying a joinable std::thread ends the program, and a failed check can leave the test
    // with the statement still running. The session is therefore killed from another one, and
    // join() need not wait out a long SLEEP. An error from KILL is ignored because the session may
    // already be gone.
    ~Bloqueada()
    {
        if (hilo.joinable()) {
            auto otra = sesionDirecta();
            try {
                sql(*otra, QStringLiteral("KILL %1").arg(id));
            } catch (const DbError &) {
            }
            hilo.join();
        }
    }
};

// Opens the window through the menu's action, as a user would, and finds it by object name among
// the main window's children. The result is null when there is none.
TformSesiones *abrirVentana(TformMenuPrincipal *ventana)
{
    ventana->accion(QStringLiteral("actSesiones"))->trigger();
    return ventana->findChild<TformSesiones *>(QStringLiteral("formSesiones"));
}

// The proxy row of a session in the window's list, or -1.
int filaDe(TformSesiones *v, qint64 id)
{
    auto *tabla = v->findChild<QTableView *>(QStringLiteral("tabla"));
    QAbstractItemModel *m = tabla->model();
    for (int f = 0; f < m->rowCount(); ++f) {
        // The sort role of column 0 carries the session's id. The row is good just until the next
        // refresh, so callers look it up again each time instead of keeping it.
        if (m->index(f, 0).data(ModeloSesiones::RolOrden).toLongLong() == id)
            return f;
    }
    return -1;
}

// Finds the column by its heading, so the tests do not depend on column order, and reads the sort
// role, which holds the full value and not the shortened text of the list. An unknown heading
// comes back as a text naming it, so a failed comparison shows what was missing.
QString celdaDe(TformSesiones *v, int fila, const QString &columna)
{
    QAbstractItemModel *m = v->findChild<QTableView *>(QStringLiteral("tabla"))->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal).toString() == columna)
            return m->index(fila, c).data(ModeloSesiones::RolOrden).toString();
    }
    return QStringLiteral("(sin columna %1)").arg(columna);
}

void elegir(TformSesiones *v, int fila)
{
    auto *tabla = v->findChild<QTableView *>(QStringLiteral("tabla"));
    tabla->selectRow(fila);
}

// Presses a button of the window and answers the confirmation with "Yes" (or "No"):
// the question's text.
QString pulsarYConfirmar(TformSesiones *v, const char *boton, bool si = true)
{
    QString pregunta;
    // Set up before the click, because a modal box opened by the click keeps click() from
    // returning until it is answered. If no message box appears, the question stays empty and the
    // callers' checks on its text fail.
    Ayudas::alAbrirseModal([&pregunta, si](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        pregunta = box->text();
        box->button(si ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    v->findChild<QPushButton *>(QString::fromLatin1(boton))->click();
    return pregunta;
}

QString textoDe(TformSesiones *v, const char *etiqueta)
{
    return v->findChild<QLabel *>(QString::fromLatin1(etiqueta))->text();
}

// Asks the server itself over a fresh session, so the answer does not depend on what the window
// has read so far.
bool sesionViva(qint64 id)
{
    auto directa = sesionDirecta();
    return consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                          .arg(id))
           != QLatin1String("0");
}

} // namespace

class PruebaSesiones : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }

    // Hidden while sleeping unless asked for; the text in user, host, database or
    // statement, any case.
    void filtro_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("inactivas");
        QTest::addColumn<bool>("pasa");
        QTest::newRow("activa, sin texto") << "Query" << "" << false << true;
        QTest::newRow("dormida, oculta") << "Sleep" << "" << false << false;
        QTest::newRow("dormida, pedida") << "Sleep" << "" << true << true;
        // The sleeping check comes before the text: "ana" is this session's user, and the row
        // still stays hidden.
        QTest::newRow("dormida aunque el texto coincida") << "Sleep" << "ana" << false << false;
        QTest::newRow("usuario, otra caja") << "Query" << "ANA" << false << true;
        QTest::newRow("host") << "Query" << "127.0.0" << false << true;
        QTest::newRow("base de datos") << "Query" << "vent" << false << true;
        QTest::newRow("sentencia") << "Query" << "from pedidos" << false << true;
        // The statement holds "ÁREAS", so this passes only if case is ignored for accented letters
        // too.
        QTest::newRow("acentos tal cual") << "Query" << "áreas" << false << true;
        QTest::newRow("solo espacios es vacío") << "Query" << "   " << false << true;
        QTest::newRow("el estado no cuenta") << "Query" << "sending" << false << false;
        QTest::newRow("nada coincide") << "Query" << "zzz" << false << false;
    }
    void filtro()
    {
        QFETCH(QString, comando);
        QFETCH(QString, texto);
        QFETCH(bool, inactivas);
        QFETCH(bool, pasa);
        // One session serves all the rows: each text searched for either is in one of its fields
        // or must not match. The state set below contains "Sending", which the filter has to leave
        // out.
        SesionServidor s = sesion(7, QStringLiteral("ana"), comando, QStringLiteral("SELECT * FROM pedidos, ÁREAS"));
        s.estado = QStringLiteral("Sending data");
        QCOMPARE(SesionesServidor::pasaFiltro(s, texto, inactivas), pasa);
    }

    // A new list keeps the rows that stay where they are, the selection on them, and
    // tells only what changed.
    void unaLecturaNuevaNoMueveLaLista()
    {
        ModeloSesiones modelo;
        FiltroSesiones filtro(&modelo);
        filtro.sort(0, Qt::AscendingOrder);
        modelo.actualizar({sesion(1, "a", "Query", "SELECT 1"), sesion(2, "b", "Query", "SELECT 2"),
                           sesion(3, "c", "Sleep", ""), sesion(4, "d", "Query", "SELECT 4")});
        // Four sessions were given, but session 3 sleeps and the filter hides it.
        QCOMPARE(filtro.rowCount(), 3);
        // A persistent index follows its row while others are inserted or removed, but a model
        // reset invalidates it. Its being valid after the second list shows that the rows were
        // updated in place.
        const QPersistentModelIndex elegida = filtro.index(1, 0); // session 2
        QCOMPARE(elegida.data(ModeloSesiones::RolOrden).toLongLong(), 2);
        // Created after the first list, so it counts just the changes of the second.
        QSignalSpy cambios(&modelo, &QAbstractItemModel::dataChanged);
        // 1 goes, 2 stays the same, 4 changes, 5 comes.
        modelo.actualizar({sesion(2, "b", "Query", "SELECT 2"), sesion(3, "c", "Sleep", ""),
                           sesion(4, "d", "Query", "SELECT 4", 5000), sesion(5, "e", "Query", "SELECT 5")});
        // Session 4 went from 0 to 5000 ms and is the only one that changed. Rows that come and go
        // are told by other signals than dataChanged.
        QCOMPARE(cambios.count(), 1);
        QCOMPARE(modelo.sesion(cambios.constFirst().constFirst().toModelIndex().row()).id, 4);
        QVERIFY(elegida.isValid());
        QCOMPARE(elegida.data(ModeloSesiones::RolOrden).toLongLong(), 2);
        QCOMPARE(filtro.rowCount(), 3);
        QStringList ids;
        for (int f = 0; f < filtro.rowCount(); ++f)
            ids << filtro.index(f, 0).data().toString();
        // The model now holds 2, 3, 4 and 5; 3 is still asleep and hidden, and 5 lands at the end
        // in order of id.
        QCOMPARE(ids, QStringList({"2", "4", "5"}));
        QCOMPARE(modelo.fila(QStringLiteral("1")), -1);
        QCOMPARE(modelo.sesion(modelo.fila(QStringLiteral("5"))).usuario, QStringLiteral("e"));
    }

    // What each action sends, exactly as the confirmation shows it.
    void sentencias_data()
    {
        QTest::addColumn<int>("dialecto");
        QTest::addColumn<int>("instancia");
        QTest::addColumn<bool>("cancelar");
        QTest::addColumn<QString>("esperada");
        // The dialect travels through the table as an int, and sentencias() casts it back.
        const int mysql = int(SesionesServidor::Dialecto::MySQL), oracle = int(SesionesServidor::Dialecto::Oracle);
        QTest::newRow("MySQL cancelar") << mysql << 0 << true << "KILL QUERY 42";
        QTest::newRow("MySQL terminar") << mysql << 0 << false << "KILL CONNECTION 42";
        // 42 is the id, 977 the serial that sentencias() sets for Oracle, and 2 the instance. The
        // two Oracle forms differ in blanks: CANCEL SQL has them after the commas, KILL SESSION
        // has none.
        QTest::newRow("Oracle cancelar") << oracle << 2 << true << "ALTER SYSTEM CANCEL SQL '42, 977, @2'";
        QTest::newRow("Oracle terminar") << oracle << 2 << false << "ALTER SYSTEM KILL SESSION '42,977,@2' IMMEDIATE";
        // Instance 0 means none, so the part with @ is left out.
        QTest::newRow("Oracle sin instancias") << oracle << 0 << false << "ALTER SYSTEM KILL SESSION '42,977' IMMEDIATE";
    }
    void sentencias()
    {
        QFETCH(int, dialecto);
        QFETCH(int, instancia);
        QFETCH(bool, cancelar);
        QFETCH(QString, esperada);
        SesionServidor s = sesion(42, "ana", "Query", "");
        if (dialecto == int(SesionesServidor::Dialecto::Oracle))
            s.serie = 977;
        s.instancia = instancia;
        QCOMPARE(SesionesServidor::sentencia(SesionesServidor::Dialecto(dialecto),
                                             cancelar ? SesionesServidor::Accion::CancelarSentencia
                                                      : SesionesServidor::Accion::TerminarSesion,
                                             s),
                 esperada);
    }

    // Another client's SELECT SLEEP(60) is listed with its statement; "Cancelar
    // sentencia" stops it and leaves its session, "Terminar sesión" ends the session.
    void cancelarYTerminarOtraSesion()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        Bloqueada otra;
        // The alias holds a line break, to check further down that the lower pane keeps it.
        otra.lanzar(QStringLiteral("SELECT SLEEP(60) AS \"hola\nmundo\""));
        TformSesiones *v = abrirVentana(p.ventana.get());
        QVERIFY(v);
        // lanzar() returns before the server has the statement, so the row may appear earlier than
        // its text; both are waited for. Testing the row first also keeps celdaDe() from being
        // asked for row -1.
        QTRY_VERIFY_WITH_TIMEOUT(filaDe(v, otra.id) >= 0
                                     && celdaDe(v, filaDe(v, otra.id), "Sentencia").contains("SLEEP(60)"),
                                 10000);
        QCOMPARE(celdaDe(v, filaDe(v, otra.id), "Orden"), QStringLiteral("Query"));
        elegir(v, filaDe(v, otra.id));
        // The lower pane shows the whole statement, newline and all.
        QVERIFY(v->findChild<SqlEditor *>(QStringLiteral("txtSentencia"))->text().contains("\"hola\nmundo\""));

        // Said no: nothing sent.
        QVERIFY(pulsarYConfirmar(v, "btnCancelarSentencia", false).contains(QStringLiteral("KILL QUERY %1").arg(otra.id)));
        // Nothing signals that no statement was sent, so a KILL sent by mistake gets a moment to
        // arrive before the check.
        QTest::qWait(300);
        QVERIFY(!otra.terminada);

        const QString pregunta = pulsarYConfirmar(v, "btnCancelarSentencia");
        QVERIFY2(pregunta.contains(QStringLiteral("Se enviará al servidor:\n\nKILL QUERY %1").arg(otra.id)),
                 qPrintable(pregunta));
        QTRY_VERIFY_WITH_TIMEOUT(otra.terminada, 10000);
        // From here the test's thread may use otra.sesion again, and the destructor, finding
        // nothing to join, sends no KILL of its own.
        otra.hilo.join();
        // The statement may end before the window hears back from its own job.
        QTRY_COMPARE_WITH_TIMEOUT(textoDe(v, "lblAccion"), QStringLiteral("Enviado: KILL QUERY %1").arg(otra.id), 5000);
        // Its session stays and takes the next statement.
        QCOMPARE(consultarDirecto(*otra.sesion, QStringLiteral("SELECT 5")), QStringLiteral("5"));

        // With its statement cancelled the session sleeps, and the list would hide it without this
        // box.
        v->findChild<QCheckBox *>(QStringLiteral("chkInactivas"))->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(filaDe(v, otra.id) >= 0
                                     && celdaDe(v, filaDe(v, otra.id), "Orden") == QLatin1String("Sleep"),
                                 10000);
        elegir(v, filaDe(v, otra.id));
        QVERIFY(pulsarYConfirmar(v, "btnTerminarSesion").contains(QStringLiteral("KILL CONNECTION %1").arg(otra.id)));
        // First the server must have dropped the session, then the list must have lost its row:
        // two separate steps, each with its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!sesionViva(otra.id), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(filaDe(v, otra.id), -1, 10000);
    }

    // A statement of a megabyte with a NUL in it (the server keeps its first 64 KB): one
    // line in the list, the first 32 K characters in the lower pane, which says so.
    void sentenciaEnormeConNul()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        Bloqueada otra;
        // The NUL is joined on as a QChar between two literals. With 1,048,576 letters after it,
        // the statement is far beyond the limits of both the list and the pane.
        const QString texto = QStringLiteral("SELECT SLEEP(30), 'a") + QChar(0) + QStringLiteral("b\n")
                              + QString(1 << 20, u'x') + QStringLiteral("'");
        otra.lanzar(texto);
        TformSesiones *v = abrirVentana(p.ventana.get());
        QTRY_VERIFY_WITH_TIMEOUT(filaDe(v, otra.id) >= 0
                                     && celdaDe(v, filaDe(v, otra.id), "Sentencia").size() >= 65535,
                                 10000);
        auto *tabla = v->findChild<QTableView *>(QStringLiteral("tabla"));
        // Read through the display role and not with celdaDe(), because the text is shortened for
        // display alone; the sort role keeps what the server returned, as the wait above checks.
        QString enLista;
        for (int c = 0; c < tabla->model()->columnCount(); ++c) {
            if (tabla->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Sentencia"))
                enLista = tabla->model()->index(filaDe(v, otra.id), c).data().toString();
        }
        // The text is longer than kCaracteresEnLista, so the cell holds that many characters plus
        // one more.
        QCOMPARE(enLista.size(), ModeloSesiones::kCaracteresEnLista + 1);
        QVERIFY(!enLista.contains(QChar(0)) && !enLista.contains(u'\n'));
        elegir(v, filaDe(v, otra.id));
        const QString panel = v->findChild<SqlEditor *>(QStringLiteral("txtSentencia"))->text();
        QCOMPARE(panel.size(), TformSesiones::kCaracteresSentencia);
        // The pane shows the NUL as the visible sign U+2400 and, unlike the list, keeps the line
        // break. One character replaces one, so the length stays exactly at the limit.
        QVERIFY(panel.startsWith(QStringLiteral("SELECT SLEEP(30), 'a") + QChar(0x2400) + QStringLiteral("b\n")));
        QVERIFY2(textoDe(v, "lblSentencia").contains(QStringLiteral("se muestran los primeros 32.768 caracteres de")),
                 qPrintable(textoDe(v, "lblSentencia")));
    }

    // Without PROCESS the server lists only the user's own sessions, and the window
    // says so.
    void sinPrivilegioProcessSoloLasPropias()
    {
        Programa p;
        conexionActual = {};
        conexionActual.nativoMySQL = true;
        // Has to stay open to the end of the test: it is a session the list could wrongly show,
        // and without it the check on users could pass for lack of others.
        auto testigo = sesionDirecta(); // a session of another user
        const QString error = esperarConexion([] {
            md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                    Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), QStringLiteral("tarvenix_lim"),
                                    Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                                    Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt());
        });
        QCOMPARE(error, QString());
        TformSesiones *v = abrirVentana(p.ventana.get());
        v->findChild<QCheckBox *>(QStringLiteral("chkInactivas"))->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(textoDe(v, "lblEstado").contains(QStringLiteral("Sin el privilegio PROCESS")), 10000);
        QAbstractItemModel *m = v->findChild<QTableView *>(QStringLiteral("tabla"))->model();
        // The loop below would pass on an empty list, so at least one row is required first.
        QTRY_VERIFY_WITH_TIMEOUT(m->rowCount() >= 1, 10000);
        for (int f = 0; f < m->rowCount(); ++f)
            QCOMPARE(celdaDe(v, f, "Usuario"), QStringLiteral("tarvenix_lim"));
    }

    // A row that no longer matches the server (its session ended, or its id now names a
    // session of another client) sends nothing.
    void filaCaducadaNoEnviaNada()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        // Used directly, without the window, whose refreshes would drop the stale row before it
        // could be sent.
        SesionesServidor lector(md->actual());
        auto ida = sesionDirecta();
        auto otra = sesionDirecta();
        const qint64 idIda = consultarDirecto(*ida, QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
        const qint64 idOtra = consultarDirecto(*otra, QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
        const SesionesServidor::Lectura lectura = leerUnaVez(lector);
        QCOMPARE(lectura.error, QString());
        SesionServidor deIda, deOtra;
        for (const SesionServidor &s : lectura.sesiones) {
            if (s.id == idIda)
                deIda = s;
            if (s.id == idOtra)
                deOtra = s;
        }
        // Both started out default-constructed, so this proves that the reading really contained
        // the two sessions.
        QCOMPARE(deIda.id, idIda);
        QCOMPARE(deOtra.id, idOtra);

        ida->close();
        // The server may take a moment to notice the close; until then the row would still match a
        // live session.
        QTRY_VERIFY_WITH_TIMEOUT(!sesionViva(idIda), 5000);
        QCOMPARE(enviarYEsperar(lector, SesionesServidor::Accion::TerminarSesion, deIda),
                 QStringLiteral("La sesión %1 ya terminó: no se envió nada.").arg(idIda));

        // The id of a live session with another client's address: the row is not it.
        SesionServidor suplantada = deOtra;
        // The id is live, but the address is that of the closed session. This shows that the id
        // alone is not enough: the host must match as well before anything is sent.
        suplantada.host = deIda.host;
        const QString respuesta = enviarYEsperar(lector, SesionesServidor::Accion::TerminarSesion, suplantada);
        QVERIFY2(respuesta.contains(QStringLiteral("ya no es la que se confirmó")), qPrintable(respuesta));
        QVERIFY(sesionViva(idOtra));
        // Besides being listed, the session still answers, so neither its statement nor its
        // connection was touched.
        QCOMPARE(consultarDirecto(*otra, QStringLiteral("SELECT 6")), QStringLiteral("6"));
    }

    // Every sheet runs a statement: the list still refreshes on the control session,
    // marks the program's own sessions, and cancelling a sheet's session is its Esc.
    void conTodasLasHojasOcupadas()
    {
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowActive(p.ventana.get()));
        QCOMPARE(conectarMySqlDePruebas(), QString());
        HojasSQL *hojas = p.ventana->hojas();
        HojaSQL *primera = hojas->actual();
        HojaSQL *segunda = hojas->nueva();
        for (HojaSQL *h : {primera, segunda}) {
            // The action takes no sheet as argument, so each sheet is made the current one before
            // it is triggered.
            p.ventana->findChild<QTabWidget *>(QStringLiteral("tab"))->setCurrentWidget(h->editor()->parentWidget());
            // The alias names the sheet, so its statement can be told from the other one in the
            // list.
            h->editor()->setText(QStringLiteral("SELECT SLEEP(30) AS %1").arg(h == primera ? "primera" : "segunda"));
            p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(h->ejecutando(), 5000);
        }
        TformSesiones *v = abrirVentana(p.ventana.get());
        const int antes = v->lecturas();
        // Two readings beyond the starting count show that the list keeps refreshing, not merely
        // that a reading already under way came to its end.
        QTRY_VERIFY_WITH_TIMEOUT(v->lecturas() >= antes + 2, 10000);
        // Both statements must still be running, or the readings above would not have been made
        // with every sheet busy.
        QVERIFY(primera->ejecutando() && segunda->ejecutando());

        // Finds a row by the name the window gives to the program's own sessions. It returns -1
        // while there is none, and is called anew each time because refreshes move rows.
        const auto filaDeHoja = [v](const QString &nombre) {
            QAbstractItemModel *m = v->findChild<QTableView *>(QStringLiteral("tabla"))->model();
            for (int f = 0; f < m->rowCount(); ++f) {
                if (celdaDe(v, f, "Del programa") == nombre)
                    return f;
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(filaDeHoja("SQL") >= 0 && filaDeHoja("SQL 2") >= 0, 10000);
        QVERIFY(celdaDe(v, filaDeHoja("SQL 2"), "Sentencia").contains("segunda"));
        v->findChild<QCheckBox *>(QStringLiteral("chkInactivas"))->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(filaDeHoja("control") >= 0, 10000);

        elegir(v, filaDeHoja("SQL 2"));
        const QString pregunta = pulsarYConfirmar(v, "btnCancelarSentencia");
        QVERIFY2(pregunta.contains(QStringLiteral("«SQL 2»")), qPrintable(pregunta + celdaDe(v, filaDeHoja("SQL 2"), "Id")));
        QTRY_VERIFY_WITH_TIMEOUT(!segunda->ejecutando(), 5000);
        // Cancelling from the window must reach just the chosen sheet.
        QVERIFY(primera->ejecutando());
        // Stopped by hand, so that the program does not close with a statement of 30 seconds still
        // running.
        primera->ejecucion()->cancelar();
        QTRY_VERIFY_WITH_TIMEOUT(!primera->ejecutando(), 5000);
    }

    // Through ODBC: a server of the MySQL family is listed as MySQL, with the program's
    // own session marked; another driver gets a sentence, not an error box.
    void porOdbc_data()
    {
        QTest::addColumn<QString>("origen");
        QTest::addColumn<bool>("lista");
        QTest::newRow("MariaDB") << "TARVENIX_ODBC_MARIADB" << true;
        QTest::newRow("SQLite") << "TARVENIX_ODBC_SQLITE" << false;
    }
    void porOdbc()
    {
        QFETCH(QString, origen);
        QFETCH(bool, lista);
        Programa p;
        QCOMPARE(conectarOdbcDePruebas(origen.toLatin1().constData()), QString());
        // Created before the window opens, so that a box shown while opening counts too; the test
        // ends by requiring that there were none.
        Recolector cajas;
        TformSesiones *v = abrirVentana(p.ventana.get());
        v->findChild<QCheckBox *>(QStringLiteral("chkInactivas"))->setChecked(true);
        if (!lista) {
            QTRY_COMPARE_WITH_TIMEOUT(textoDe(v, "lblEstado"),
                                      QStringLiteral("La lista de sesiones no está disponible para este controlador."),
                                      5000);
            QVERIFY(!v->findChild<QPushButton *>(QStringLiteral("btnTerminarSesion"))->isEnabled());
        } else {
            // The id the server gave to the program's own connection, which is how its row is
            // found in the list.
            const qint64 id = md->actual()->conexion()->serverId().toLongLong();
            QVERIFY(id > 0);
            QTRY_VERIFY_WITH_TIMEOUT(filaDe(v, id) >= 0, 10000);
            QCOMPARE(celdaDe(v, filaDe(v, id), "Del programa"), QStringLiteral("SQL"));
        }
        QCOMPARE(cajas.textos, QStringList());
    }

    // The server gone: the window says so, and lists again once it is back.
    void sinServidorLoDiceYVuelve()
    {
        // Declared before the program and so destroyed after it, also when a check fails midway.
        ProxyAbierto alFinal;
        Programa p;
        conexionActual = {};
        conexionActual.nativoMySQL = true;
        // Connects to the proxy's port instead of the server's own, so that the test can break the
        // link while the server keeps running.
        QCOMPARE(esperarConexion([] {
                     md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                             Ayudas::servicio("TARVENIX_MYSQL_DATABASE"),
                                             Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                             Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                                             Ayudas::servicio("TARVENIX_PROXY_PUERTO").toInt());
                 }),
                 QString());
        TformSesiones *v = abrirVentana(p.ventana.get());
        QTRY_VERIFY_WITH_TIMEOUT(textoDe(v, "lblEstado").contains(QStringLiteral("sesiones en el servidor")), 10000);
        // New links hang and the ones there break: the reading cannot reconnect.
        proxy("congelar");
        // The order matters: with new links already frozen, the window cannot reconnect in the
        // moment after the cut.
        proxy("cortar");
        QTRY_VERIFY_WITH_TIMEOUT(textoDe(v, "lblEstado").startsWith(QStringLiteral("Sin conexión con el servidor")),
                                 30000);
        // The old rows are cleared, so no action can be taken on sessions that can no longer be
        // read.
        QCOMPARE(v->findChild<QTableView *>(QStringLiteral("tabla"))->model()->rowCount(), 0);
        proxy("pasar");
        // The same window recovers by itself; nothing here reopens it or connects again.
        QTRY_VERIFY_WITH_TIMEOUT(textoDe(v, "lblEstado").contains(QStringLiteral("sesiones en el servidor")), 30000);
        // Closing the connections on purpose gives a different message from losing the server.
        md->cerrarConexiones();
        QTRY_COMPARE_WITH_TIMEOUT(textoDe(v, "lblEstado"), QStringLiteral("No conectado."), 5000);
    }
};

// Creates the application object that initTestCase() prepares and that the windows and timed waits
// of these tests need.
QTEST_MAIN(PruebaSesiones)
#include "tst_sesiones.moc"
