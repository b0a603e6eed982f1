// The thirteen templates and the data request dialog, as a user answers them.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/editor/SqlEditor.h"
#include "connection/NombresSQL.h"
#include "platform/grid/ResultGrid.h"
#include "templates/Plantillas.h"
#include "templates/UnidadPeticionDatos.h"
#include "ui_UnidadPeticionDatos.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// Both markers are compared by value with an answer, so neither can serve as text to type. kCerrar
// is known only to the data request branch of responder; an input box would receive it as plain
// text.
const QString kCancelar = QStringLiteral("<cancelar>");
const QString kCerrar = QStringLiteral("<cerrar>");

// What the boxes showed before they were answered, one entry per box in the order they opened.
// Input boxes fill all four lists; data request dialogs add only a title and the label of row 1,
// so the lists can differ in length.
struct Visto
{
    QStringList titulos;
    QStringList etiquetas;
    QStringList porDefecto;
    QList<bool> ocultos;
};

// Answers the input boxes and data request dialogs in order: a text is typed and
// accepted, kCancelar cancels, kCerrar uses the close box.
void responder(const QStringList &respuestas, Visto *visto)
{
    // The queue is shared because responder returns before a box opens and the callback goes on
    // taking answers from it. The object behind visto must live just as long.
    auto pendientes = std::make_shared<QStringList>(respuestas);
    Ayudas::mientrasHayaModales([pendientes, visto](QWidget *modal) {
        // With no answers given, or none left, the box is not touched; the callback only reports
        // that it has finished.
        if (pendientes->isEmpty())
            return true;
        const QString respuesta = pendientes->takeFirst();
        if (auto *caja = qobject_cast<QInputDialog *>(modal)) {
            auto *entrada = caja->findChild<QLineEdit *>();
            visto->titulos << caja->windowTitle();
            visto->etiquetas << caja->labelText();
            visto->porDefecto << entrada->text();
            visto->ocultos << (entrada->echoMode() == QLineEdit::Password);
            // The starting text must come up fully selected, so that typing replaces it. When it
            // does not, an extra title is recorded, and a comparison of titulos then fails. An
            // empty starting text passes, as both strings are empty.
            if (entrada->selectedText() != entrada->text())
                visto->titulos << QStringLiteral("<sin seleccionar>");
            if (respuesta == kCancelar) {
                caja->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            } else {
                // setText obeys the line edit's maximum length, as typing does, which is what lets
                // the row with 300 letters check the limit of 255.
                entrada->setText(respuesta);
                caja->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            }
        } else if (auto *datos = qobject_cast<TformPeticionDatos *>(modal)) {
            visto->titulos << datos->windowTitle();
            visto->etiquetas << datos->etiqueta(1)->text();
            if (respuesta == kCancelar) {
                // Escape and the close box are kept as separate ways out because their results
                // differ: cancelling empties the stored answers, closing leaves those of the
                // request before.
                QTest::keyClick(datos, Qt::Key_Escape);
            } else if (respuesta == kCerrar) {
                datos->close();
            } else {
                // One answer fills several rows: "CONSULTA|CREATE TABLE" puts CONSULTA in row 1
                // and CREATE TABLE in row 2. Rows count from 1 and the parts from 0, hence the i +
                // 1 below. Rows beyond the last part keep what they had.
                const QStringList partes = respuesta.split(u'|');
                for (int i = 0; i < partes.size(); ++i)
                    datos->caja(i + 1)->setEditText(partes[i]);
                QTest::mouseClick(datos->ui->Button1, Qt::LeftButton);
            }
        }
        return pendientes->isEmpty();
    });
}

// Runs one template from a known editor text and returns the whole text afterwards. It works on
// the global formMenuPrincipal, so a Programa must be alive in the calling test. The answers are
// set up before the action is triggered, because trigger() does not return until the boxes have
// been dealt with.
QString ejecutarPlantilla(const QString &accion, const QStringList &respuestas, const QString &antes, Visto *visto = nullptr)
{
    // Stands in when the caller does not want the record. It is declared at function level because
    // the callback writes to it while trigger() below is running.
    Visto propio;
    formMenuPrincipal->txtSQL()->setText(antes);
    responder(respuestas, visto ? visto : &propio);
    (void)esperarLibre(); // commands are off while a look-up ends
    formMenuPrincipal->accion(accion)->trigger();
    return formMenuPrincipal->txtSQL()->plainText();
}

// A pick list as its routine hands it over.
QStringList leerLista(void (*rutina)(QObject *, ListaLlegada))
{
    QStringList lista;
    bool hecha = false;
    QObject contexto;
    // The routine may report more than once: each call replaces the list whole, and only the call
    // with final set ends the wait.
    rutina(&contexto, [&](const QStringList &l, bool final) {
        lista = l;
        hecha = final;
    });
    // A timeout gives back a one-item list with a message, not an empty list, since callers
    // expecting an empty list would otherwise take a missing answer for a correct one.
    if (!QTest::qWaitFor([&] { return hecha; }, 15000))
        return {QStringLiteral("la lista no llegó")};
    return lista;
}

// Picks an item of the data request dialog's first list, as the user would, once the
// list has arrived from the server.
void elegirDeLaLista(const QString &nombre, QStringList *ofrecidos = nullptr)
{
    // Only arms the callback, so it has to be called before the action that opens the dialog. The
    // name is captured by value because the callback runs after this function has returned.
    Ayudas::alAbrirseModal([nombre, ofrecidos](QWidget *m) {
        auto *d = qobject_cast<TformPeticionDatos *>(m);
        // findText gives -1 until the name is in the list, so this waits for the server's answer
        // for up to 15 seconds.
        QVERIFY(QTest::qWaitFor([&] { return d->caja(1)->findText(nombre, Qt::MatchExactly) >= 0; }, 15000));
        if (ofrecidos) {
            for (int i = 0; i < d->caja(1)->count(); ++i)
                *ofrecidos << d->caja(1)->itemText(i);
        }
        // The item is selected, not written with setEditText, because the two lead to different
        // SQL: a name picked from the list is quoted when it needs it, while a typed one goes in
        // as typed.
        d->caja(1)->setCurrentIndex(d->caja(1)->findText(nombre, Qt::MatchExactly));
        QTest::mouseClick(d->ui->Button1, Qt::LeftButton);
    });
}

} // namespace

// The tests drive the real window through its actions and compare the text left in the editor.
// They share process-wide state: formMenuPrincipal, conexionActual, datosPedidos and the default
// locale. Whatever answers a modal box is armed before the call that opens it, since that call
// blocks until the box closes.
class PruebaPlantillas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }
    // Runs before each test function and each data row. The last answers outlive a request, and
    // the close box hands them back, so without this a row could pass on the answers of the row
    // before.
    void init() { datosPedidos = {}; }

    // Each row gives an action, the answers in the order the boxes ask, and the editor's text
    // before and after. The placing rule they check: an empty editor receives the statement alone;
    // otherwise two line ends go before it and one after it.
    void textoColocado_data()
    {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QStringList>("respuestas");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("despues");

        QTest::newRow("mostrar tablas en vacio") << "actSQLMySQLMostrarTablas" << QStringList() << "" << "SHOW TABLES";
        QTest::newRow("mostrar tablas otra vez") << "actSQLMySQLMostrarTablas" << QStringList() << "SHOW TABLES"
                                                 << "SHOW TABLES\n\nSHOW TABLES\n";
        // The line end left by the earlier template is kept and two more are added: "SHOW
        // TABLES\n" plus "\n\n" plus "SHOW TABLES\n" gives three line ends in a row.
        QTest::newRow("mostrar tablas tercera") << "actSQLMySQLMostrarTablas" << QStringList() << "SHOW TABLES\n\nSHOW TABLES\n"
                                                << "SHOW TABLES\n\nSHOW TABLES\n\n\nSHOW TABLES\n";
        QTest::newRow("estado bd") << "actSQLAdEstadoBD" << QStringList() << "SELECT 1"
                                   << "SELECT 1\n\nSELECT * \nFROM V$INSTANCE\n";
        QTest::newRow("ultimas sql") << "actSQLAdUltimasSQL" << QStringList() << "" << "SELECT * \nFROM V$SQLAREA";
        QTest::newRow("estadisticas") << "actSQLAdEstadisticasUsuario" << QStringList() << ""
            << "SELECT username, name, value \nFROM v$statname n, v$session s, v$sesstat t \n"
               "WHERE s.SID = t.SID AND n.STATISTIC# = t.STATISTIC# \nAND s.type='USER' AND s.USERNAME IS NOT NULL \n"
               "ORDER BY s.username, name";
        QTest::newRow("eliminar rol") << "actSQLRolEliminar" << QStringList{"CONSULTA"} << "" << "DROP ROLE CONSULTA";
        // Cancelling does not stop the template: the statement is still placed, with an empty name
        // and the blank before it.
        QTest::newRow("eliminar rol cancelado") << "actSQLRolEliminar" << QStringList{kCancelar} << "" << "DROP ROLE ";
        QTest::newRow("rol a usuario") << "actSQLRolAsignarRolUsuario" << QStringList{"CONSULTA", "ANA"} << ""
                                       << "GRANT CONSULTA TO ANA";
        // A cancelled box yields its starting text. The name starts empty, so the file offered is
        // C:\ORACLE\ORADATA\.ORA, and the size stays at 100.
        QTest::newRow("tablespace cancelado") << "actSQLCrearTableSpace" << QStringList{kCancelar, kCancelar, kCancelar} << ""
            << "CREATE TABLESPACE \"\" LOGGING \nDATAFILE 'C:\\ORACLE\\ORADATA\\.ORA' SIZE 100M \n"
               "EXTENT MANAGEMENT LOCAL SEGMENT SPACE MANAGEMENT  AUTO";
        // The file box starts from the name just typed, so VENTAS gives VENTAS.ORA although that
        // box is cancelled.
        QTest::newRow("tablespace ventas") << "actSQLCrearTableSpace" << QStringList{"VENTAS", kCancelar, "100"} << ""
            << "CREATE TABLESPACE \"VENTAS\" LOGGING \nDATAFILE 'C:\\ORACLE\\ORADATA\\VENTAS.ORA' SIZE 100M \n"
               "EXTENT MANAGEMENT LOCAL SEGMENT SPACE MANAGEMENT  AUTO";
        // A single quote in the file name is doubled, since it stands inside a quoted literal:
        // d'a.ora becomes d''a.ora. The size goes in as typed.
        QTest::newRow("tablespace con comilla") << "actSQLCrearTableSpace" << QStringList{"T", "C:\\d'a.ora", "5x"} << ""
            << "CREATE TABLESPACE \"T\" LOGGING \nDATAFILE 'C:\\d''a.ora' SIZE 5xM \n"
               "EXTENT MANAGEMENT LOCAL SEGMENT SPACE MANAGEMENT  AUTO";
        QTest::newRow("usuario") << "actSQLCreacionUsuario" << QStringList{"ANA", "s3cr\"eta", kCancelar} << ""
            << "CREATE USER \"ANA\"  PROFILE \"DEFAULT\" \nIDENTIFIED BY \"s3cr\"eta\" DEFAULT TABLESPACE \"USERS\" \n"
               "ACCOUNT UNLOCK \n\nGRANT \"CONNECT\" TO \"ANA\"\n\nGRANT UNLIMITED TABLESPACE TO \"ANA\"\n\n"
               "GRANT \"RESOURCE\" TO \"ANA\"";
        // The boxes ask for the table first and the owner second, while the statement writes the
        // owner first. The third box is cancelled and gives its starting text, USERS.
        QTest::newRow("tabla") << "actSQLCreacionTabla" << QStringList{"CLIENTES", "GESTION", kCancelar} << ""
            << "CREATE TABLE \"GESTION\".\"CLIENTES\" ( \n\"CAMPOPRIMARIO\" NUMBER(5) NOT NULL, \n"
               "\"CAMPO1\" VARCHAR2(10) NOT NULL, \n\"CAMPO2\" NUMBER(10) DEFAULT 0, \n\"CAMPO3\" DATE DEFAULT SYSDATE, \n"
               "\"CAMPO4\" LONG, \nCONSTRAINT \"PK_CAMPOPRIMARI0_ CLIENTES\" PRIMARY KEY(\"CAMPOPRIMARIO\"))\n"
               "TABLESPACE \"USERS\"";
        QTest::newRow("crear rol") << "actSQLRolCrear" << QStringList{"LECTORES"} << "" << "CREATE ROLE LECTORES";
        // Row 1 of the dialog is the role and row 2 the privilege; the GRANT names them the other
        // way round.
        QTest::newRow("privilegios") << "actSQLRolAsignarPriv" << QStringList{"CONSULTA|CREATE TABLE"} << ""
                                     << "GRANT CREATE TABLE TO CONSULTA";
        QTest::newRow("describir cancelado") << "actSQLMySQLDescripcionTabla" << QStringList{kCancelar} << "" << "DESC ";
        QTest::newRow("describir con blancos") << "actSQLMySQLDescripcionTabla" << QStringList{"mi tabla"} << "x\n"
                                               << "x\n\n\nDESC mi tabla\n";
        // 300 letters are offered and 255 arrive, so the limit of the input box shows in the
        // statement.
        QTest::newRow("nombre de 255") << "actSQLRolEliminar" << QStringList{QString(300, u'R')} << ""
                                       << "DROP ROLE " + QString(255, u'R');
    }
    void textoColocado()
    {
        QFETCH(QString, accion);
        QFETCH(QStringList, respuestas);
        QFETCH(QString, antes);
        QFETCH(QString, despues);
        Programa p;
        QCOMPARE(ejecutarPlantilla(accion, respuestas, antes), despues);
    }

    void cajasDeEntrada()
    {
        Programa p;
        Visto visto;
        ejecutarPlantilla(QStringLiteral("actSQLCreacionUsuario"), {"ANA", "x", kCancelar}, QString(), &visto);
        // Exactly three titles also proves that each starting text was selected, because responder
        // would have added a fourth entry otherwise.
        QCOMPARE(visto.titulos, (QStringList{"Nombre del usuario:", "Contraseña del usuario:", "TableSpace:"}));
        QCOMPARE(visto.etiquetas, (QStringList{"Nombre usuario", "Contraseña usuario", "TableSpace"}));
        QCOMPARE(visto.porDefecto, (QStringList{"", "", "USERS"}));
        QCOMPARE(visto.ocultos, (QList<bool>{false, true, false}));
        // responder appends to the lists, so they must be emptied before the record is used again.
        visto = {};
        ejecutarPlantilla(QStringLiteral("actSQLCrearTableSpace"), {"VENTAS", kCancelar, kCancelar}, QString(), &visto);
        QCOMPARE(visto.porDefecto, (QStringList{"", "C:\\ORACLE\\ORADATA\\VENTAS.ORA", "100"}));
    }

    // 255 characters is a limit for typing only: a longer starting text is not cut.
    void porDefectoLargoNoSeCorta()
    {
        Programa p;
        // 300 characters exceed the typing limit of 255. The callback presses OK without touching
        // the text, so any cut would come from setting the starting text.
        const QString largo(300, u'T');
        Ayudas::alAbrirseModal([](QWidget *m) {
            static_cast<QInputDialog *>(m)->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(pedirTexto(QStringLiteral("Título"), QStringLiteral("Etiqueta"), largo), largo);
    }

    // Enter on the focused Cancelar cancels; Enter in a box accepts.
    void introEnLaPeticionDeDatos()
    {
        Programa p;
        // A known old answer tells the three outcomes apart: "antes" would mean nothing was
        // stored, "escrito" that Enter accepted, and an empty string that it cancelled.
        datosPedidos.dato1 = QStringLiteral("antes");
        Ayudas::alAbrirseModal([](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            d->caja(1)->setEditText(QStringLiteral("escrito"));
            // The key is sent to the focused button itself; Enter must act on that button and not
            // on the one that accepts.
            d->ui->Button2->setFocus();
            QTest::keyClick(d->ui->Button2, Qt::Key_Return);
        });
        pedirDatos(QStringLiteral("Nombre"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
        QCOMPARE(datosPedidos.dato1, QString());
        Ayudas::alAbrirseModal([](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            d->caja(1)->setEditText(QStringLiteral("escrito"));
            d->caja(1)->setFocus();
            QTest::keyClick(d->caja(1), Qt::Key_Return);
        });
        pedirDatos(QStringLiteral("Nombre"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
        QCOMPARE(datosPedidos.dato1, QStringLiteral("escrito"));
    }

    // The close box keeps the answers of the request before.
    void cerrarPeticionConservaRespuestas()
    {
        Programa p;
        QCOMPARE(ejecutarPlantilla(QStringLiteral("actSQLRolCrear"), {"PRIMERO"}, QString()), QStringLiteral("CREATE ROLE PRIMERO"));
        // ejecutarPlantilla empties the editor first, so PRIMERO here comes from the stored
        // answers and not from text left by the line before.
        QCOMPARE(ejecutarPlantilla(QStringLiteral("actSQLRolCrear"), {kCerrar}, QString()), QStringLiteral("CREATE ROLE PRIMERO"));
        QCOMPARE(ejecutarPlantilla(QStringLiteral("actSQLRolCrear"), {kCancelar}, QString()), QStringLiteral("CREATE ROLE "));
    }

    // The template must reach the SQL editor while another tab is in front, and must not bring the
    // editor's tab forward.
    void seColocaConLaOtraPestana()
    {
        Programa p;
        auto *tab = p.ventana->findChild<QTabWidget *>(QStringLiteral("tab"));
        tab->setCurrentIndex(1);
        QCOMPARE(ejecutarPlantilla(QStringLiteral("actSQLMySQLMostrarTablas"), {}, QString()), QStringLiteral("SHOW TABLES"));
        QCOMPARE(tab->currentIndex(), 1);
    }

    void editorDeCienMilLineas()
    {
        Programa p;
        QStringList lineas;
        for (int i = 0; i < 100000; ++i)
            lineas << QStringLiteral("SELECT %1;").arg(i);
        // The joined text has no final line end, so the usual two line ends and the statement
        // follow "SELECT 99999;" directly. Comparing the whole text shows that none of the 100000
        // lines changed.
        const QString antes = lineas.join(u'\n');
        QCOMPARE(ejecutarPlantilla(QStringLiteral("actSQLMySQLMostrarTablas"), {}, antes), antes + QStringLiteral("\n\nSHOW TABLES\n"));
    }

    // The date is written day/month/four-digit year whatever the locale's short format.
    void fechaSiempreDdMmAaaa_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("es_ES") << "es_ES";
        QTest::newRow("en_US") << "en_US";
    }
    void fechaSiempreDdMmAaaa()
    {
        QFETCH(QString, locale);
        const QLocale anterior;
        // The default locale belongs to the whole process, so the earlier one is kept and put back
        // at the end.
        QLocale::setDefault(QLocale(locale));
        // Day 5 and month 3 differ and both need a leading zero, so a swapped order or lost
        // padding would show. Only the last line is compared: the template separates its lines
        // with "\r\n".
        QCOMPARE(Plantillas::insertarRegistro(QStringLiteral("CLIENTES"), QDate(2024, 3, 5)).split(QStringLiteral("\r\n")).last(),
                 QStringLiteral("VALUES (1 , 'INSERCIÓN', 2, TO_DATE('05/03/2024', 'dd/mm/yyyy'), 'PRUEBA MEMO')"));
        // Checks the premise: the locale's short format must differ from the expected text, or the
        // comparison above would prove nothing.
        QVERIFY(QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat) != QStringLiteral("05/03/2024"));
        Programa p;
        const QString texto = ejecutarPlantilla(QStringLiteral("actSQLInsertarRegistroTabla"), {"CLIENTES"}, QString());
        // The same template through its action, with today's date. The editor's plain text has
        // "\n" where the template function gives "\r\n".
        QCOMPARE(texto, QStringLiteral("INSERT INTO \"CLIENTES\" (\n\"CAMPOPRIMARIO\", \"CAMPO1\", \"CAMPO2\", \"CAMPO3\", \"CAMPO4\") \n"
                                       "VALUES (1 , 'INSERCIÓN', 2, TO_DATE('%1', 'dd/mm/yyyy'), 'PRUEBA MEMO')")
                            .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        QLocale::setDefault(anterior);
    }

    // A label longer than the room beside its box is never cut at the window's edge.
    void etiquetaLargaNoSeCorta()
    {
        Programa p;
        Ayudas::alAbrirseModal([](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            QLabel *l = d->etiqueta(1);
            // The label's right edge is fixed beside the box, so a long text grows to the left; a
            // negative x would mean its start lies outside the window.
            QVERIFY2(l->x() >= 0, qPrintable(QString::number(l->x())));
            QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(l->text()));
            // right() is the last pixel column inside the label: with the box at x = 200 the label
            // ends at column 195, leaving four free columns between them.
            QCOMPARE(l->geometry().right(), d->caja(1)->x() - 5);
            QVERIFY(d->caja(1)->geometry().right() < d->width());
            QTest::keyClick(d, Qt::Key_Escape);
        });
        pedirDatos(QStringLiteral("Nombre de la tabla de la base de datos"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    }

    // After a template the caret stands in the statement placed: F9 runs it at once.
    void elCursorQuedaEnLaPlantilla()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 1"));
        QVERIFY(esperarLibre()); // commands are off while a look-up ends
        p.ventana->accion(QStringLiteral("actSQLMySQLMostrarTablas"))->trigger();
        int linea = 0, columna = 0;
        p.ventana->txtSQL()->getCursorPosition(&linea, &columna);
        QCOMPARE(p.ventana->txtSQL()->text(linea).trimmed(), QStringLiteral("SHOW TABLES"));
        // Must exist before the statement runs, to collect the texts of message boxes; the empty
        // list checked below means none appeared.
        Recolector cajas;
        QVERIFY(esperarLibre()); // commands are off while a look-up ends
        p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
        QVERIFY(esperarLibre());
        QCOMPARE(cajas.textos, QStringList());
        // Only the statement under the caret ran; the SELECT 1 above it is not part of the last
        // SQL.
        QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QStringLiteral("SHOW TABLES"));
    }

    void peticionDeDatosFilas()
    {
        Programa p;
        QStringList etiquetas, estados;
        Ayudas::alAbrirseModal([&](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            for (int f = 1; f <= 6; ++f) {
                etiquetas << d->etiqueta(f)->text();
                // Packs two facts into one string: 1 or 0 for enabled, then the box's text.
                // "1USERS" is an enabled row showing USERS.
                estados << QString::number(d->caja(f)->isEnabled()) + d->caja(f)->currentText();
            }
            QCOMPARE(d->etiqueta(1)->geometry().right(), d->caja(1)->x() - 5);
            QTest::keyClick(d->caja(3), Qt::Key_Return);
        });
        // The first six arguments are the labels of rows 1 to 6, the next six what each box starts
        // with: a fixed text or the name of a list. A row with an empty label is disabled and its
        // content dropped, which is why row 1 shows no list and "ignorado" in row 5 never appears.
        pedirDatos(QString(), QStringLiteral("Privilegios"), QStringLiteral("Nombre de la tabla"), {}, {}, {},
                   QStringLiteral("OBTENERMYSQLTABLAS"), QStringLiteral("OBTENERORACLEROLES"), QStringLiteral("USERS"), {},
                   QStringLiteral("ignorado"), {});
        QCOMPARE(etiquetas, (QStringList{"Dato 1", "Privilegios", "Nombre de la tabla", "Dato 4", "Dato 5", "Dato 6"}));
        QCOMPARE(estados, (QStringList{"0", "1", "1USERS", "0", "0", "0"}));
        QCOMPARE(datosPedidos.dato3, QStringLiteral("USERS"));
        QCOMPARE(datosPedidos.dato1, QString());
    }

    // Names read from a server go into SQL as they are when plain, quoted otherwise.
    void nombresComoIdentificadores_data()
    {
        // The enum travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("familia");
        QTest::addColumn<QString>("comilla");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("escrito");
        using F = NombresSQL::Dialecto::Familia;
        QTest::newRow("mysql llano") << int(F::MySQL) << "`" << "clientes_2024" << "clientes_2024";
        QTest::newRow("mysql con $") << int(F::MySQL) << "`" << "a$b" << "a$b";
        QTest::newRow("mysql punto y coma") << int(F::MySQL) << "`" << "big2m;DROP TABLE victima"
                                            << "`big2m;DROP TABLE victima`";
        QTest::newRow("mysql comilla invertida") << int(F::MySQL) << "`" << "a`b" << "`a``b`";
        QTest::newRow("mysql espacio") << int(F::MySQL) << "`" << "con espacio" << "`con espacio`";
        QTest::newRow("mysql no ASCII") << int(F::MySQL) << "`" << "ñandú" << "`ñandú`";
        // MySQL does not accept an unquoted name made only of digits, so 2024 is quoted although
        // its characters are all plain.
        QTest::newRow("mysql empieza por cifra") << int(F::MySQL) << "`" << "2024" << "`2024`";
        QTest::newRow("mysql salto") << int(F::MySQL) << "`" << "a\nb" << "`a\nb`";
        QTest::newRow("oracle mayúsculas") << int(F::Oracle) << "\"" << "DBA_2#" << "DBA_2#";
        // Oracle folds unquoted names to upper case, so MiRol without quotes would mean MIROL.
        // DBA_2# above is already upper case and stays bare.
        QTest::newRow("oracle minúsculas") << int(F::Oracle) << "\"" << "MiRol" << "\"MiRol\"";
        QTest::newRow("oracle comillas") << int(F::Oracle) << "\"" << "A\";DROP" << "\"A\"\";DROP\"";
        // For other servers the quote comes from the dialect's comilla, here a backquote.
        QTest::newRow("odbc con su comilla") << int(F::Otra) << "`" << "x y" << "`x y`";
    }
    void nombresComoIdentificadores()
    {
        QFETCH(int, familia);
        QFETCH(QString, comilla);
        QFETCH(QString, nombre);
        QFETCH(QString, escrito);
        NombresSQL::Dialecto d;
        d.familia = NombresSQL::Dialecto::Familia(familia);
        d.comilla = comilla;
        QCOMPARE(NombresSQL::identificador(nombre, d), escrito);
    }

    void privilegiosYComillasDobles()
    {
        NombresSQL::Dialecto oracle;
        oracle.familia = NombresSQL::Dialecto::Familia::Oracle;
        QCOMPARE(NombresSQL::privilegio(QStringLiteral("CREATE SESSION"), oracle), QStringLiteral("CREATE SESSION"));
        QCOMPARE(NombresSQL::privilegio(QStringLiteral("SELECT ANY TABLE"), oracle), QStringLiteral("SELECT ANY TABLE"));
        // A privilege is several words, so blanks alone do not cause quoting; the semicolon does,
        // and then the whole text becomes one quoted name.
        QCOMPARE(NombresSQL::privilegio(QStringLiteral("X TO A; DROP"), oracle), QStringLiteral("\"X TO A; DROP\""));
        // Only doubles the quotes inside the text; it does not add the enclosing pair.
        QCOMPARE(NombresSQL::entreComillasDobles(QStringLiteral("T\"(X)")), QStringLiteral("T\"\"(X)"));
    }

    // "Descripción (campos) de una tabla" with hostile names picked from the list: the
    // statement describes that table and nothing else runs; a name typed goes as typed.
    void nombresHostilesEnDescribirTabla_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("mysql nativo") << "mysql";
        QTest::newRow("odbc") << "odbc";
    }
    void nombresHostilesEnDescribirTabla()
    {
        QFETCH(QString, tipo);
        Programa p;
        // The connection settings are global and may still hold those of an earlier test or row.
        conexionActual = {};
        if (tipo == QLatin1String("mysql")) {
            QCOMPARE(conectarMySqlDePruebas(), QString());
        } else {
            conexionActual.conexionODBC = true;
            conexionActual.tipoBD = QStringLiteral("MySQL");
            conexionActual.odbc = Ayudas::servicio("TARVENIX_ODBC_MARIADB");
            QCOMPARE(esperarConexion([] {
                         md->conectarODBC(conexionActual.odbc, Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                          Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
                     }),
                     QString());
        }
        const QStringList hostiles{QStringLiteral("big2m;DROP TABLE victima"), QStringLiteral("con`comilla"),
                                   QStringLiteral("con'ap\u00f3strofo"), QStringLiteral("con espacio"),
                                   QStringLiteral("\u00f1and\u00fa")};
        auto directa = sesionDirecta();
        // This table is the witness: if the text after the semicolon in the first name ever ran as
        // a statement, victima would be gone when it is counted at the end.
        sql(*directa, QStringLiteral("CREATE OR REPLACE TABLE victima (v INT)"));
        for (const QString &nombre : hostiles) {
            QString citado = nombre;
            citado.replace(u'`', QStringLiteral("``"));
            // Each table has a single column named after its position in the list, campo_0 to
            // campo_4, so a description reveals which table it belongs to. Backquotes in the name
            // are doubled for this direct session.
            sql(*directa, QStringLiteral("CREATE OR REPLACE TABLE `%1` (campo_%2 INT)").arg(citado).arg(hostiles.indexOf(nombre)));
        }
        for (const QString &nombre : hostiles) {
            QString citado = nombre;
            citado.replace(u'`', QStringLiteral("``"));
            // Armed before the action below, whose trigger() blocks while the dialog is open.
            elegirDeLaLista(nombre);
            p.ventana->txtSQL()->clear();
            QVERIFY(esperarLibre()); // commands are off while a look-up ends
            p.ventana->accion(QStringLiteral("actSQLMySQLDescripcionTabla"))->trigger();
            QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("DESC `%1`").arg(citado));
            Recolector cajas;
            QVERIFY(esperarLibre()); // commands are off while a look-up ends
            p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
            QVERIFY(esperarLibre());
            QCOMPARE(cajas.textos, QStringList());
            // The first cell of a DESC result is the first column's name, so campo_N proves that
            // the table picked was the one described.
            QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(),
                     QStringLiteral("campo_%1").arg(hostiles.indexOf(nombre)));
        }
        QCOMPARE(consultarDirecto(*directa, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                           "WHERE table_name = 'victima'")),
                 QStringLiteral("1"));
        // A plain name as the list gives it; one typed, as typed.
        sql(*directa, QStringLiteral("CREATE TABLE IF NOT EXISTS lista_a (a INT)"));
        elegirDeLaLista(QStringLiteral("lista_a"));
        p.ventana->txtSQL()->clear();
        QVERIFY(esperarLibre()); // commands are off while a look-up ends
        p.ventana->accion(QStringLiteral("actSQLMySQLDescripcionTabla"))->trigger();
        QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("DESC lista_a"));
        Ayudas::alAbrirseModal([](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            // Typed text is not quoted. Were it treated like a picked name, the dot would end up
            // inside one quoted identifier instead of separating database and table.
            d->caja(1)->setEditText(QStringLiteral("tarvenix_test.lista_a"));
            QTest::mouseClick(d->ui->Button1, Qt::LeftButton);
        });
        p.ventana->txtSQL()->clear();
        QVERIFY(esperarLibre()); // commands are off while a look-up ends
        p.ventana->accion(QStringLiteral("actSQLMySQLDescripcionTabla"))->trigger();
        QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("DESC tarvenix_test.lista_a"));
        for (const QString &nombre : hostiles) {
            QString citado = nombre;
            citado.replace(u'`', QStringLiteral("``"));
            sql(*directa, QStringLiteral("DROP TABLE `%1`").arg(citado));
        }
    }

    void listasDesdeElServidor_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("mysql nativo") << "mysql";
        QTest::newRow("odbc") << "odbc";
        QTest::newRow("sin conexion") << "ninguna";
        QTest::newRow("oracle nativo") << "oracle";
    }
    void listasDesdeElServidor()
    {
        QFETCH(QString, tipo);
        Programa p;
        conexionActual = {};
        if (tipo == QLatin1String("mysql")) {
            QCOMPARE(conectarMySqlDePruebas(),
                     QString());
        } else if (tipo == QLatin1String("odbc")) {
            conexionActual.conexionODBC = true;
            conexionActual.odbc = Ayudas::servicio("TARVENIX_ODBC_MARIADB");
            QCOMPARE(esperarConexion([] {
                         md->conectarODBC(conexionActual.odbc, Ayudas::servicio("TARVENIX_MYSQL_USER"),
                                          Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
                     }),
                     QString());
        } else if (tipo == QLatin1String("oracle")) {
            // Only the setting is changed and no connection is opened, so the expected list stays
            // empty, as with no connection at all.
            conexionActual.nativoOracle = true;
        }
        QStringList esperado;
        if (tipo == QLatin1String("mysql") || tipo == QLatin1String("odbc")) {
            // The server's own list, in its order.
            auto directa = sesionDirecta();
            sql(*directa, QStringLiteral("CREATE TABLE IF NOT EXISTS lista_a (a INT)"));
            // The direct query returns its rows as one string joined by commas, which is split to
            // compare names and order with the dialog's list.
            esperado = consultarDirecto(*directa, QStringLiteral("SHOW TABLES")).split(u',');
            QVERIFY(esperado.contains(QStringLiteral("lista_a")));
        }
        QStringList lista;
        Ayudas::alAbrirseModal([&](QWidget *m) {
            auto *d = qobject_cast<TformPeticionDatos *>(m);
            // The list fills its box when it arrives from the connection's worker.
            QVERIFY(esperarLibre());
            // Being idle again does not mean the list is in its box: deliveries still queued for
            // this thread are run here before the items are read.
            QCoreApplication::processEvents();
            for (int i = 0; i < d->caja(1)->count(); ++i)
                lista << d->caja(1)->itemText(i);
            // Qt selects the first item when an empty combo box is filled, yet the box must come
            // up blank, or accepting at once would answer with a table nobody chose.
            QCOMPARE(d->caja(1)->currentText(), QString());
            d->caja(1)->setEditText(QStringLiteral("escrita"));
            QTest::mouseClick(d->ui->Button1, Qt::LeftButton);
        });
        pedirDatos(QStringLiteral("Nombre de la tabla"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERMYSQLTABLAS"), {}, {}, {}, {}, {});
        QCOMPARE(lista, esperado);
        QCOMPARE(datosPedidos.dato1, QStringLiteral("escrita"));
        QCOMPARE(datosPedidos.dato2, QString());
        // Oracle lists under a MySQL server fail quietly and come back empty.
        QCOMPARE(leerLista(&obtenerOracleRoles), QStringList());
        QCOMPARE(leerLista(&obtenerOracleTablasTodas), QStringList());
    }
};

// Supplies main() with the QApplication that the widgets and initTestCase need.
QTEST_MAIN(PruebaPlantillas)
#include "tst_plantillas.moc"
