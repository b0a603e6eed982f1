#include "UnidadPeticionUsuario.h"
#include "ui_UnidadPeticionUsuario.h"

#include "OrigenesODBC.h"
#include "UnidadModuloDatos.h"
#include "UnidadSeguridad.h"
#include "mensajes/Mensajes.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/db/Connection.h"
#include "platform/db/oci/OciLibrary.h"
#include "settings/UnidadProcedimientos.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <QKeyEvent>
#include <QLayout>
#include <QStatusTipEvent>
#include <QStyle>

TformIncioSesion *formIncioSesion = nullptr;

namespace {

const QString kSeccion = QStringLiteral("Conexión");

} // namespace

TformIncioSesion::TformIncioSesion(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformIncioSesion)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formIncioSesion"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A fixed size that fits the texts in the desktop's fonts.
    setMinimumSize(320, 319);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->bAceptar->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->bCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->txtServicio->clear();
    ui->txtPuerto->clear();
    ui->txtODBC->setCurrentIndex(-1);
    // The installed client speaks every generation offered: the first one connects.
    ui->txtProtocolo->setCurrentIndex(0);
    ui->lServicio->hide();
    ui->txtServicio->hide();
    ui->lODBC->hide();
    ui->txtODBC->hide();
    ui->lVersion->hide();
    ui->txtProtocolo->hide();
    ui->lPuerto->hide();
    ui->txtPuerto->hide();

    using Mensajes::manejador;
    // Tab reaches the kind that is checked, not the first one; the arrows move among them.
    const auto soloLaMarcadaConTab = [this] {
        for (QRadioButton *boton : {ui->opNativoOracle, ui->opNativoMySQL, ui->opODBC})
            boton->setFocusPolicy(boton->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton *boton : {ui->opNativoOracle, ui->opNativoMySQL, ui->opODBC}) {
        connect(boton, &QRadioButton::toggled, this, [this, soloLaMarcadaConTab](bool marcado) {
            soloLaMarcadaConTab();
            if (marcado)
                Mensajes::proteger([this] { opNativoOracleClick(); });
        });
    }
    soloLaMarcadaConTab();
    // Only what the user types or picks runs the change handler.
    for (QComboBox *caja : {ui->txtODBC, ui->txtServicio}) {
        connect(caja->lineEdit(), &QLineEdit::textEdited, this, manejador(this, &TformIncioSesion::txtODBCChange));
        connect(caja, &QComboBox::activated, this, manejador(this, &TformIncioSesion::txtODBCChange));
    }
    // A password typed while the credential store is still asked wins over the stored one.
    connect(ui->txtContrasena, &QLineEdit::textEdited, this, [this] { esperarLlavero(false); });
    connect(ui->bAceptar, &QPushButton::clicked, this, manejador(this, &TformIncioSesion::bAceptarClick));
    connect(ui->bCancelar, &QPushButton::clicked, this, manejador(this, &TformIncioSesion::bCancelarClick));
    connect(ui->bSeguridad, &QPushButton::clicked, this, manejador(this, &TformIncioSesion::bSeguridadClick));

    // The connect runs in the background; the dialog closes once it succeeds.
    connect(md, &Tmd::conectado, this, [this] {
        if (!m_conectando)
            return;
        conectando(false);
        // What protects the link is remembered once it has worked.
        if (m_sinGuardar.isEmpty())
            Mensajes::proteger([this] { guardarSeguridad(); });
        accept();
        if (!m_sinGuardar.isEmpty())
            QTimer::singleShot(0, md, [texto = m_sinGuardar] { Mensajes::mostrarError(texto); });
    });
    connect(md, &Tmd::errorAlConectar, this, [this](const QString &mensaje) {
        if (!m_conectando)
            return;
        conectando(false);
        Mensajes::mostrarError(mensaje);
    });
}

TformIncioSesion::~TformIncioSesion()
{
    if (formIncioSesion == this)
        formIncioSesion = nullptr;
    delete ui;
}

bool TformIncioSesion::event(QEvent *event)
{
    // Hints reach the main window's status bar, as every hint of the program does.
    if (event->type() == QEvent::StatusTip) {
        emit pista(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::ToolTip)
        return true;
    return QDialog::event(event);
}

void TformIncioSesion::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancelar button; the close box only closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->bCancelar->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TformIncioSesion::setVisible(bool visible)
{
    if (visible && !m_abierto) {
        m_abierto = true;
        Mensajes::proteger([this] { FormShow(); });
        ui->txtUsuario->setFocus();
    }
    QDialog::setVisible(visible);
}

void TformIncioSesion::marcar(QRadioButton *boton, bool marcado)
{
    if (!marcado || boton->isChecked())
        return;
    {
        const QSignalBlocker bloqueo(boton);
        boton->setChecked(true);
    }
    opNativoOracleClick();
}

bool TformIncioSesion::esReferencia(const QString &valor)
{
    static const QRegularExpression forma(QStringLiteral("^\\{llavero:[0-9A-Za-z-]+\\}$"));
    return forma.match(valor).hasMatch();
}

QString TformIncioSesion::claveDeReferencia(const QString &referencia)
{
    return QStringLiteral("Conexión ") + referencia.mid(9, referencia.size() - 10);
}

void TformIncioSesion::leerContrasenaRecordada()
{
    const QString guardada = leerIniCadena(kSeccion, QStringLiteral("Contraseña"), QString());
    // A reference is never a password: without its entry the box stays empty.
    if (!esReferencia(guardada)) {
        ui->txtContrasena->setText(guardada);
        return;
    }
    // The store may ask the person at the desktop first; the dialog goes on meanwhile.
    ui->txtContrasena->clear();
    esperarLlavero(true);
    CredentialStore::read(claveDeReferencia(guardada), this, [this](std::optional<QString> contrasena) {
        if (!m_esperandoLlavero)
            return;
        esperarLlavero(false);
        if (contrasena)
            ui->txtContrasena->setText(*contrasena);
    });
}

void TformIncioSesion::esperarLlavero(bool esperando)
{
    m_esperandoLlavero = esperando;
    ui->txtContrasena->setPlaceholderText(esperando ? QStringLiteral("Esperando al llavero…") : QString());
    actualizarAceptar();
}

namespace {

// Puts a secret in the credential store and returns the reference that the settings
// file keeps under seccion/clave in its place; an empty secret forgets the entry.
QString guardarEnLlavero(const QString &seccion, const QString &clave, const QString &secreto, const QString &queEs)
{
    QString referencia = leerIniCadena(seccion, clave, QString());
    if (secreto.isEmpty()) {
        if (TformIncioSesion::esReferencia(referencia))
            CredentialStore::remove(TformIncioSesion::claveDeReferencia(referencia));
        return {};
    }
    // The entry keeps its name from one accept to the next.
    if (!TformIncioSesion::esReferencia(referencia))
        referencia = QStringLiteral("{llavero:") + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'}';
    // The connect does not wait for the store, which may be asking the person first.
    // A secret the store does not take is not remembered at all, and the window says so.
    Tmd *modulo = md;
    CredentialStore::write(TformIncioSesion::claveDeReferencia(referencia), secreto, modulo,
                           [modulo, referencia, seccion, clave, queEs](bool ok, const QString &error) {
                               if (ok)
                                   return;
                               Mensajes::proteger([&] {
                                   if (leerIniCadena(seccion, clave, QString()) == referencia)
                                       escribirIniCadena(seccion, clave, QString());
                               });
                               emit modulo->aviso(
                                   QStringLiteral("%1 no se ha recordado: el llavero no la guardó (%2)").arg(queEs, error));
                           });
    return referencia;
}

} // namespace

QString TformIncioSesion::contrasenaParaGuardar() const
{
    return guardarEnLlavero(kSeccion, QStringLiteral("Contraseña"), ui->txtContrasena->text(), QStringLiteral("La contraseña"));
}

void TformIncioSesion::olvidarContrasena() const
{
    const QString guardada = leerIniCadena(kSeccion, QStringLiteral("Contraseña"), QString());
    if (esReferencia(guardada))
        CredentialStore::remove(claveDeReferencia(guardada));
}

void TformIncioSesion::leerSeguridadRecordada()
{
    m_seguridad = ConexionSegura::leer();
    const QString guardada = std::exchange(m_seguridad.tls.keyPassphrase, QString());
    if (!esReferencia(guardada))
        return;
    CredentialStore::read(claveDeReferencia(guardada), this, [this](std::optional<QString> frase) {
        if (frase && m_seguridad.tls.keyPassphrase.isEmpty())
            m_seguridad.tls.keyPassphrase = *frase;
    });
}

void TformIncioSesion::guardarSeguridad() const
{
    // Only for a user who set something there: other files stay as they were.
    if (!ui->opRecordar->isChecked() || !ui->opNativoMySQL->isChecked()
        || (m_seguridad.porDefecto() && !ConexionSegura::seccionEscrita()))
        return;
    m_seguridad.escribir(guardarEnLlavero(ConexionSegura::kSeccion, ConexionSegura::kClaveFrase,
                                          m_seguridad.tls.keyPassphrase, QStringLiteral("La frase de la clave")));
}

void TformIncioSesion::bSeguridadClick()
{
    TformSeguridad dialogo(m_seguridad, ui->txtServidor->text(), textoAEntero(ui->txtPuerto->text()).value_or(3306), this);
    if (dialogo.exec() == QDialog::Accepted)
        m_seguridad = dialogo.valor();
}

void TformIncioSesion::conectando(bool enCurso)
{
    m_conectando = enCurso;
    actualizarAceptar();
    if (enCurso)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TformIncioSesion::actualizarAceptar()
{
    ui->bAceptar->setEnabled(!m_conectando && !m_esperandoLlavero);
}

void TformIncioSesion::FormShow()
{
    ui->opRecordar->setChecked(leerIniBool(kSeccion, QStringLiteral("Recordar usuario"), false));
    if (ui->opRecordar->isChecked()) {
        ui->txtUsuario->setText(leerIniCadena(kSeccion, QStringLiteral("Usuario"), QString()));
        leerContrasenaRecordada();
        ui->txtServicio->setEditText(leerIniCadena(kSeccion, QStringLiteral("Servicio"), QString()));
        ui->txtTipoBD->setText(leerIniCadena(kSeccion, QStringLiteral("Tipo BD"), QString()));
        ui->txtProtocolo->setEditText(leerIniCadena(kSeccion, QStringLiteral("Protocolo"), QStringLiteral("mysql-4.1")));
        ui->txtPuerto->setText(leerIniCadena(kSeccion, QStringLiteral("Puerto"), QStringLiteral("3306")));
        ui->txtODBC->setEditText(leerIniCadena(kSeccion, QStringLiteral("ODBC"), QString()));
        ui->txtServidor->setText(leerIniCadena(kSeccion, QStringLiteral("Servidor"), QSysInfo::machineHostName()));
        ui->txtBD->setText(leerIniCadena(kSeccion, QStringLiteral("BD"), QString()));
        leerSeguridadRecordada();
        if (!ui->txtODBC->currentText().isEmpty())
            obtenerDatosFinales(ui->txtODBC->currentText(), true);
    }
    marcar(ui->opNativoOracle, leerIniBool(kSeccion, QStringLiteral("Tipo de conexión - Oracle"), true));
    marcar(ui->opNativoMySQL, leerIniBool(kSeccion, QStringLiteral("Tipo de conexión - MySQL"), false));
    marcar(ui->opODBC, leerIniBool(kSeccion, QStringLiteral("Tipo de conexión - ODBC"), false));

    const QString texto = ui->txtODBC->currentText();
    ui->txtODBC->clear();
    ui->txtODBC->addItems(obtenerOrigenesODBC(true));
    ui->txtODBC->setCurrentIndex(-1);
    ui->txtODBC->setEditText(texto);
}

void TformIncioSesion::opNativoOracleClick()
{
    const bool oracle = ui->opNativoOracle->isChecked();
    const bool mysql = ui->opNativoMySQL->isChecked();
    const bool odbc = ui->opODBC->isChecked();
    ui->lServicio->setVisible(oracle);
    ui->txtServicio->setVisible(oracle);
    ui->lServidor->setVisible(!oracle);
    ui->txtServidor->setVisible(!oracle);
    ui->lbd->setVisible(!oracle);
    ui->txtBD->setVisible(!oracle);
    ui->lODBC->setVisible(odbc);
    ui->txtODBC->setVisible(odbc);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lVersion, ui->txtProtocolo, ui->lPuerto, ui->txtPuerto})
        w->setVisible(mysql);
    // TLS and tunnels are the native MySQL kind's.
    ui->bSeguridad->setEnabled(mysql);

    if (oracle) {
        ui->txtTipoBD->setText(QStringLiteral("Oracle"));
        ui->txtODBC->setEditText(QString());
        const QString texto = ui->txtServicio->currentText();
        ui->txtServicio->clear();
        ui->txtServicio->setEditText(texto);
        ui->txtServicio->addItems(OciLibrary::serviceNames());
        ui->txtServicio->setCurrentIndex(-1);
        ui->txtServicio->setEditText(texto);
    } else if (mysql) {
        ui->txtTipoBD->setText(QStringLiteral("MySQL"));
        ui->txtODBC->setEditText(QString());
        ui->txtBD->setEnabled(true);
    }
    ui->txtUsuario->setFocus();
}

void TformIncioSesion::txtODBCChange()
{
    obtenerDatosFinales(ui->txtODBC->currentText(), true);
}

void TformIncioSesion::obtenerDatosFinales(const QString &nombre, bool deSistema)
{
    const DatosOrigenODBC datos = obtenerDatosODBC(nombre, deSistema);
    ui->txtBD->setText(datos.bdOrigen);
    ui->txtTipoBD->setText(datos.tipoOrigen);
    ui->txtServidor->setText(datos.servidorOrigen);
    if (!datos.usuarioOrigen.isEmpty())
        ui->txtUsuario->setText(datos.usuarioOrigen);
    if (!datos.contrasenaOrigen.isEmpty())
        ui->txtContrasena->setText(datos.contrasenaOrigen);
}

void TformIncioSesion::recordarAjustes(const QString &puertoTexto) const
{
    escribirIniBool(kSeccion, QStringLiteral("Recordar usuario"), ui->opRecordar->isChecked());
    escribirIniBool(kSeccion, QStringLiteral("Tipo de conexión - Oracle"), ui->opNativoOracle->isChecked());
    escribirIniBool(kSeccion, QStringLiteral("Tipo de conexión - MySQL"), ui->opNativoMySQL->isChecked());
    escribirIniBool(kSeccion, QStringLiteral("Tipo de conexión - ODBC"), ui->opODBC->isChecked());
    if (ui->opRecordar->isChecked()) {
        escribirIniCadena(kSeccion, QStringLiteral("Usuario"), ui->txtUsuario->text());
        escribirIniCadena(kSeccion, QStringLiteral("Contraseña"), contrasenaParaGuardar());
        escribirIniCadena(kSeccion, QStringLiteral("ODBC"), ui->txtODBC->currentText());
        escribirIniCadena(kSeccion, QStringLiteral("Tipo BD"), ui->txtTipoBD->text());
        escribirIniCadena(kSeccion, QStringLiteral("Servicio"), ui->txtServicio->currentText());
        escribirIniCadena(kSeccion, QStringLiteral("Protocolo"), ui->txtProtocolo->currentText());
        escribirIniCadena(kSeccion, QStringLiteral("Puerto"), puertoTexto);
        escribirIniCadena(kSeccion, QStringLiteral("Servidor"), ui->txtServidor->text());
        escribirIniCadena(kSeccion, QStringLiteral("BD"), ui->txtBD->text());
    } else {
        olvidarContrasena();
    }
}

void TformIncioSesion::bAceptarClick()
{
    // What can be seen wrong in the boxes stops here, before the working connection is
    // closed or what describes it changes: a typo leaves the user connected.
    const QString puertoTexto = ui->txtPuerto->text();
    const auto puerto = textoAEntero(puertoTexto);
    if (!puerto && ui->opNativoMySQL->isChecked())
        throw Error(QStringLiteral("'%1' no es un valor entero válido").arg(puertoTexto));
    if (ui->opNativoMySQL->isChecked())
        m_seguridad.comprobar();

    md->cerrarConexiones();

    conexionActual.usuario = ui->txtUsuario->text();
    conexionActual.contrasena = ui->txtContrasena->text();
    conexionActual.odbc = ui->txtODBC->currentText();
    conexionActual.tipoBD = ui->txtTipoBD->text();
    conexionActual.servidor = ui->txtServidor->text();
    conexionActual.servicio = ui->txtServicio->currentText();
    conexionActual.nativoOracle = ui->opNativoOracle->isChecked();
    conexionActual.nativoMySQL = ui->opNativoMySQL->isChecked();
    conexionActual.conexionODBC = ui->opODBC->isChecked();
    if (puerto)
        conexionActual.puerto = *puerto;
    conexionActual.protocolo = ui->txtProtocolo->currentText();

    // The settings never stand between the user and the server: when they cannot be
    // written (a full disk), the connect goes on and says so once it has worked.
    m_sinGuardar.clear();
    try {
        recordarAjustes(puertoTexto);
    } catch (const Error &e) {
        m_sinGuardar = QStringLiteral("La configuración no se ha guardado: ") + e.message();
    }

    // The connect runs in the background: the dialog closes when it succeeds and stays
    // open, with everything the user entered, when it fails.
    if (ui->opNativoOracle->isChecked()) {
        conectando(true);
        md->conectarNativoOracle(ui->txtServicio->currentText(), ui->txtUsuario->text(), ui->txtContrasena->text());
    } else if (ui->opNativoMySQL->isChecked()) {
        conectando(true);
        md->conectarNativoMySQL(ui->txtProtocolo->currentText(), ui->txtServidor->text(), ui->txtBD->text(),
                                ui->txtUsuario->text(), ui->txtContrasena->text(), *puerto, m_seguridad);
    } else if (ui->opODBC->isChecked()) {
        conectando(true);
        md->conectarODBC(conexionActual.odbc, conexionActual.usuario, conexionActual.contrasena);
    } else {
        accept();
    }
}

void TformIncioSesion::bCancelarClick()
{
    // A connect still on its way is abandoned at once, and the dialog is the user's
    // again, with everything typed, for another try or another Cancelar.
    if (m_conectando) {
        conectando(false);
        md->cerrarConexiones();
        return;
    }
    conexionActual.usuario = QStringLiteral("___");
    conexionActual.contrasena = QStringLiteral("_");
    reject();
}
