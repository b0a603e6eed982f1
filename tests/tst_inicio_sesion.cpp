// The login dialog driven as a user would, against the real services.
#include "comun/Dialogo.h"
#include "comun/DiscoLleno.h"

#include "platform/credentials/CredentialStore.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/odbc/OdbcConnection.h"

#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>

#include <signal.h>

namespace {

// Opens the login dialog with a chosen settings file, clicks and types in it, then checks what it
// leaves behind. A test that needs particular settings writes them with ajustes() before the
// dialog opens, because the dialog picks its kind and its texts from them on opening. The outcome
// is read from the widgets, from the shared conexionActual and md, from the settings file and from
// the messages gathered in a Recolector. Tests that wait for the dialog to go hold it in a
// QPointer, which turns null when the dialog is destroyed. The connecting tests need live MySQL,
// ODBC and credential store services, whose details come from Ayudas::servicio().
const QString kSeccion = QStringLiteral("Conexión");
// Compared letter for letter with the message the program shows, so the spelling here has to
// follow the program's.
const QString kSinOracle = QStringLiteral("NOE1/INIT - OCI not properly istalled on this machine.");

// Keeps the order of the box, so comparing the result with a list checks the order and the number
// of items as well as their texts.
QStringList elementos(QComboBox *caja)
{
    QStringList lista;
    for (int i = 0; i < caja->count(); ++i)
        lista << caja->itemText(i);
    return lista;
}

// The section name and the keys are single-byte text: \xF3 is "ó" and \xF1 is "ñ". A plain "ó" in
// a UTF-8 source would put two bytes in the file and name another key. Callers pass whole lines,
// each ended by \r\n.
void ajustes(const QByteArray &conexion)
{
    Ayudas::escribirBytes(rutaFicheroIni(), "[Conexi\xF3n]\r\n" + conexion);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from its _data
// twin. A failed check returns from the slot at once, so anything that must be undone has to hang
// on a destructor, as in llaveroQueTardaNoBloquea().
class PruebaInicioSesion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }
    // Runs before each test and before each data row, so no row sees the settings another one
    // saved. Removing a file that does not exist just returns false, which does not matter here.
    // Entries in the credential store are not touched.
    void init() { QFile::remove(rutaFicheroIni()); }

    void primeraVezSinAjustes()
    {
        Programa p;
        Recolector errores;
        auto *d = abrirInicioSesion();
        QCOMPARE(d->windowTitle(), QStringLiteral("Inicio de sesión"));
        // The whole list is compared, so a second message would fail the test too.
        QCOMPARE(errores.textos, QStringList{kSinOracle});
        QVERIFY(!d->ui->opRecordar->isChecked());
        QVERIFY(d->ui->opNativoOracle->isChecked());
        QCOMPARE(d->ui->txtTipoBD->text(), QStringLiteral("Oracle"));
        QVERIFY(d->ui->txtServicio->isVisible());
        QVERIFY(!d->ui->txtServidor->isVisible());
        // With remembering off even the server and the port start empty;
        // recordarSinTextosGuardados() shows the values they take when it is on.
        for (QLineEdit *caja : {d->ui->txtUsuario, d->ui->txtContrasena, d->ui->txtServidor, d->ui->txtBD, d->ui->txtPuerto})
            QCOMPARE(caja->text(), QString());
        QCOMPARE(d->ui->txtContrasena->echoMode(), QLineEdit::Password);
        // The protocol box starts on its first generation, so typing a server, a user and
        // a password is all a first native MySQL connect needs.
        QCOMPARE(d->ui->txtProtocolo->currentText(), QStringLiteral("mysql-4.1"));
        // Without an Oracle client the rest of the opening is skipped: the design items stay.
        QCOMPARE(elementos(d->ui->txtODBC), (QStringList{"MS Access", "MS SQL Server", "MySQL", "Oracle", "Paradox"}));
        d->close();
    }

    // Remembering is on but no text was saved, so the boxes take their defaults: this machine's
    // name as server and 3306 as port, while the user and the ODBC source stay empty.
    void recordarSinTextosGuardados()
    {
        ajustes("Recordar usuario=1\r\nTipo de conexi\xF3n - Oracle=0\r\nTipo de conexi\xF3n - ODBC=1\r\n");
        Programa p;
        Recolector errores;
        auto *d = abrirInicioSesion();
        QCOMPARE(errores.textos, QStringList());
        QVERIFY(d->ui->opRecordar->isChecked());
        QVERIFY(d->ui->opODBC->isChecked());
        QCOMPARE(d->ui->txtServidor->text(), QSysInfo::machineHostName());
        QCOMPARE(d->ui->txtProtocolo->currentText(), QStringLiteral("mysql-4.1"));
        QCOMPARE(d->ui->txtPuerto->text(), QStringLiteral("3306"));
        QCOMPARE(d->ui->txtUsuario->text(), QString());
        QCOMPARE(d->ui->txtODBC->currentText(), QString());
        // Here the opening runs to its end and the real data sources replace the design items seen
        // in primeraVezSinAjustes(). The order counts, so a source added to or renamed in the test
        // setup changes this list.
        QCOMPARE(elementos(d->ui->txtODBC),
                 (QStringList{Ayudas::servicio("TARVENIX_ODBC_MARIADB"), Ayudas::servicio("TARVENIX_ODBC_PROXY"),
                              Ayudas::servicio("TARVENIX_ODBC_PG"), Ayudas::servicio("TARVENIX_ODBC_SQLITE")}));
        QVERIFY(d->ui->txtODBC->isVisible());
        QVERIFY(!d->ui->txtProtocolo->isVisible());
        d->close();
    }

    void ganaLaUltimaClaveVerdadera()
    {
        // The ODBC key has to be read as true although it is written 0x1, and the MySQL=2 before
        // it must not win.
        ajustes("Tipo de conexi\xF3n - Oracle=0\r\nTipo de conexi\xF3n - MySQL=2\r\nTipo de conexi\xF3n - ODBC=0x1\r\n");
        Programa p;
        Recolector errores;
        auto *d = abrirInicioSesion();
        QVERIFY(d->ui->opODBC->isChecked());
        QVERIFY(!d->ui->opNativoMySQL->isChecked());
        QCOMPARE(errores.textos, QStringList());
        d->close();
    }

    // Without an Oracle client a true Oracle key stops the opening there.
    void oracleSinClienteCortaLaApertura()
    {
        // Both keys are true. By the rule of ganaLaUltimaClaveVerdadera() ODBC would win, but the
        // failure at Oracle comes first and the ODBC key has no effect.
        ajustes("Tipo de conexi\xF3n - Oracle=1\r\nTipo de conexi\xF3n - ODBC=1\r\n");
        Programa p;
        Recolector errores;
        auto *d = abrirInicioSesion();
        QVERIFY(d->ui->opNativoOracle->isChecked());
        QVERIFY(d->ui->txtServicio->isVisible());
        QCOMPARE(d->ui->txtServicio->count(), 0);
        QCOMPARE(errores.textos, QStringList{kSinOracle});
        d->close();
    }

    // The only key present is false, so no kind is checked. Accepting then closes the dialog and
    // saves the settings without opening a connection and without a message.
    void ningunTipoNoConectaNada()
    {
        ajustes("Tipo de conexi\xF3n - Oracle=0\r\n");
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        QVERIFY(!d->ui->opNativoOracle->isChecked() && !d->ui->opNativoMySQL->isChecked() && !d->ui->opODBC->isChecked());
        QVERIFY(d->ui->txtServidor->isVisible());
        QVERIFY(d->ui->txtBD->isVisible());
        QVERIFY(!d->ui->txtBD->isEnabled());
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        // Waits with the event loop running, since the dialog may be destroyed only after the
        // click has returned.
        QTRY_VERIFY(!d);
        QVERIFY(!conexionActual.nativoOracle && !conexionActual.nativoMySQL && !conexionActual.conexionODBC);
        QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("Tipo de conexión - Oracle"), QString()), QStringLiteral("0"));
        QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("Recordar usuario"), QString()), QStringLiteral("0"));
        // "ausente" is the default handed to the reader. Getting it back shows that no user was
        // written, which an empty default could not tell from a user saved as empty.
        QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("Usuario"), QStringLiteral("ausente")), QStringLiteral("ausente"));
        QCOMPARE(errores.textos, QStringList());
    }

    void conectarMySQLNativoYRecordar()
    {
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        QCOMPARE(d->ui->txtTipoBD->text(), QStringLiteral("MySQL"));
        QVERIFY(d->ui->txtBD->isEnabled());
        // On the box itself: the widget is wider than its text.
        QTest::mouseClick(d->ui->opRecordar, Qt::LeftButton, {}, QPoint(8, d->ui->opRecordar->height() / 2));
        QVERIFY(d->ui->opRecordar->isChecked());
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY(!d);
        QVERIFY(md->bdNativoMySQL->connected());
        // The server stands before the @ and the user after it. Both go into one arg() call, so a
        // % in the first value is not taken for a place marker.
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("Tarvenix Administración BD - [%1@%2]")
                                               .arg(Ayudas::servicio("TARVENIX_MYSQL_HOST"), Ayudas::servicio("TARVENIX_MYSQL_USER")));
        QCOMPARE(conexionActual.puerto, Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt());

        // The password sits in the credential store, never in the file.
        const QString guardada = leerIniCadena(kSeccion, QStringLiteral("Contraseña"), QString());
        // A reference has the form {llavero:...}, as the one written by hand in
        // referenciaSinEntrada().
        QVERIFY2(TformIncioSesion::esReferencia(guardada), qPrintable(guardada));
        // Searches the raw bytes of the whole file, so the password would be found under any key.
        QVERIFY(!Ayudas::leerBytes(rutaFicheroIni()).contains(Ayudas::servicio("TARVENIX_MYSQL_PASSWORD").toUtf8()));

        // The next opening has it back, with every other remembered text.
        d = abrirInicioSesion();
        QVERIFY(d->ui->opNativoMySQL->isChecked());
        // Retried because the store answers in its own time; the texts below come from the file
        // and need no wait.
        QTRY_COMPARE(d->ui->txtContrasena->text(), Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
        QCOMPARE(d->ui->txtBD->text(), Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));
        QCOMPARE(d->ui->txtPuerto->text(), Ayudas::servicio("TARVENIX_MYSQL_PORT"));
        // One message after two openings: the first started on Oracle, the second on the saved
        // MySQL kind.
        QCOMPARE(errores.textos, QStringList{kSinOracle});

        // Unticking "Recordar" forgets the password in the store: the reference left in
        // the file finds nothing and the box starts empty.
        QTest::mouseClick(d->ui->opRecordar, Qt::LeftButton, {}, QPoint(8, d->ui->opRecordar->height() / 2));
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY(!d);
        // The file still holds the same reference, so the check below can only pass if the entry
        // itself is gone from the store.
        QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("Contraseña"), QString()), guardada);
        QTRY_VERIFY(!Ayudas::leerDelLlavero(TformIncioSesion::claveDeReferencia(guardada)));
        // Unticking saved this as off. It is put back by hand so that the next opening does look
        // at the reference; otherwise an empty box would only show that remembering is off.
        escribirIniBool(kSeccion, QStringLiteral("Recordar usuario"), true);
        d = abrirInicioSesion();
        QCOMPARE(d->ui->txtContrasena->text(), QString());
        d->close();
    }

    // A settings folder on a full disk stands neither before the connect nor before the
    // working connection: the connect goes on and then says what was not saved.
    void discoLlenoNoImpideConectar()
    {
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        QTest::mouseClick(d->ui->opRecordar, Qt::LeftButton, {}, QPoint(8, d->ui->opRecordar->height() / 2));
        // Mounted once the dialog is open and filled in, so the full disk meets the saving done on
        // accepting and not the opening.
        DiscoLleno disco(QCoreApplication::applicationDirPath(), "size=1m");
        QVERIFY2(disco.montado(), qPrintable(disco.motivo()));
        disco.llenar();
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY(!d);
        QVERIFY(md->bdNativoMySQL->connected());
        // Taken from the C library rather than written out, so the expected message follows the
        // locale of the machine.
        const QString sinEspacio = QString::fromLocal8Bit(std::strerror(ENOSPC));
        // Retried because the notice may come after the connection is up. The list is exact: one
        // complaint about saving, not one for each value.
        QTRY_COMPARE(errores.textos, (QStringList{kSinOracle, QStringLiteral("La configuración no se ha guardado: "
                                                                              "Unable to write to %1: %2.")
                                                                  .arg(rutaFicheroIni(), sinEspacio)}));
    }

    // A credential store that takes its time (a person at its prompt) blocks nothing: the
    // connect goes on, the password is stored once the store answers, and a reading at
    // opening leaves the dialog usable; a store that never takes it is said so.
    void llaveroQueTardaNoBloquea()
    {
        // The store is a separate process whose id is read from a file, so that the test can stop
        // and resume it with signals.
        const pid_t llavero = pid_t(Ayudas::leerBytes(Ayudas::servicio("TARVENIX_LLAVERO_PID")).trimmed().toInt());
        // Text that is missing or not a number gives 0, and kill() with 0 would signal the test's
        // own process group, stopping the test itself at SIGSTOP.
        QVERIFY(llavero > 0);
        // A failed check below leaves the slot early, and a store left stopped would hang the
        // tests after this one. SIGCONT does nothing to a process already running, so sending it
        // twice is harmless.
        const auto reanudar = qScopeGuard([llavero] { ::kill(llavero, SIGCONT); });
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        QTest::mouseClick(d->ui->opRecordar, Qt::LeftButton, {}, QPoint(8, d->ui->opRecordar->height() / 2));
        ::kill(llavero, SIGSTOP);
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d, 10000);
        QVERIFY(md->bdNativoMySQL->connected());
        const QString guardada = leerIniCadena(kSeccion, QStringLiteral("Contraseña"), QString());
        // The reference is already in the file while the stopped store cannot yet have taken the
        // password.
        QVERIFY(TformIncioSesion::esReferencia(guardada));
        // Opening again while the store still does not answer: the box waits for it, the
        // dialog does not; a typed password is taken at once.
        d = abrirInicioSesion();
        QVERIFY(!d->ui->bAceptar->isEnabled());
        QCOMPARE(d->ui->txtContrasena->placeholderText(), QStringLiteral("Esperando al llavero…"));
        // One character ends the wait: the typed text counts as the password and accepting becomes
        // possible again. This dialog is closed without accepting, so the "x" must not replace the
        // password still on its way to the store.
        QTest::keyClicks(d->ui->txtContrasena, "x");
        QVERIFY(d->ui->bAceptar->isEnabled());
        d->close();
        ::kill(llavero, SIGCONT);
        // Reads the store again until the password typed in the first dialog turns up. An absent
        // entry gives an empty optional, which differs from the expected value, so the wait goes
        // on.
        QTRY_COMPARE_WITH_TIMEOUT(Ayudas::leerDelLlavero(TformIncioSesion::claveDeReferencia(guardada)),
                                  std::optional<QString>(Ayudas::servicio("TARVENIX_MYSQL_PASSWORD")), 20000);
        // The delay alone must not bring up a message; only the one from the first opening is
        // there.
        QCOMPARE(errores.textos, QStringList{kSinOracle});
    }

    // A reference whose entry the store no longer has is never taken for a password.
    void referenciaSinEntrada()
    {
        // The literal is split after \xF1 because a hex escape takes every hex digit that follows:
        // "\xF1a" would be read as one escape that swallows the "a" of the key.
        ajustes("Recordar usuario=1\r\nContrase\xF1" "a={llavero:0b4c3e2a-perdida}\r\nTipo de conexi\xF3n - Oracle=0\r\n"
                "Tipo de conexi\xF3n - MySQL=1\r\n");
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        QCOMPARE(d->ui->txtContrasena->text(), QString());
        d->close();
    }

    // Enter presses the button that has the focus, and the default button from a field.
    void introPulsaElBotonConFoco()
    {
        Programa p;
        Recolector errores;
        // A marker: cancelling replaces it with "___", so the check below tells that Enter pressed
        // Cancel and not the default button, which would have tried to connect.
        conexionActual.usuario = QStringLiteral("previo");
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        d->ui->bCancelar->setFocus();
        QTest::keyClick(d->ui->bCancelar, Qt::Key_Return);
        QTRY_VERIFY(!d);
        QCOMPARE(conexionActual.usuario, QStringLiteral("___"));
        QVERIFY(!md->bdNativoMySQL->connected());

        d = abrirInicioSesion();
        elegirMySQL(d);
        // From a text field Enter goes to the default button instead, and the same dialog
        // connects.
        d->ui->txtUsuario->setFocus();
        QTest::keyClick(d->ui->txtUsuario, Qt::Key_Return);
        QTRY_VERIFY(!d);
        QVERIFY(md->bdNativoMySQL->connected());
    }

    void contrasenaEscritaAMano()
    {
        // A value that is not a reference is the password itself, as older files hold it.
        ajustes("Recordar usuario=1\r\nContrase\xF1" "a=antigua\r\nTipo de conexi\xF3n - Oracle=0\r\n");
        Programa p;
        Recolector errores;
        auto *d = abrirInicioSesion();
        // No wait is needed: the text comes straight from the file, without asking the store.
        QCOMPARE(d->ui->txtContrasena->text(), QStringLiteral("antigua"));
        d->close();
    }

    void conexionFallidaDejaElDialogoAbierto()
    {
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        // Comes after elegirMySQL() so that the wrong password is the one that stands when
        // accepting.
        escribir(d->ui->txtContrasena, QStringLiteral("no-es-la-clave"));
        d->ui->opRecordar->setChecked(true);
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        // The first message is the Oracle one from the opening, the second the server's refusal,
        // which errores.textos[1] picks out below.
        QTRY_COMPARE(errores.textos.size(), 2);
        QVERIFY2(errores.textos[1].contains(QLatin1String("Access denied")), qPrintable(errores.textos[1]));
        // The message shown must not give away the password that was tried.
        QVERIFY(!errores.textos[1].contains(QLatin1String("no-es-la-clave")));
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->ui->txtContrasena->text(), QStringLiteral("no-es-la-clave"));
        QVERIFY(!md->bdNativoMySQL->connected());
        // The settings are saved even though the connection failed, so the kind and the database
        // are there at the next opening.
        QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("Tipo de conexión - MySQL"), QString()), QStringLiteral("1"));
        QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("BD"), QString()), Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
        d->close();
    }

    // Alt+R checks «Recordar esta configuración» (it does not type an "r" into the user),
    // and the password shows one "*" per character.
    void teclasYContrasena()
    {
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        d->activateWindow();
        // Keyboard focus and mnemonics work only in the active window; without this wait the keys
        // below could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->ui->txtUsuario->setFocus();
        d->ui->txtUsuario->setText(QStringLiteral("ana"));
        const bool antes = d->ui->opRecordar->isChecked();
        QTest::keyClick(d->ui->txtUsuario, Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(d->ui->opRecordar->isChecked(), !antes); // a mnemonic clicks with a short animation
        QCOMPARE(d->ui->txtUsuario->text(), QStringLiteral("ana"));
        QLineEdit *clave = d->ui->txtContrasena;
        // The style gives the character as a number, so both sides are turned into QChar to
        // compare them.
        QCOMPARE(QChar(clave->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, clave)), QChar(u'*'));

        // Tab goes round the dialog through the checked kind only; the arrows change it.
        const auto porTab = [&] {
            // Each Tab goes to whichever widget has the focus at that moment, and the set keeps
            // every stop once. The 40 presses have to exceed the number of stops in the dialog, or
            // the round would not be complete and the "not contained" checks would prove little.
            QSet<QWidget *> vistos;
            for (int i = 0; i < 40; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                vistos.insert(QApplication::focusWidget());
            }
            return vistos;
        };
        d->ui->opNativoMySQL->setChecked(true);
        d->ui->txtUsuario->setFocus();
        QSet<QWidget *> vistos = porTab();
        QVERIFY(vistos.contains(d->ui->opNativoMySQL));
        QVERIFY(!vistos.contains(d->ui->opNativoOracle));
        QVERIFY(!vistos.contains(d->ui->opODBC));
        d->ui->opNativoMySQL->setFocus();
        // Down moves from MySQL to the next kind and checks it in the same step, so the second
        // round must stop at ODBC and no longer at MySQL.
        QTest::keyClick(d->ui->opNativoMySQL, Qt::Key_Down);
        QVERIFY(d->ui->opODBC->isChecked());
        d->ui->txtUsuario->setFocus();
        vistos = porTab();
        QVERIFY(vistos.contains(d->ui->opODBC));
        QVERIFY(!vistos.contains(d->ui->opNativoMySQL));
        d->close();
    }

    // An empty port counts as a wrong number too. The ODBC row shows the other side: there the
    // same "abc" does not stop the connection.
    void puertoNoNumerico_data()
    {
        QTest::addColumn<bool>("mysql");
        QTest::addColumn<QString>("puerto");
        QTest::newRow("mysql letras") << true << "abc";
        QTest::newRow("mysql vacio") << true << "";
        QTest::newRow("odbc letras") << false << "abc";
    }
    void puertoNoNumerico()
    {
        QFETCH(bool, mysql);
        QFETCH(QString, puerto);
        Programa p;
        // Connected: a typo in the dialog must leave that connection as it is.
        if (mysql) {
            conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
            // An empty string means that the connection was made; otherwise the comparison shows
            // the error text.
            QCOMPARE(conectarMySqlDePruebas(), QString());
        }
        // Copied before the port becomes 77, a marker that must outlive the click in every row:
        // when the port is refused, and when ODBC connects without using it.
        const DatosConexion antes = conexionActual;
        conexionActual.puerto = 77;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        if (mysql) {
            elegirMySQL(d);
            // Differs from the user of the open connection, so a dialog that copied its boxes
            // before checking the port would be caught by the user comparison below.
            d->ui->txtUsuario->setText(QStringLiteral("otro"));
        } else {
            QTest::mouseClick(d->ui->opODBC, Qt::LeftButton);
            d->ui->txtODBC->setEditText(Ayudas::servicio("TARVENIX_ODBC_SQLITE"));
        }
        d->ui->txtPuerto->setText(puerto);
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QCOMPARE(conexionActual.puerto, 77);
        if (mysql) {
            // Looks at the last message only, as the opening may have left one before it. For the
            // empty row the text expected is "'' no es un valor entero válido.".
            QTRY_COMPARE(errores.textos.last(), QStringLiteral("'%1' no es un valor entero válido.").arg(puerto));
            QVERIFY(d);
            QVERIFY(md->bdNativoMySQL->connected());
            QCOMPARE(conexionActual.usuario, antes.usuario);
            QVERIFY(conexionActual.nativoMySQL && !conexionActual.conexionODBC);
            // init() removed the file, so getting the default back shows that the refused port
            // stopped the saving as well.
            QCOMPARE(leerIniCadena(kSeccion, QStringLiteral("Tipo de conexión - MySQL"), QStringLiteral("sin escribir")),
                     QStringLiteral("sin escribir"));
            d->close();
            // Runs a real query, which shows that the earlier connection still works and is not
            // merely marked as open.
            QCOMPARE(ejecutar(QStringLiteral("SELECT 41 + 1 AS r")), QStringList());
        } else {
            QTRY_VERIFY(!d);
            QVERIFY(md->bd->connected());
        }
    }

    // The first column holds the name under which Ayudas::servicio() keeps the source, not the
    // source itself. For SQLite the type and the database are expected to stay empty.
    void conectarPorODBC_data()
    {
        QTest::addColumn<QString>("origen");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("bd");
        QTest::newRow("mariadb") << "TARVENIX_ODBC_MARIADB" << "MySQL" << "tarvenix_test";
        QTest::newRow("sqlite") << "TARVENIX_ODBC_SQLITE" << "" << "";
    }
    void conectarPorODBC()
    {
        QFETCH(QString, origen);
        QFETCH(QString, tipo);
        QFETCH(QString, bd);
        const QString dsn = Ayudas::servicio(origen.toLatin1().constData());
        // Keeps the opening away from Oracle, whose missing client would leave the design items in
        // the box instead of the real sources.
        ajustes("Tipo de conexi\xF3n - Oracle=0\r\n");
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        QTest::mouseClick(d->ui->opODBC, Qt::LeftButton);
        QVERIFY(d->ui->txtODBC->isVisible());
        // Picking the source fills its details from odbc.ini.
        d->ui->txtODBC->setFocus();
        const int indice = d->ui->txtODBC->findText(dsn);
        QVERIFY(indice >= 0);
        d->ui->txtODBC->setCurrentIndex(indice);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand to set off the filling of the details.
        emit d->ui->txtODBC->activated(indice);
        QCOMPARE(d->ui->txtTipoBD->text(), tipo);
        QCOMPARE(d->ui->txtBD->text(), bd);
        if (tipo == QLatin1String("MySQL")) {
            QCOMPARE(d->ui->txtUsuario->text(), Ayudas::servicio("TARVENIX_MYSQL_USER"));
            // Only the password is waited for; the other details must already be there when the
            // signal returns.
            QTRY_COMPARE(d->ui->txtContrasena->text(), Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
            QCOMPARE(d->ui->txtServidor->text(), Ayudas::servicio("TARVENIX_MYSQL_HOST"));
        }
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY(!d);
        QVERIFY(md->bd->connected());
        QCOMPARE(p.ventana->panel(2), dsn + u'@' + conexionActual.usuario);
        // The button follows the type of database, not the way of connecting: shown for MySQL
        // reached through ODBC, hidden for SQLite.
        QCOMPARE(p.ventana->bSQLMysql->isVisible(), tipo == QLatin1String("MySQL"));
    }

    // Escape cancels. The open connection, its kind and the window title stay, yet the user and
    // password in conexionActual are replaced by "___" and "_", so after a cancel those fields no
    // longer describe the connection.
    void cancelarConConexionAbierta()
    {
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        QTRY_VERIFY(!d);
        const QString titulo = p.ventana->windowTitle();
        d = abrirInicioSesion();
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(!d);
        QVERIFY(md->bdNativoMySQL->connected());
        QCOMPARE(p.ventana->windowTitle(), titulo);
        QCOMPARE(conexionActual.usuario, QStringLiteral("___"));
        QCOMPARE(conexionActual.contrasena, QStringLiteral("_"));
        QVERIFY(conexionActual.nativoMySQL);
    }

    // Closing the window differs from cancelling: the user "previo" is left as it was instead of
    // becoming "___".
    void cerrarConLaCajaNoTocaNada()
    {
        Programa p;
        Recolector errores;
        conexionActual.usuario = QStringLiteral("previo");
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        d->close();
        QTRY_VERIFY(!d);
        QCOMPARE(conexionActual.usuario, QStringLiteral("previo"));
    }

    void cambiarDeModoVaciaODBC()
    {
        // Names a saved source, so the opening itself fills in the type and the database, without
        // the choice that conectarPorODBC() has to make.
        ajustes("Recordar usuario=1\r\nODBC=TarvenixMariaDB\r\nTipo de conexi\xF3n - Oracle=0\r\nTipo de conexi\xF3n - ODBC=1\r\n");
        Programa p;
        Recolector errores;
        auto *d = abrirInicioSesion();
        QCOMPARE(d->ui->txtTipoBD->text(), QStringLiteral("MySQL"));
        QCOMPARE(d->ui->txtBD->text(), QStringLiteral("tarvenix_test"));
        QTest::mouseClick(d->ui->opNativoMySQL, Qt::LeftButton);
        // Leaving ODBC empties the source, and going back does not need one to enable the database
        // box, which stays disabled only while no kind is chosen, as in ningunTipoNoConectaNada().
        QCOMPARE(d->ui->txtODBC->currentText(), QString());
        QTest::mouseClick(d->ui->opODBC, Qt::LeftButton);
        QVERIFY(d->ui->txtBD->isEnabled());
        d->close();
    }
};

// The .moc include has to stay after the class, because a Q_OBJECT class declared in a .cpp gets
// its generated code that way.
DISCO_LLENO_MAIN(PruebaInicioSesion)
#include "tst_inicio_sesion.moc"
