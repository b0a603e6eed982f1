/*
 * Lets the user edit the TLS and SSH tunnel settings of a connection. The constructor copies a
 * ConexionSegura into the widgets, and valor() builds a new one from what they hold. The chosen
 * TlsMode decides which boxes are enabled; positions in the mode list and values of the enum are
 * cast to each other, so their orders must match. A fingerprint is fetched by a BackgroundTask:
 * the click checks and copies its input, the task connects, and its reply updates the widgets and
 * asks the user to confirm. The flag m_obteniendo keeps the fetch button disabled meanwhile.
 */
#include "UnidadSeguridad.h"
#include "ui_UnidadSeguridad.h"

#include "UnidadModuloDatos.h"
#include "mensajes/Mensajes.h"
#include "platform/Async.h"
#include "platform/db/mysql/TlsProbe.h"
#include "settings/UnidadProcedimientos.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>

// The server and port are kept as they were when the dialog was made: the fetch connects to them
// and the confirmation names that server.
TformSeguridad::TformSeguridad(const ConexionSegura &valor, const QString &servidor, int puerto, QWidget *parent)
    : QDialog(parent), ui(new Ui::TformSeguridad), m_servidor(servidor), m_puerto(puerto)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formSeguridad"));
    ui->botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    ui->botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    // Goes through aceptar() rather than straight to accept(), so an invalid fingerprint can keep
    // the dialog open.
    connect(ui->botones, &QDialogButtonBox::accepted, this, Mensajes::manejador(this, &TformSeguridad::aceptar));
    connect(ui->botones, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The modes are listed in the order of TlsMode; each says what it does.
    for (int modo = 0; modo < ui->cbModo->count(); ++modo)
        ui->cbModo->setItemData(modo, explicacion(TlsMode(modo)), Qt::ToolTipRole);
    ui->cbModo->setCurrentIndex(int(valor.tls.mode));
    // A SHA-256 fingerprint is 95 characters with its colons: all of them show.
    const QString muestra = QStringList(32, QStringLiteral("DD")).join(u':');
    // 32 pairs with 31 colons between them give 64 + 31 = 95 characters, measured in the box's own
    // font.
    ui->txtHuella->setMinimumWidth(ui->txtHuella->fontMetrics().horizontalAdvance(muestra) + 16);
    ui->cbModo->setFocus();
    ui->txtCA->setText(valor.tls.caFile);
    ui->txtHuella->setText(valor.tls.fingerprint);
    ui->txtCertificado->setText(valor.tls.certFile);
    ui->txtClave->setText(valor.tls.keyFile);
    ui->txtFrase->setText(valor.tls.keyPassphrase);
    ui->grTunel->setChecked(valor.tunel);
    ui->txtServidorSsh->setText(valor.servidorSsh);
    ui->txtUsuarioSsh->setText(valor.usuarioSsh);
    // A port of 0 means none was given and shows as an empty box; valor() gives 0 again when the
    // text yields no number.
    ui->txtPuertoSsh->setText(valor.puertoSsh > 0 ? QString::number(valor.puertoSsh) : QString());

    connect(ui->cbModo, &QComboBox::currentIndexChanged, this, &TformSeguridad::modoCambiado);
    connect(ui->bCA, &QToolButton::clicked, this,
            [this] { elegirFichero(ui->txtCA, QStringLiteral("Autoridades de certificación")); });
    connect(ui->bCertificado, &QToolButton::clicked, this,
            [this] { elegirFichero(ui->txtCertificado, QStringLiteral("Certificado del cliente")); });
    connect(ui->bClave, &QToolButton::clicked, this,
            [this] { elegirFichero(ui->txtClave, QStringLiteral("Clave del cliente")); });
    connect(ui->bObtenerHuella, &QPushButton::clicked, this,
            Mensajes::manejador(this, &TformSeguridad::bObtenerHuellaClick));
    // The mode was set before its signal was connected, so the explanation and the enabled boxes
    // are brought into line with it here.
    modoCambiado();
    mostrarFichero();
}

// The task has to end before the widgets are deleted. As a member, m_obtener would otherwise be
// destroyed only after this body, when ui is already gone.
TformSeguridad::~TformSeguridad()
{
    // A fetch on its way stops within a moment.
    m_obtener.reset();
    delete ui;
}

// Reads the widgets as they stand and checks nothing; the fingerprint is checked in aceptar(). The
// fetch calls this too, while the dialog is still being edited.
ConexionSegura TformSeguridad::valor() const
{
    ConexionSegura v;
    // currentIndex() is -1 when nothing is chosen; the clamp turns that into 0.
    v.tls.mode = TlsMode(std::clamp(ui->cbModo->currentIndex(), 0, int(TlsMode::Pinned)));
    v.tls.caFile = ui->txtCA->text().trimmed();
    // The fingerprint belongs to its mode: another mode keeps none in the settings.
    if (v.tls.mode == TlsMode::Pinned)
        v.tls.fingerprint = ui->txtHuella->text().trimmed();
    v.tls.certFile = ui->txtCertificado->text().trimmed();
    v.tls.keyFile = ui->txtClave->text().trimmed();
    // Not trimmed, unlike the other texts: a space at either end may belong to the passphrase.
    v.tls.keyPassphrase = ui->txtFrase->text();
    v.tunel = ui->grTunel->isChecked();
    v.servidorSsh = ui->txtServidorSsh->text().trimmed();
    v.usuarioSsh = ui->txtUsuarioSsh->text().trimmed();
    v.puertoSsh = textoAEntero(ui->txtPuertoSsh->text().trimmed()).value_or(0);
    return v;
}

QString TformSeguridad::explicacion(TlsMode modo)
{
    // There is no default case, so a compiler can warn about a mode that has no text. A value
    // outside the enum, such as -1, leaves the switch and gives an empty string.
    switch (modo) {
    case TlsMode::Off:
        return QStringLiteral("La conexión no se cifra, aunque el servidor lo admita.");
    case TlsMode::Preferred:
        return QStringLiteral("Se cifra si el servidor lo ofrece; si no, se conecta sin cifrar. No comprueba "
                              "quién es el servidor.");
    case TlsMode::Required:
        return QStringLiteral("Se cifra o no se conecta. No comprueba quién es el servidor.");
    case TlsMode::VerifyServer:
        return QStringLiteral("Se cifra y el certificado del servidor debe estar firmado por una de las autoridades "
                              "y llevar su nombre.");
    case TlsMode::Pinned:
        return QStringLiteral("Se cifra y el certificado del servidor debe ser el de esta huella (sirve para "
                              "certificados propios).");
    }
    return {};
}

bool TformSeguridad::huellaValida(const QString &huella)
{
    // Whole pairs only, with an optional colon before each pair after the first: «AB:CD» and
    // «ABCD» match, «ABC» and «AB:» do not.
    static const QRegularExpression forma(QStringLiteral("^[0-9A-Fa-f]{2}(:?[0-9A-Fa-f]{2})*$"));
    const QString texto = huella.trimmed();
    // The pattern accepts any number of pairs, so the length is checked apart: 32 pairs are 64
    // digits and 20 pairs are 40.
    const qsizetype digitos = TlsProbe::normalized(texto).size();
    return forma.match(texto).hasMatch() && (digitos == 64 || digitos == 40);
}

void TformSeguridad::aceptar()
{
    // Text left in the box under another mode does not hold up the closing, since valor() drops
    // it.
    if (TlsMode(ui->cbModo->currentIndex()) == TlsMode::Pinned && !huellaValida(ui->txtHuella->text())) {
        // The focus moves before the modal message opens, so the user is back in the fingerprint
        // box once it closes.
        ui->txtHuella->setFocus();
        Mensajes::mostrarError(QStringLiteral("La huella SHA-256 no es válida: son 32 pares de cifras hexadecimales "
                                              "separados por «:» (o 20, si es SHA-1)."));
        return;
    }
    accept();
}

void TformSeguridad::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Beside the login window rather than over it, where the screen has room.
    QWidget *padre = parentWidget() ? parentWidget()->window() : nullptr;
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored; the dialog then stays where the user left it.
    if (!padre || event->spontaneous())
        return;
    const QRect pantalla = padre->screen() ? padre->screen()->availableGeometry() : QRect();
    const QRect marco = padre->frameGeometry();
    // This window's frame is not drawn yet: the login window's tells how wide one is.
    const int ancho = width() + (marco.width() - padre->width());
    // QRect::right() is the last pixel inside, hence the + 1 in the comparisons. With the login
    // window from 100 to 499, a width of 500 and a screen from 0 to 1919, x is 507 and 507 + 500 =
    // 1007 fits.
    QPoint sitio(marco.right() + 8, marco.top());
    if (sitio.x() + ancho > pantalla.right() + 1)
        sitio.setX(marco.left() - 8 - ancho);
    // No room on either side: against the screen's edge farther from the login window.
    if (sitio.x() < pantalla.left()) {
        // On a screen from 0 to 999 those windows fit on neither side: 1007 passes 1000, and 100 -
        // 8 - 500 is -408. The right has 500 pixels free against 100 on the left, so x becomes
        // 1000 - 500 = 500.
        const bool derecha = pantalla.right() - marco.right() >= marco.left() - pantalla.left();
        sitio.setX(derecha ? std::max(pantalla.left(), pantalla.right() + 1 - ancho) : pantalla.left());
    }
    // std::clamp needs its upper bound not to lie below the lower one; the inner max ensures that
    // for a dialog taller than the screen, which then starts at the top.
    sitio.setY(std::clamp(sitio.y(), pantalla.top(), std::max(pantalla.top(), pantalla.bottom() - height())));
    move(sitio);
}

// Runs when the mode changes and also when a fetch ends, because the fetch button depends on both
// the mode and m_obteniendo.
void TformSeguridad::modoCambiado()
{
    const auto modo = TlsMode(ui->cbModo->currentIndex());
    ui->lExplicacion->setText(explicacion(modo));
    const bool cifrado = modo != TlsMode::Off;
    // The casts give the list a single element type; the widgets are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(ui->lCA), static_cast<QWidget *>(ui->txtCA), static_cast<QWidget *>(ui->bCA)})
        w->setEnabled(modo == TlsMode::VerifyServer);
    for (QWidget *w : {static_cast<QWidget *>(ui->lHuella), static_cast<QWidget *>(ui->txtHuella)})
        w->setEnabled(modo == TlsMode::Pinned);
    for (QWidget *w : {static_cast<QWidget *>(ui->lCertificado), static_cast<QWidget *>(ui->txtCertificado),
                       static_cast<QWidget *>(ui->bCertificado), static_cast<QWidget *>(ui->lClave),
                       static_cast<QWidget *>(ui->txtClave), static_cast<QWidget *>(ui->bClave),
                       static_cast<QWidget *>(ui->lFrase), static_cast<QWidget *>(ui->txtFrase)})
        w->setEnabled(cifrado);
    // Enabled in each encrypted mode, not just Pinned: confirming a fetched fingerprint switches
    // the mode to Pinned.
    ui->bObtenerHuella->setEnabled(cifrado && !m_obteniendo);
}

void TformSeguridad::elegirFichero(QLineEdit *caja, const QString &titulo)
{
    // The box's text is where the file dialog starts. Cancelling returns an empty string, and the
    // box then keeps its text.
    const QString ruta = QFileDialog::getOpenFileName(this, titulo, caja->text(),
                                                      QStringLiteral("Certificados y claves (*.pem *.crt *.key);;Todos (*)"));
    if (!ruta.isEmpty())
        caja->setText(ruta);
}

// Sets only placeholders and a label, not the texts of the boxes, so nothing from the option files
// gets into valor().
void TformSeguridad::mostrarFichero()
{
    // What the user's option files give shows in the empty boxes; what is typed wins.
    const OptionFileTls fichero = MySqlTls::optionFileTls();
    const QString de = QStringLiteral("de ~/.my.cnf: %1");
    const QString ca = !fichero.caFile.isEmpty() ? fichero.caFile : fichero.caPath;
    ui->txtCA->setPlaceholderText(ca.isEmpty() ? QStringLiteral("las del sistema") : de.arg(ca));
    if (!fichero.certFile.isEmpty())
        ui->txtCertificado->setPlaceholderText(de.arg(fichero.certFile));
    if (!fichero.keyFile.isEmpty())
        ui->txtClave->setPlaceholderText(de.arg(fichero.keyFile));
    QStringList notas;
    if (!ca.isEmpty())
        notas << QStringLiteral("autoridades (ssl-ca) %1").arg(ca);
    if (!fichero.certFile.isEmpty())
        notas << QStringLiteral("certificado del cliente (ssl-cert)");
    if (!fichero.keyFile.isEmpty())
        notas << QStringLiteral("clave del cliente (ssl-key)");
    if (fichero.verify)
        notas << QStringLiteral("verificar el servidor (ssl-verify-server-cert)");
    if (!fichero.fingerprint.isEmpty())
        notas << QStringLiteral("huella (ssl-fp)");
    // With just a certificate and a key in the option files, the label ends in «certificado del
    // cliente (ssl-cert); clave del cliente (ssl-key).»
    ui->lFichero->setVisible(!notas.isEmpty());
    ui->lFichero->setText(QStringLiteral("Tomado de ~/.my.cnf, salvo lo que se escriba aquí: ") + notas.join(QStringLiteral("; "))
                          + u'.');
}

void TformSeguridad::bObtenerHuellaClick()
{
    // Thrown rather than shown: the slot runs under proteger(), which displays it. It comes before
    // the flag, button and cursor change, so there is nothing to undo.
    if (m_servidor.trimmed().isEmpty())
        throw Error(QStringLiteral("Escriba antes el servidor en la ventana de inicio de sesión"));
    const ConexionSegura ahora = valor();
    // An empty optional here means a direct connection, without a tunnel.
    std::optional<SshTunnelSettings> tunel = ahora.ajustesTunel();
    if (tunel) {
        ahora.comprobar();
        tunel->targetHost = m_servidor;
        // 3306 is MySQL's standard port, used when the login window gave none.
        tunel->targetPort = m_puerto > 0 ? m_puerto : 3306;
        tunel->connectSeconds = Tmd::tiemposDeEspera().connectSeconds;
    }
    TlsProbe::Target destino;
    destino.host = m_servidor.trimmed();
    destino.port = m_puerto > 0 ? m_puerto : 3306;
    const int segundos = Tmd::tiemposDeEspera().connectSeconds;
    m_obtener = std::make_unique<BackgroundTask>(this);
    // Changing the mode during the fetch runs modoCambiado(), which would enable the button again
    // if this flag were not set.
    m_obteniendo = true;
    ui->bObtenerHuella->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The task uses its own copies of the target, tunnel and timeout and touches no widget; that
    // is left to the reply. It is mutable because a tunnel sets the socket in the copy of destino.
    m_obtener->start(QStringLiteral("la huella del servidor"), [this, destino, tunel, segundos](const BackgroundTask::Context &c) mutable {
        QString huella, descripcion, error;
        try {
            // Declared outside the if so that the tunnel lives until the fetch is over.
            std::unique_ptr<SshTunnel> camino;
            if (tunel) {
                camino = std::make_unique<SshTunnel>(*tunel);
                destino.socket = camino->socketPath(&c.cancelFlag());
            }
            const TlsProbe::Result r = TlsProbe::fetch(destino, segundos, nullptr, &c.cancelFlag());
            huella = TlsProbe::sha256(r.certificate);
            descripcion = QStringLiteral("Sujeto: %1\nEmisor: %2\nVálido hasta: %3")
                              .arg(r.certificate.subjectDisplayName(), r.certificate.issuerDisplayName(),
                                   QLocale(QLocale::Spanish).toString(r.certificate.expiryDate().toLocalTime(),
                                                                      QStringLiteral("dd/MM/yyyy")));
        } catch (const Error &e) {
            error = e.message();
        }
        c.reply([this, huella, descripcion, error] {
            // Cleared before modoCambiado(), which would otherwise leave the button disabled.
            m_obteniendo = false;
            unsetCursor();
            modoCambiado();
            if (!error.isEmpty())
                Mensajes::mostrarError(error);
            else
                huellaObtenida(huella, descripcion);
        });
    });
}

void TformSeguridad::huellaObtenida(const QString &huella, const QString &descripcion)
{
    // Passing the three texts to one arg() call replaces the markers in a single pass, so a «%1»
    // inside the certificate's names stays as it is.
    QMessageBox pregunta(QMessageBox::Question, QStringLiteral("Huella del servidor"),
                         QStringLiteral("El servidor %1 presenta este certificado:\n\n%2\n\nHuella SHA-256:\n%3\n\n"
                                        "Compruebe la huella con la del administrador del servidor. ¿Es la misma?")
                             .arg(m_servidor, descripcion, huella),
                         QMessageBox::NoButton, this);
    QPushButton *si = pregunta.addButton(QStringLiteral("&Sí, confiar en él"), QMessageBox::AcceptRole);
    pregunta.addButton(QStringLiteral("&No"), QMessageBox::RejectRole);
    // The last button, «No», is the default, so pressing Enter alone does not accept the
    // certificate.
    pregunta.setDefaultButton(qobject_cast<QPushButton *>(pregunta.buttons().constLast()));
    pregunta.exec();
    // Closing the box with Escape also ends here, and the fingerprint and mode stay as they were.
    if (pregunta.clickedButton() != si)
        return;
    // When the mode was another one, the second line fires modoCambiado(), which enables the box
    // just filled.
    ui->txtHuella->setText(huella);
    ui->cbModo->setCurrentIndex(int(TlsMode::Pinned));
}
