// Reaching servers safely: TLS in its five modes against a MariaDB with a certificate of
// the tests' own CA, the user's ~/.my.cnf, and tunnels through the system's ssh to an
// sshd on a loopback port. Everything is driven through the login dialog and its
// "Seguridad…" dialog, as a user would.
#include "comun/Dialogo.h"
#include "connection/PreguntasSsh.h"
#include "connection/UnidadSeguridad.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/grid/ResultGrid.h"
#include "platform/ssh/SshTunnel.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "ui_UnidadSeguridad.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTabWidget>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Joins a bare file name to the folder in TARVENIX_TLS_DIR; the slash is added here, so pass
// "ca.pem", not "/ca.pem". The tests take from it the right CA, a CA that did not sign the
// server's certificate, the client's certificate and key, and the fingerprint.
QString tls(const QString &fichero)
{
    return Ayudas::servicio("TARVENIX_TLS_DIR") + u'/' + fichero;
}

// The trimming matters: the text is typed into the dialog and later compared whole with what the
// settings file holds, so a trailing newline would break both. modos_data() also changes its first
// character, so the file must not be empty.
QString huellaDelServidor()
{
    return QString::fromLatin1(Ayudas::leerBytes(tls(QStringLiteral("huella"))).trimmed());
}

// Same joining as tls(), for the ssh side: "bin" goes to the front of PATH, "extra" takes
// configuration written by a test, and the "conocidos" files hold host keys.
QString ssh(const QString &fichero)
{
    return Ayudas::servicio("TARVENIX_SSH_DIR") + u'/' + fichero;
}

// How the "Seguridad…" dialog is filled in.
struct Seguridad
{
    // A test that sets just servidorSsh keeps this mode, which is why tunelSsh() can reach the
    // plain server and still expects "Conexión sin cifrar" in the padlock.
    TlsMode modo = TlsMode::Preferred;
    QString ca;
    QString huella;
    QString certificado;
    QString clave;
    QString servidorSsh; // a tunnel when not empty
};

// Opens "Seguridad…", fills it as a user types and accepts it.
void ponerSeguridad(TformIncioSesion *d, const Seguridad &s)
{
    // The handler is armed before the click at the end, because the click is what opens the
    // dialog. It holds its own copy of s. A QVERIFY in here returns from the lambda alone: it
    // marks the test as failed, but ponerSeguridad() goes on.
    Ayudas::alAbrirseModal([s](QWidget *modal) {
        auto *dialogo = qobject_cast<TformSeguridad *>(modal);
        QVERIFY(dialogo);
        // The enum's value is used as the combo's index, so the items must stay in the order of
        // TlsMode. Adding a mode in the middle of one and not the other would make the tests
        // choose a different mode from the one they name.
        dialogo->ui->cbModo->setCurrentIndex(int(s.modo));
        escribir(dialogo->ui->txtCA, s.ca);
        escribir(dialogo->ui->txtHuella, s.huella);
        escribir(dialogo->ui->txtCertificado, s.certificado);
        escribir(dialogo->ui->txtClave, s.clave);
        // A checkable QGroupBox disables its children while it is unticked, so the group is set
        // before the tunnel's host is written.
        dialogo->ui->grTunel->setChecked(!s.servidorSsh.isEmpty());
        escribir(dialogo->ui->txtServidorSsh, s.servidorSsh);
        dialogo->ui->botones->button(QDialogButtonBox::Ok)->click();
    });
    // click() on a disabled button does nothing, and the handler armed above would then be left
    // waiting for some later dialog; this check makes that case fail here.
    QVERIFY(d->ui->bSeguridad->isEnabled());
    d->ui->bSeguridad->click();
}

// The login dialog in the native MySQL kind, aimed at a server.
QPointer<TformIncioSesion> inicioSesion(const QString &servidor, const QString &puerto)
{
    // The QPointer turns null when the dialog is destroyed. aceptar() depends on that to tell a
    // finished connect from one still under way, so don't turn it into a plain pointer.
    QPointer<TformIncioSesion> d = abrirInicioSesion();
    elegirMySQL(d);
    escribir(d->ui->txtServidor, servidor);
    escribir(d->ui->txtPuerto, puerto);
    return d;
}

// Presses Aceptar and waits for the end of the connect: empty when the dialog closed
// connected, else the message the user was shown.
QString aceptar(QPointer<TformIncioSesion> &d, Recolector &cajas, int esperaMs = 30000)
{
    // Counted before the click so that a message from an earlier attempt doesn't end the wait. In
    // certificadoDelCliente() the second call starts with one text already collected and must wait
    // for a second one, or for the dialog to go.
    const qsizetype antes = cajas.textos.size();
    QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
    // Two things end the wait: the dialog is gone, or one more box was collected. qWaitFor keeps
    // the event loop running meanwhile, so the connect can advance. If neither comes in time, the
    // text returned is one that no test expects, and it shows up in the failure message.
    if (!QTest::qWaitFor([&] { return !d || cajas.textos.size() > antes; }, esperaMs))
        return QStringLiteral("no terminó");
    return d ? cajas.textos.last() : QString();
}

// isVisibleTo() asks whether the icon would show if the main window did, so the answer doesn't
// depend on the window being on screen. A missing label and a hidden one give the same text, which
// no real tooltip should equal.
QString candado()
{
    auto *icono = formMenuPrincipal->findChild<QLabel *>(QStringLiteral("iconoSeguridad"));
    return icono && icono->isVisibleTo(formMenuPrincipal) ? icono->toolTip() : QStringLiteral("(sin candado)");
}

QSet<QString> puertosEscuchando()
{
    QSet<QString> puertos;
    const auto salida = Ayudas::salidaDe(QStringLiteral("ss"), {QStringLiteral("-Hltn")});
    for (const QByteArray &linea : salida.value_or(QByteArray()).split('\n')) {
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.size() >= 4)
            puertos.insert(QString::fromLatin1(campos[3]));
    }
    return puertos;
}

// The ssh processes this program started, by their pid files.
QList<pid_t> procesosSsh()
{
    // What is counted is pid files, not live processes: an empty list means the files were
    // removed. The pid is the text before the first space, as in "4321 999999"; value(0) and
    // toInt() turn an empty file into 0 instead of failing.
    QList<pid_t> pids;
    for (const QString &f : QDir(SshTunnel::runtimeFolder()).entryList({QStringLiteral("tunel-*.pid")}, QDir::Files))
        pids << pid_t(Ayudas::leerBytes(SshTunnel::runtimeFolder() + u'/' + f).split(' ').value(0).toInt());
    return pids;
}

} // namespace

// The tests share process-wide state: PATH, HOME, the settings file, ~/.my.cnf and the global md.
// Qt Test runs init() before and cleanup() after each test and each data row, so a test can alter
// that state and leave early on a failed check without spoiling the next one.
class PruebaSeguridad : public QObject
{
    Q_OBJECT

    QString m_path;
    // Folder where the tests write and delete .my.cnf, read once from HOME at the start.
    QString m_home;

private slots:
    void initTestCase()
    {
        prepararAplicacion(*qApp);
        QVERIFY(!PreguntasSsh::ayudante().isEmpty());
        // The system's ssh, with the tests' configuration (see tests/services).
        m_path = qEnvironmentVariable("PATH");
        // The tests' folder goes first so that a program found there wins over the system's.
        // m_path keeps the PATH of before, letting init() rebuild the value instead of prefixing
        // it again and again.
        qputenv("PATH", (ssh(QStringLiteral("bin")) + u':' + m_path).toLocal8Bit());
        m_home = qEnvironmentVariable("HOME");
    }

    // Starts from no settings and no ~/.my.cnf. PATH is set again because the "sinssh" row of
    // entradasIncorrectas() replaces it with a folder that holds no ssh.
    void init()
    {
        QFile::remove(rutaFicheroIni());
        QFile::remove(m_home + QStringLiteral("/.my.cnf"));
        qputenv("PATH", (ssh(QStringLiteral("bin")) + u':' + m_path).toLocal8Bit());
    }

    void cleanup()
    {
        QFile::remove(m_home + QStringLiteral("/.my.cnf"));
        // Run as root, the "mycnf" row leaves a folder under this name, which QFile::remove()
        // doesn't delete. When the path is a file or nothing at all, the recursive removal finds
        // no such folder and does no harm, so both calls are made.
        QDir(m_home + QStringLiteral("/.my.cnf")).removeRecursively();
        // Emptied and created again, so that the jump-host configuration written by
        // fallosDelTunel() doesn't reach other tests while the folder itself stays in place for
        // the next writing.
        QDir(ssh(QStringLiteral("extra"))).removeRecursively();
        QDir().mkpath(ssh(QStringLiteral("extra")));
    }

    // Each mode against the TLS server and the plain one: what connects, what is
    // refused and why, and what the padlock's tooltip then says.
    void modos_data()
    {
        // error and candado exclude each other: a row that must connect leaves error empty and
        // gives a pattern for the padlock, and a row that must be refused does the opposite.
        // modos() chooses its checks by whether error is empty.
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("servidorTls");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("huella");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("candado");
        // Start of the tooltip for an encrypted link, for example "TLSv1.3 ·
        // TLS_AES_256_GCM_SHA384 · ". Version and cipher are left open because both ends negotiate
        // them; each row adds the ending and the $ that closes the pattern.
        const QString cifrado = QStringLiteral("^TLSv1\\.[23] · TLS_\\w+ · ");
        QTest::newRow("verificar con las CA del sistema")
            << int(TlsMode::VerifyServer) << true << "127.0.0.1" << "" << ""
            << "Al verificar el certificado del servidor: el certificado no es de confianza" << "";
        QTest::newRow("verificar con la CA propia")
            << int(TlsMode::VerifyServer) << true << "127.0.0.1" << tls(QStringLiteral("ca.pem")) << "" << ""
            << cifrado + QStringLiteral("certificado verificado$");
        QTest::newRow("verificar con otra CA")
            << int(TlsMode::VerifyServer) << true << "127.0.0.1" << tls(QStringLiteral("otra-ca.pem")) << ""
            << "Al verificar el certificado del servidor: el certificado no es de confianza" << "";
        QTest::newRow("verificar un nombre que no es el suyo")
            << int(TlsMode::VerifyServer) << true << "127.0.0.2" << tls(QStringLiteral("ca.pem")) << ""
            << "Al verificar el certificado del servidor: el nombre «127.0.0.2» no coincide con el certificado" << "";
        QTest::newRow("huella correcta") << int(TlsMode::Pinned) << true << "127.0.0.1" << "" << huellaDelServidor()
                                         << "" << cifrado + QStringLiteral("huella comprobada$");
        // The same fingerprint in its bare form: "AB:CD" becomes "abcd". It must match as well as
        // the form with colons.
        QTest::newRow("huella sin dos puntos y en minúsculas")
            << int(TlsMode::Pinned) << true << "127.0.0.1" << ""
            << huellaDelServidor().remove(u':').toLower() << "" << cifrado + QStringLiteral("huella comprobada$");
        QString otra = huellaDelServidor();
        // Changes a single digit: A becomes B, and whatever else becomes A. The result always
        // differs from the real one but is still well-formed hexadecimal of the same length, so
        // the dialog accepts it and the refusal has to come from the comparison with the server's
        // certificate.
        otra[0] = otra[0] == u'A' ? u'B' : u'A';
        QTest::newRow("huella equivocada") << int(TlsMode::Pinned) << true << "127.0.0.1" << "" << otra
                                           << "Al verificar el certificado del servidor: la huella no coincide" << "";
        QTest::newRow("obligatorio sin TLS en el servidor")
            << int(TlsMode::Required) << false << "127.0.0.1" << "" << ""
            << "Al iniciar el cifrado: el servidor no ofrece TLS" << "";
        QTest::newRow("obligatorio con TLS") << int(TlsMode::Required) << true << "127.0.0.1" << "" << "" << ""
                                             << cifrado + QStringLiteral("servidor sin verificar$");
        QTest::newRow("preferido con TLS") << int(TlsMode::Preferred) << true << "127.0.0.1" << "" << "" << ""
                                           << cifrado + QStringLiteral("servidor sin verificar$");
        QTest::newRow("preferido sin TLS") << int(TlsMode::Preferred) << false << "127.0.0.1" << "" << "" << ""
                                           << "^Conexión sin cifrar$";
        // The server is the one with TLS, so a plain link here proves that the mode was obeyed and
        // not that TLS was lacking.
        QTest::newRow("sin cifrar aunque el servidor lo ofrezca")
            << int(TlsMode::Off) << true << "127.0.0.1" << "" << "" << "" << "^Conexión sin cifrar$";
    }
    void modos()
    {
        QFETCH(int, modo);
        QFETCH(bool, servidorTls);
        QFETCH(QString, servidor);
        QFETCH(QString, ca);
        QFETCH(QString, huella);
        QFETCH(QString, error);
        QFETCH(QString, candado);
        Programa p;
        Recolector cajas;
        // The row's flag picks the port, and with it the server: same address and user, with or
        // without TLS.
        QPointer<TformIncioSesion> d = inicioSesion(
            servidor, Ayudas::servicio(servidorTls ? "TARVENIX_TLS_PUERTO" : "TARVENIX_MYSQL_PORT"));
        Seguridad s;
        s.modo = TlsMode(modo);
        s.ca = ca;
        s.huella = huella;
        ponerSeguridad(d, s);
        const QString resultado = aceptar(d, cajas);
        if (error.isEmpty()) {
            QVERIFY2(resultado.isEmpty(), qPrintable(resultado));
            // The leading :: is needed: QFETCH declared a local string called candado, which hides
            // the function that reads the padlock.
            QVERIFY2(QRegularExpression(candado).match(::candado()).hasMatch(), qPrintable(::candado()));
            // Asked for TLS and not given it: the window says so.
            const QString aviso = TlsMode(modo) == TlsMode::Preferred && !servidorTls
                                      ? QStringLiteral("Conexión sin cifrar: el servidor no ofrece TLS.")
                                      : QString();
            // Compared on all the rows that connect, so an unwanted notice fails too. "Sin cifrar"
            // chosen by the user expects an empty panel; just the preferred mode on the plain
            // server expects the text.
            QCOMPARE(p.ventana->panel(0), aviso);
        } else {
            // Compared by its start, since what follows the reason may vary with the TLS library
            // or the system.
            QVERIFY2(resultado.startsWith(error), qPrintable(resultado));
            // The dialog stays, with what was typed; the new section was not written.
            QVERIFY(d && d->isVisible());
            QCOMPARE(d->ui->txtServidor->text(), servidor);
            QCOMPARE(d->seguridad().tls.mode, TlsMode(modo));
            // The section's name is looked for with ó as one Latin-1 byte here and as UTF-8 in the
            // next line, so the check holds whichever encoding the file is written in.
            QVERIFY(!Ayudas::leerBytes(rutaFicheroIni()).contains("Conexi\xf3n segura"));
            QVERIFY(!Ayudas::leerBytes(rutaFicheroIni()).contains("Conexión segura"));
            d->close();
        }
    }

    // A user whom the server knows by a client certificate gets in with it, and only with it.
    void certificadoDelCliente()
    {
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        // The user is changed after inicioSesion() has filled in the rest. With the right CA in
        // place the TLS step succeeds, so the refusal that follows comes from the server's account
        // check.
        escribir(d->ui->txtUsuario, QStringLiteral("tarvenix_cert"));
        Seguridad s;
        s.modo = TlsMode::VerifyServer;
        s.ca = tls(QStringLiteral("ca.pem"));
        ponerSeguridad(d, s);
        const QString sinCertificado = aceptar(d, cajas);
        QVERIFY2(sinCertificado.contains(QLatin1String("Access denied for user 'tarvenix_cert'")),
                 qPrintable(sinCertificado));
        QVERIFY(d && d->isVisible());

        // The dialog is still open after the refusal, so the same d is filled in again with one
        // difference, the certificate and its key. That makes the pair the sole cause of the
        // change in outcome.
        s.certificado = tls(QStringLiteral("cliente.pem"));
        s.clave = tls(QStringLiteral("cliente-key.pem"));
        ponerSeguridad(d, s);
        QCOMPARE(aceptar(d, cajas), QString());
        // CURRENT_USER() gives the account the server matched, with its host pattern, and not the
        // name the client sent; a fallback to some other account would show here.
        QCOMPARE(columna(md->tcNativoMySQL, QStringLiteral("SELECT CURRENT_USER()")),
                 QStringLiteral("tarvenix_cert@127.0.0.%"));
    }

    // The padlock tells what the server negotiated: the same version and cipher that the
    // server reports for that very connection.
    void elCandadoDiceLoQueDiceElServidor()
    {
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        QCOMPARE(aceptar(d, cajas), QString());
        // SESSION_STATUS describes the connection that asks, so the query has to go through md's
        // own connection; another one could have negotiated something else.
        const QString version = columna(md->tcNativoMySQL, QStringLiteral("SELECT VARIABLE_VALUE FROM "
                                                                           "information_schema.SESSION_STATUS WHERE "
                                                                           "VARIABLE_NAME = 'SSL_VERSION'"));
        const QString cifrado = columna(md->tcNativoMySQL, QStringLiteral("SELECT VARIABLE_VALUE FROM "
                                                                          "information_schema.SESSION_STATUS WHERE "
                                                                          "VARIABLE_NAME = 'SSL_CIPHER'"));
        // On a plain link this variable is empty. Checking it first keeps the next comparison from
        // being made with blank values.
        QVERIFY(version.startsWith(QLatin1String("TLSv1.")));
        // "Seguridad…" was never opened in this test, so the ending is also what a user gets by
        // default: encrypted, but with nobody's certificate checked.
        QCOMPARE(candado(), QStringLiteral("%1 · %2 · servidor sin verificar").arg(version, cifrado));
        // Disconnected: no padlock.
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        QCOMPARE(candado(), QStringLiteral("(sin candado)"));
    }

    // Every kind shows what protects its link.
    void candadoDeOtrasClases_data()
    {
        QTest::addColumn<QString>("origen");
        QTest::addColumn<QString>("candado");
        QTest::newRow("ODBC MariaDB, sin TLS") << Ayudas::servicio("TARVENIX_ODBC_MARIADB") << "Conexión sin cifrar";
        QTest::newRow("ODBC SQLite") << Ayudas::servicio("TARVENIX_ODBC_SQLITE") << "Conexión local, sin red";
    }
    void candadoDeOtrasClases()
    {
        QFETCH(QString, origen);
        QFETCH(QString, candado);
        Programa p;
        // This test skips the login dialog, so the kind of connection is set by hand before md is
        // told to connect. esperarConexion() returning an empty text means success, as with
        // aceptar().
        conexionActual.conexionODBC = true;
        QCOMPARE(esperarConexion([&] { md->conectarODBC(origen, QString(), QString()); }), QString());
        QCOMPARE(::candado(), candado);
    }

    // ~/.my.cnf as the mariadb client reads it: its CA is used when none is typed; one
    // typed in the dialog wins; the dialog shows where a value comes from.
    void opcionesDeMyCnf()
    {
        // Written before the program and the dialog exist, so the file is already there whenever
        // they come to read it.
        Ayudas::escribirBytes(m_home + QStringLiteral("/.my.cnf"),
                              "[client]\nssl-ca=" + tls(QStringLiteral("ca.pem")).toUtf8() + "\n");
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        // What the dialog shows of the file.
        Ayudas::alAbrirseModal([this](QWidget *modal) {
            auto *dialogo = qobject_cast<TformSeguridad *>(modal);
            QVERIFY(dialogo);
            // The path from the file appears as a placeholder, not as text: the field itself stays
            // empty, so the user can see the value without it being taken as typed.
            QCOMPARE(dialogo->ui->txtCA->placeholderText(), QStringLiteral("de ~/.my.cnf: ") + tls(QStringLiteral("ca.pem")));
            QVERIFY(dialogo->ui->lFichero->text().contains(QLatin1String("ssl-ca")));
            dialogo->reject();
        });
        d->ui->bSeguridad->click();
        // No CA is given here. modos() shows that the system's CAs don't vouch for this server, so
        // a verified certificate can be put down to the ssl-ca line of the file.
        Seguridad s;
        s.modo = TlsMode::VerifyServer;
        ponerSeguridad(d, s);
        QCOMPARE(aceptar(d, cajas), QString());
        QVERIFY2(candado().endsWith(QLatin1String("certificado verificado")), qPrintable(candado()));

        d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        // s keeps the verifying mode and gains a CA that didn't sign the server's certificate,
        // while the file still names the right one. The connect must fail; success would mean the
        // file had overruled the typed value.
        s.ca = tls(QStringLiteral("otra-ca.pem"));
        ponerSeguridad(d, s);
        QVERIFY(aceptar(d, cajas).startsWith(QLatin1String("Al verificar el certificado del servidor: el certificado no es de confianza")));
        d->close();
    }

    // The dialog explains each mode, starts on «Modo», shows a whole SHA-256 fingerprint,
    // refuses a malformed one before it reaches the settings, keeps none for other modes,
    // and opens beside the login window.
    void dialogoDeSeguridad()
    {
        // A plain widget of known place and size stands in for the login window, near the left
        // edge to leave room on its right.
        QWidget login;
        login.setGeometry(20, 40, 300, 200);
        login.show();
        // Geometry and focus can be trusted only once the window is on screen, hence this wait and
        // the one for the dialog.
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        ConexionSegura valor;
        valor.tls.mode = TlsMode::Pinned;
        TformSeguridad d(valor, QStringLiteral("servidor"), 3306, &login);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(QApplication::focusWidget(), d.ui->cbModo);
        const QRect pantalla = d.screen()->availableGeometry();
        QVERIFY(pantalla.contains(d.geometry().topLeft()));
        // Whether the dialog fits to the right of the login window with an 8-pixel gap. On a
        // 1920-wide screen, with no window frame, that leaves 1919 - 319 - 8 = 1592 pixels. The
        // comparison below works both ways: with room the windows must not overlap, without it
        // they are expected to.
        const bool cabe = pantalla.right() - login.frameGeometry().right() - 8 >= d.width();
        QCOMPARE(!d.geometry().intersects(login.frameGeometry()), cabe);
        QVERIFY2(d.geometry().right() <= pantalla.right(), qPrintable(QString::number(d.width())));
        // 32 pairs of digits and the 31 colons between them make 95 characters. The width is
        // measured in the field's own font, so a change of font or layout that would cut the
        // fingerprint fails here.
        const QString huellaEntera = QStringList(32, QStringLiteral("DD")).join(u':');
        QCOMPARE(huellaEntera.size(), 95);
        QVERIFY(d.ui->txtHuella->width() >= d.ui->txtHuella->fontMetrics().horizontalAdvance(huellaEntera));
        for (int modo = 0; modo < d.ui->cbModo->count(); ++modo) {
            d.ui->cbModo->setCurrentIndex(modo);
            QVERIFY(!d.ui->lExplicacion->text().isEmpty());
            QCOMPARE(d.ui->cbModo->itemData(modo, Qt::ToolTipRole).toString(), d.ui->lExplicacion->text());
        }

        struct Caso { QString huella; bool vale; };
        const QString sha256 = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                                              "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
        // In order: letters that aren't hexadecimal; two pairs, too short; 33 pairs, too long; the
        // right length of 95 with G as its last digit; a space as separator; then the accepted
        // ones. left(59) is 20 pairs and 19 colons, the length of a SHA-1, and the spaces around
        // it must be ignored.
        const Caso casos[] = {{QStringLiteral("12:34:zz"), false},
                              {QStringLiteral("AB:CD"), false},
                              {sha256 + QStringLiteral(":00"), false},
                              {sha256.left(94) + u'G', false},
                              {QStringLiteral("ab cd"), false},
                              {sha256, true},
                              {QString(sha256).remove(u':').toLower(), true},
                              {QStringLiteral("  ") + sha256.left(59) + QStringLiteral("  "), true}};
        for (const Caso &c : casos)
            QVERIFY2(TformSeguridad::huellaValida(c.huella) == c.vale, qPrintable(c.huella));

        d.ui->cbModo->setCurrentIndex(int(TlsMode::Pinned));
        d.ui->txtHuella->setText(QStringLiteral("12:34:zz"));
        QString error;
        // Armed before pressing OK, because the error box is modal. The text is kept by reference
        // and waited for afterwards, as the box may be handled later than the click.
        Ayudas::alAbrirseModal([&](QWidget *m) { error = leerYCerrar(m).texto; });
        d.ui->botones->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!error.isEmpty());
        QCOMPARE(error, QStringLiteral("La huella SHA-256 no es válida: son 32 pares de cifras hexadecimales separados "
                                       "por «:» (o 20, si es SHA-1)."));
        QVERIFY(d.isVisible());
        // A QDialog starts with this result, so together with being visible it shows that OK
        // neither accepted nor closed the dialog.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        d.ui->txtHuella->setText(sha256);
        QCOMPARE(d.valor().tls.fingerprint, sha256);
        // The text stays in the field, but valor() leaves it out when the mode isn't Pinned. A
        // fingerprint saved with another mode would look as if it were being checked.
        d.ui->cbModo->setCurrentIndex(int(TlsMode::Preferred));
        QCOMPARE(d.valor().tls.fingerprint, QString());
        d.ui->botones->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // What can be found wrong before connecting stops the accept: the message names the
    // step, the dialog keeps what was typed, and not a byte is written.
    void entradasIncorrectas_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("error");
        QTest::newRow("fichero de CA que no existe") << "ca" << "Al cargar las autoridades de certificación: no se puede leer";
        QTest::newRow("clave del cliente que no existe") << "clave" << "Al cargar la clave del cliente: no se puede leer";
        QTest::newRow("~/.my.cnf ilegible") << "mycnf" << "Al leer ~/.my.cnf: ";
        QTest::newRow("sin el programa ssh") << "sinssh" << "Al abrir el túnel SSH: no se encuentra el programa ssh";
        QTest::newRow("carpeta del túnel que no es privada") << "carpeta" << "Al abrir el túnel SSH: la carpeta ";
    }
    void entradasIncorrectas()
    {
        QFETCH(QString, caso);
        QFETCH(QString, error);
        // A settings file that already has content, with Latin-1 accents and Windows line ends. It
        // is compared whole at the end, so even a rewrite with the same values in another form
        // would be noticed.
        const QByteArray antes = "[Conexi\xf3n]\r\nRecordar usuario=0\r\n";
        Ayudas::escribirBytes(rutaFicheroIni(), antes);
        Seguridad s;
        s.modo = TlsMode::VerifyServer;
        if (caso == QLatin1String("ca"))
            s.ca = QStringLiteral("/no/existe/ca.pem");
        if (caso == QLatin1String("clave")) {
            // The certificate is a real one, so the missing key is the one thing that can stop
            // this row.
            s.certificado = tls(QStringLiteral("cliente.pem"));
            s.clave = QStringLiteral("/no/existe/cliente-key.pem");
        }
        const QString mycnf = m_home + QStringLiteral("/.my.cnf");
        if (caso == QLatin1String("mycnf")) {
            // Unreadable even to root: a folder where the file should be.
            Ayudas::escribirBytes(mycnf, "[client]\n");
            ::chmod(QFile::encodeName(mycnf).constData(), 0);
            // Root reads files whatever their mode, so taking the permissions away isn't enough.
            // The file has to go first, because mkpath() can't make a folder where a file stands.
            if (::geteuid() == 0) {
                QFile::remove(mycnf);
                QDir().mkpath(mycnf);
            }
        }
        if (caso == QLatin1String("sinssh")) {
            s.servidorSsh = QStringLiteral("tarvenix-bastion");
            // The name of an ssh host alone would find the tests' ssh; with this PATH the lookup
            // finds none. init() puts the value back before the next row.
            qputenv("PATH", "/nonexistent");
        }
        // The tunnel's folder is a link someone else could point elsewhere.
        QTemporaryDir otroRuntime;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // Restores the variable on every way out, including a failed QVERIFY, which returns at
        // once. Otherwise later tunnels would look for their folder inside a temporary one already
        // deleted.
        const auto restaurar = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtime); });
        if (caso == QLatin1String("carpeta")) {
            s.servidorSsh = QStringLiteral("tarvenix-bastion");
            // The target exists and belongs to this user, so nothing is missing or forbidden: what
            // must be refused is that "tarvenix" is a link.
            QVERIFY(QDir().mkpath(otroRuntime.filePath(QStringLiteral("ajena"))));
            QVERIFY(QFile::link(otroRuntime.filePath(QStringLiteral("ajena")), otroRuntime.filePath(QStringLiteral("tarvenix"))));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otroRuntime.path()));
        }
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        // "Recordar" is ticked so that a successful accept would save, which gives the unchanged
        // file below its meaning. The click lands 8 pixels from the left, on the box's mark, since
        // a check box ignores clicks on the blank space after its label.
        QTest::mouseClick(d->ui->opRecordar, Qt::LeftButton, {}, QPoint(8, d->ui->opRecordar->height() / 2));
        ponerSeguridad(d, s);
        // Five seconds instead of thirty: these errors are found before connecting, so there is no
        // network to wait for.
        const QString resultado = aceptar(d, cajas, 5000);
        QVERIFY2(resultado.startsWith(error), qPrintable(resultado));
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->ui->txtPuerto->text(), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()), antes);
        // The refusal must not leave md halfway through a connect, or the next attempt from the
        // same dialog would meet it.
        QVERIFY(!md->conectando());
        d->close();
    }

    // A settings file of a user who never opens "Seguridad…" loads, connects and is
    // written back byte for byte as it was.
    void ficheroDeAntesSinTocar()
    {
        // What the settings file holds in the password's place: a reference. The password itself
        // is put in the credential store under the key derived from it.
        const QString referencia = QStringLiteral("{llavero:1b2c3d4e-0000-4000-8000-000000000001}");
        bool escrito = false;
        CredentialStore::write(TformIncioSesion::claveDeReferencia(referencia), Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                               nullptr, [&](bool ok, const QString &) { escrito = ok; });
        // The store answers through the callback, so the test waits for it before opening the
        // dialog that will ask for the password. The callback writes to a local variable, one more
        // reason not to go on before it has run.
        QTRY_VERIFY(escrito);
        // The literal is cut after \xf1 because a hexadecimal escape takes as many digits as
        // follow: "\xf1a" would be read as one character. "\xf3n" needs no cut, since n isn't a
        // hexadecimal digit.
        const QByteArray fichero = "[Conexi\xf3n]\r\nRecordar usuario=1\r\nTipo de conexi\xf3n - Oracle=0\r\n"
                                   "Tipo de conexi\xf3n - MySQL=1\r\nTipo de conexi\xf3n - ODBC=0\r\nUsuario="
                                   + Ayudas::servicio("TARVENIX_MYSQL_USER").toLatin1() + "\r\nContrase\xf1" "a="
                                   + referencia.toLatin1() + "\r\nODBC=\r\nTipo BD=MySQL\r\nServicio=\r\n"
                                   "Protocolo=mysql-4.1\r\nPuerto=" + Ayudas::servicio("TARVENIX_MYSQL_PORT").toLatin1()
                                   + "\r\nServidor=" + Ayudas::servicio("TARVENIX_MYSQL_HOST").toLatin1() + "\r\nBD="
                                   + Ayudas::servicio("TARVENIX_MYSQL_DATABASE").toLatin1() + "\r\n";
        Ayudas::escribirBytes(rutaFicheroIni(), fichero);
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        // The remembered password arrives later than the dialog. Until the button is enabled a
        // click on it would be ignored, and aceptar() would run into its time-out.
        QTRY_VERIFY(d->ui->bAceptar->isEnabled());
        QCOMPARE(aceptar(d, cajas), QString());
        // The whole file is compared, so a security section added with default values would fail
        // just like a changed line.
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()), fichero);
    }

    // Settings set in "Seguridad…" are remembered with the rest once they have worked,
    // in a section of their own; the key's passphrase goes to the credential store.
    void seguridadRecordada()
    {
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_TLS_PUERTO"));
        QTest::mouseClick(d->ui->opRecordar, Qt::LeftButton, {}, QPoint(8, d->ui->opRecordar->height() / 2));
        Seguridad s;
        s.modo = TlsMode::Pinned;
        s.huella = huellaDelServidor();
        ponerSeguridad(d, s);
        QCOMPARE(aceptar(d, cajas), QString());
        // The mode is stored by name, not by its number in the enum. Renaming the stored word
        // would leave files already written with a mode that is no longer understood.
        QCOMPARE(leerIniCadena(ConexionSegura::kSeccion, QStringLiteral("Modo TLS"), QString()), QStringLiteral("Huella"));
        QCOMPARE(leerIniCadena(ConexionSegura::kSeccion, QStringLiteral("Huella"), QString()), huellaDelServidor());
        // The next opening starts from it.
        d = abrirInicioSesion();
        // Checked before connecting, while the dialog still shows what it loaded and nothing has
        // been typed in it.
        QCOMPARE(d->seguridad().tls.mode, TlsMode::Pinned);
        QTRY_VERIFY(d->ui->bAceptar->isEnabled());
        QCOMPARE(aceptar(d, cajas), QString());
        // Pinning works here without the fingerprint being typed again, so it came back from the
        // file together with the mode.
        QVERIFY(candado().endsWith(QLatin1String("huella comprobada")));
    }

    // Through the system's ssh: the tunnel is a Unix socket in a private folder (no TCP
    // port is opened), a killed ssh is noticed at once and the next statement builds
    // the tunnel again.
    void tunelSsh()
    {
        // Taken before the program starts; the later subtraction leaves the ports that appeared
        // since, whatever else was listening already.
        const QSet<QString> antes = puertosEscuchando();
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d =
            inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_MYSQL_PORT"));
        Seguridad s;
        s.servidorSsh = QStringLiteral("tarvenix-bastion");
        ponerSeguridad(d, s);
        QCOMPARE(aceptar(d, cajas), QString());
        QCOMPARE(candado(), QStringLiteral("Conexión sin cifrar · por el túnel SSH a tarvenix-bastion"));
        QCOMPARE(columna(md->tcNativoMySQL, QStringLiteral("SELECT 'por el túnel'")), QStringLiteral("por el túnel"));
        // Another sheet's session goes through the same tunnel, not a second one.
        HojaSQL *hoja = p.ventana->hojas()->nueva();
        hoja->editor()->setText(QStringLiteral("SELECT 'otra pestaña'"));
        p.ventana->accion(QStringLiteral("actEjecutarSQL"))->trigger();
        // The query runs in the background, so its grid is read once the sheet is no longer busy.
        QTRY_VERIFY_WITH_TIMEOUT(!hoja->ocupada(), 10000);
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("otra pestaña"));
        // Back to the first tab, so that the statements below run there and not in the sheet just
        // made.
        p.ventana->findChild<QTabWidget *>(QStringLiteral("tab"))->setCurrentIndex(0);
        QCOMPARE(puertosEscuchando() - antes, QSet<QString>());
        // This local hides the ssh() function for the rest of the test. The list is kept because
        // the pid file will be replaced: it gives the process to kill and the pid that the new
        // tunnel must not have.
        const QList<pid_t> ssh = procesosSsh();
        QCOMPARE(ssh.size(), 1);
        QFileInfo carpeta(SshTunnel::runtimeFolder());
        QCOMPARE(carpeta.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());

        ::kill(ssh.first(), SIGKILL);
        // SIGKILL gives ssh no chance to say goodbye, so the program must notice the end by
        // itself. No statement is sent in between, and the limit is one second: a loss found only
        // at the next query would fail.
        QTRY_VERIFY2_WITH_TIMEOUT(p.ventana->panel(0).startsWith(QStringLiteral("El túnel SSH se cerró")),
                                  qPrintable(p.ventana->panel(0)), 1000);
        // The next F9 builds the tunnel again and reconnects.
        QCOMPARE(ejecutar(QStringLiteral("SELECT 'otra vez'")), QStringList());
        QCOMPARE(p.ventana->grid()->model()->index(0, 0).data().toString(), QStringLiteral("otra vez"));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Conexión restablecida"));
        QCOMPARE(procesosSsh().size(), 1);
        // One pid file again but with a different pid, so the dead tunnel's file was cleared and a
        // new ssh really started.
        QVERIFY(procesosSsh().first() != ssh.first());

        // Disconnecting ends ssh.
        const pid_t segundo = procesosSsh().first();
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        // Signal 0 is not delivered; kill() just tells whether the process exists. A finished
        // child that hasn't been waited for still counts as existing, so this also requires the
        // program to have collected it.
        QTRY_VERIFY(::kill(segundo, 0) != 0);
        QVERIFY(procesosSsh().isEmpty());
    }

    // An unknown host key is shown with its fingerprint and refused unless the user
    // accepts it; accepted, ssh keeps it and connects.
    void claveDeServidorDesconocida()
    {
        // An empty list of known hosts makes the server's key unknown, however many times the test
        // has run before.
        Ayudas::escribirBytes(ssh(QStringLiteral("conocidos-nuevo")), QByteArray());
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_MYSQL_PORT"));
        Seguridad s;
        s.servidorSsh = QStringLiteral("tarvenix-bastion-nuevo");
        ponerSeguridad(d, s);
        QString pregunta;
        // contestar() reads this by reference when the box opens, so changing it later turns the
        // same handler from refusing to accepting. The & marks the shortcut letter and is part of
        // the button's text.
        QString respuesta = QStringLiteral("&Rechazar");
        auto *preguntas = qApp->findChild<PreguntasSsh *>();
        QVERIFY(preguntas);
        // The box is answered by its button, as a user would, as soon as it opens (before
        // the collector of error boxes sees it).
        const auto contestar = [&] {
            // The signal doesn't carry the box, so it is found among the visible top-level windows
            // by its title. Other message boxes are left for the collector.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *caja = qobject_cast<QMessageBox *>(w);
                if (!caja || !caja->isVisible() || caja->windowTitle() != QStringLiteral("Túnel SSH"))
                    continue;
                pregunta = caja->text();
                for (QAbstractButton *b : caja->buttons()) {
                    if (b->text() == respuesta)
                        b->click();
                }
            }
        };
        // The connection is kept so that it can be cut at the end: the lambda refers to local
        // variables, while its context object, the test class, outlives them.
        auto conexion = connect(preguntas, &PreguntasSsh::preguntaMostrada, this, contestar);
        const QString rechazada = aceptar(d, cajas);
        QVERIFY2(pregunta.contains(QLatin1String("fingerprint is SHA256:")), qPrintable(pregunta + u'|' + rechazada));
        QVERIFY2(rechazada.startsWith(QStringLiteral("Al abrir el túnel SSH: Host key verification failed")),
                 qPrintable(rechazada));
        // Still empty after the refusal, so the key wasn't stored; the next attempt must ask again
        // instead of passing silently.
        QCOMPARE(Ayudas::leerBytes(ssh(QStringLiteral("conocidos-nuevo"))), QByteArray());
        QVERIFY(d && d->isVisible());

        respuesta = QStringLiteral("&Aceptar la clave");
        QCOMPARE(aceptar(d, cajas), QString());
        QVERIFY(Ayudas::leerBytes(ssh(QStringLiteral("conocidos-nuevo"))).contains("ssh-ed25519"));
        disconnect(conexion);
    }

    // What goes wrong on the way to the server is said with its step, within the connect
    // time-out, and the dialog stays the user's.
    void fallosDelTunel_data()
    {
        QTest::addColumn<QString>("servidorSsh");
        QTest::addColumn<QString>("error");
        QTest::newRow("el servidor rechaza la clave")
            << "tarvenix-bastion-sin-clave" << "Al abrir el túnel SSH: root@127.0.0.1: Permission denied (publickey)";
        // Just the step is compared here, because the test doesn't fix the words for a time-out.
        // The clock in fallosDelTunel() checks the rest.
        QTest::newRow("un salto que no contesta") << "tarvenix-tras-salto-mudo"
                                                  << "Al abrir el túnel SSH: ";
    }
    void fallosDelTunel()
    {
        QFETCH(QString, servidorSsh);
        QFETCH(QString, error);
        // ssh logs in as the current user when none is given, so the expected text follows whoever
        // runs the tests. The row about the silent jump host has no "root@" and stays as it is.
        if (::geteuid() != 0)
            error.replace(QLatin1String("root@"), qEnvironmentVariable("USER") + u'@');
        // A jump host that takes the connection and never says a word.
        QTcpServer mudo;
        // With no port given, the system picks a free one. Connections are completed by the system
        // itself and nothing here reads or writes, so ssh waits for a greeting that never comes.
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        // The first arg() fills %1 and %2 together and the second fills %3, the port of the silent
        // server. Both rows write the file, but just the one named after the jump uses these
        // hosts.
        Ayudas::escribirBytes(ssh(QStringLiteral("extra/salto.conf")),
                              QStringLiteral("Host tarvenix-tras-salto-mudo\n  HostName 127.0.0.1\n  Port %1\n"
                                             "  ProxyJump tarvenix-salto-mudo\n  UserKnownHostsFile %2\n"
                                             "Host tarvenix-salto-mudo\n  HostName 127.0.0.1\n  Port %3\n")
                                  .arg(Ayudas::servicio("TARVENIX_SSH_PUERTO"), ssh(QStringLiteral("conocidos")))
                                  .arg(mudo.serverPort())
                                  .toUtf8());
        // Set before the program starts. Without it the row with the silent host would last as
        // long as the default time-out, and the limit checked below would have no known base.
        escribirIniCadena(QStringLiteral("Conexión avanzada"), QStringLiteral("Tiempo de conexión"), QStringLiteral("3"));
        Programa p;
        Recolector cajas;
        QPointer<TformIncioSesion> d = inicioSesion(QStringLiteral("127.0.0.1"), Ayudas::servicio("TARVENIX_MYSQL_PORT"));
        Seguridad s;
        s.servidorSsh = servidorSsh;
        ponerSeguridad(d, s);
        QElapsedTimer reloj;
        reloj.start();
        const QString resultado = aceptar(d, cajas);
        QVERIFY2(resultado.startsWith(error), qPrintable(resultado));
        // The connect time-out (3 s here), and ssh's own two seconds on top at most.
        QVERIFY2(reloj.elapsed() < 6500, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(d && d->isVisible() && d->ui->bAceptar->isEnabled());
        // A failed attempt must also clear away its ssh and pid file, or each retry from the
        // dialog would leave another one behind.
        QVERIFY(procesosSsh().isEmpty());
        d->close();
    }

    // The end of a tunnel is told by the line that says why, not by a notice ssh wrote
    // on its way.
    void lineasDeSsh_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("clave añadida") << "Warning: Permanently added '[127.0.0.1]:2222' (ED25519) to the list of known hosts."
                                       << true;
        // It starts with "Warning:" like the row above, yet tells why a tunnel failed. Deciding by
        // that word alone would hide the reason from the user.
        QTest::newRow("reenvio fallido") << "Warning: remote port forwarding failed for listen port 80" << false;
        QTest::newRow("conexion cerrada") << "Connection to 127.0.0.1 closed by remote host." << false;
        QTest::newRow("permiso") << "root@127.0.0.1: Permission denied (publickey)." << false;
    }
    void lineasDeSsh()
    {
        QFETCH(QString, linea);
        QFETCH(bool, aviso);
        QCOMPARE(SshTunnel::isNotice(linea), aviso);
    }

    // An ssh left running by a program that ended without closing it is ended at the
    // next start.
    void sshHuerfanoTerminaAlArrancar()
    {
        // Named like the program's own tunnels, so that it falls within what endOrphans() looks
        // through. The 999999 is repeated in the pid file's second field, and both must agree with
        // each other.
        const QString socket = SshTunnel::runtimeFolder() + QStringLiteral("/tunel-999999-1.sock");
        QProcess huerfano;
        huerfano.setProgram(QStringLiteral("ssh"));
        // -N runs no remote command, so ssh does nothing but hold the forward, and BatchMode keeps
        // it from stopping at a question. Nobody connects to the socket, so the port it points to
        // is never reached.
        huerfano.setArguments({QStringLiteral("-N"), QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                               QStringLiteral("-L"), socket + QStringLiteral(":127.0.0.1:1"),
                               QStringLiteral("tarvenix-bastion")});
        huerfano.start();
        QVERIFY(huerfano.waitForStarted());
        // The socket appears when ssh has logged in and set up the forward. Waiting for it means
        // that the orphan is a working tunnel, and that the later check of its removal has
        // something to look at.
        QTRY_VERIFY(QFileInfo::exists(socket));
        // Written by hand in the layout that procesosSsh() reads: ssh's pid first, a space, then
        // the second number, and the socket's path on the next line.
        Ayudas::escribirBytes(SshTunnel::runtimeFolder() + QStringLiteral("/tunel-999999-1.pid"),
                              QByteArray::number(huerfano.processId()) + " 999999\n" + QFile::encodeName(socket) + '\n');
        SshTunnel::endOrphans();
        QVERIFY(huerfano.waitForFinished(3000));
        // The socket must go as well as the process: ssh won't listen on a path that already
        // exists unless told to replace it.
        QVERIFY(!QFileInfo::exists(socket));
        QVERIFY(procesosSsh().isEmpty());
    }
};

QTEST_MAIN(PruebaSeguridad)
#include "tst_seguridad.moc"
