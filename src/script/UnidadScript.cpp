/*
 * Runs an SQL script, either straight from a file or from the memo, through the script object that
 * belongs to md. bEjecutarClick() loads the script, marks the window as running and starts it;
 * progress then arrives in alProgresar(), and the finished, failed and cancelled signals all end
 * in alTerminar(). m_ejecutando ties this together: it locks the controls, makes the signal
 * handlers ignore anything outside a run, and turns a request to close into a cancel.
 * cargarVista() fills the memo separately, and running is blocked until that load ends.
 */
#include "UnidadScript.h"
#include "ui_UnidadScript.h"

#include "connection/UnidadModuloDatos.h"
#include "mensajes/Mensajes.h"
#include "platform/db/mysql/MySqlScript.h"
#include "platform/editor/TextLoader.h"
#include "settings/UnidadProcedimientos.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QKeyEvent>

namespace {

const QString kSeccion = QStringLiteral("Script");

} // namespace

TformScript::TformScript(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformScript)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formScript"));
    ui->Label3->hide();
    ui->txtSeparador->hide();
    ui->txtVisualizar->setSqlLook(false);
    enMarcha(false);
    using Mensajes::manejador;
    connect(ui->bSeleccionar, &QPushButton::clicked, this, manejador(this, &TformScript::bSeleccionarClick));
    connect(ui->bEjecutar, &QPushButton::clicked, this, manejador(this, &TformScript::bEjecutarClick));
    connect(ui->bCancelar, &QPushButton::clicked, this, manejador(this, &TformScript::bCancelarClick));
    connect(ui->opVisualizar, &QCheckBox::toggled, this, manejador(this, &TformScript::opVisualizarClick));

    MySqlScript *script = md->tNativoMySQLScript;
    connect(script, &MySqlScript::progress, this, &TformScript::alProgresar);
    // The three endings pass their message as a function, so alTerminar() can leave it unshown
    // when the window is closing.
    connect(script, &MySqlScript::finished, this, [this] {
        alTerminar([] { Mensajes::mostrarInformacion(QStringLiteral("Script ejecutado con éxito.")); });
    });
    connect(script, &MySqlScript::failed, this,
            [this](const QString &mensaje) { alTerminar([mensaje] { Mensajes::mostrarError(mensaje); }); });
    connect(script, &MySqlScript::cancelled, this, [this](qint64 hechas) {
        alTerminar([hechas] {
            Mensajes::mostrarInformacion(QStringLiteral("Script cancelado tras %1 sentencias.").arg(hechas));
        });
    });
    // Comes after the connections, so that restoring the settings reaches the handlers.
    Mensajes::proteger([this] { FormCreate(); });
}

TformScript::~TformScript()
{
    delete ui;
}

void TformScript::FormCreate()
{
    // The path goes in first: ticking opVisualizar below fires opVisualizarClick(), which reads it
    // to load the memo. opEjecutarFichero is restored last because that handler may change it.
    ui->txtFichero->setText(leerIniCadena(kSeccion, QStringLiteral("Fichero"), QString()));
    // The separator is carried through as stored; one character is a limit for typing only.
    const QString separador = leerIniCadena(kSeccion, QStringLiteral("Separador"), QStringLiteral(";"));
    // The limit is raised before the text is set, since QLineEdit cuts text to its maximum length.
    // A stored separator of two characters gives a limit of 2, and an empty one gives 1.
    ui->txtSeparador->setMaxLength(std::max<int>(1, int(separador.size())));
    ui->txtSeparador->setText(separador);
    ui->opVisualizar->setChecked(leerIniBool(kSeccion, QStringLiteral("Visualizar"), false));
    ui->opEjecutarFichero->setChecked(leerIniBool(kSeccion, QStringLiteral("Ejecutar fichero"), true));
}

void TformScript::closeEvent(QCloseEvent *event)
{
    // A run is stopped first, without asking; the window closes once it has stopped.
    if (m_ejecutando) {
        m_cerrarAlTerminar = true;
        md->tNativoMySQLScript->cancel();
        // Ignoring the event keeps the window open until alTerminar() calls close() again.
        event->ignore();
        return;
    }
    if (!m_guardado) {
        // Set before saving, because QDialog::closeEvent() goes on to done() for a visible dialog,
        // which would otherwise write the settings a second time.
        m_guardado = true;
        Mensajes::proteger([this] { FormClose(); });
    }
    QDialog::closeEvent(event);
}

void TformScript::done(int result)
{
    // Returning without QDialog::done() leaves the dialog open while the cancel takes effect.
    if (m_ejecutando) {
        m_cerrarAlTerminar = true;
        md->tNativoMySQLScript->cancel();
        return;
    }
    // Esc closes too, and the settings are written however the window closes.
    if (!m_guardado) {
        m_guardado = true;
        Mensajes::proteger([this] { FormClose(); });
    }
    QDialog::done(result);
}

void TformScript::keyPressEvent(QKeyEvent *event)
{
    // Esc stops a run, and otherwise does nothing: the window has no cancel button, and
    // closing it would lose what the memo holds. The close box still closes it.
    if (event->key() == Qt::Key_Escape) {
        if (m_ejecutando)
            ui->bCancelar->click();
        return;
    }
    // Enter presses the button that has the focus rather than the dialog's default one. With the
    // focus elsewhere, QDialog decides.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *boton = qobject_cast<QPushButton *>(focusWidget())) {
            boton->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// The section and key names must match those FormCreate() reads, or a setting would not come back.
void TformScript::FormClose()
{
    escribirIniCadena(kSeccion, QStringLiteral("Fichero"), ui->txtFichero->text());
    escribirIniCadena(kSeccion, QStringLiteral("Separador"), ui->txtSeparador->text());
    escribirIniBool(kSeccion, QStringLiteral("Visualizar"), ui->opVisualizar->isChecked());
    escribirIniBool(kSeccion, QStringLiteral("Ejecutar fichero"), ui->opEjecutarFichero->isChecked());
}

void TformScript::bSeleccionarClick()
{
    QFileDialog dlAbrir(this);
    dlAbrir.setObjectName(QStringLiteral("dlAbrir"));
    dlAbrir.setOption(QFileDialog::DontUseNativeDialog);
    dlAbrir.setDefaultSuffix(QStringLiteral("sql"));
    dlAbrir.setNameFilters({QStringLiteral("Ficheros SQL (*.sql)"), QStringLiteral("Todos los ficheros (*)")});
    // AnyFile lets the user give a name that does not exist, so the path is checked again before
    // the memo is loaded from it.
    dlAbrir.setFileMode(QFileDialog::AnyFile);
    if (dlAbrir.exec() == QDialog::Accepted && !dlAbrir.selectedFiles().isEmpty())
        ui->txtFichero->setText(dlAbrir.selectedFiles().constFirst());
}

void TformScript::opVisualizarClick()
{
    if (!ui->opVisualizar->isChecked())
        return;
    const QString ruta = ui->txtFichero->text();
    // Stopping here leaves the memo as it is; cargarVista() would empty it for a path that is no
    // file.
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) {
        ui->opEjecutarFichero->setChecked(true);
        return;
    }
    cargarVista();
}

void TformScript::cargarVista()
{
    // The memo is loaded when the user asks, and what they typed in it goes only if they say so.
    if (ui->txtVisualizar->isModified() && !ui->txtVisualizar->bytes().isEmpty()
        && QMessageBox::question(this, windowTitle(),
                                 QStringLiteral("El texto del script se ha modificado.\n"
                                                "¿Descartar los cambios y cargar «%1»?")
                                     .arg(QFileInfo(ui->txtFichero->text()).fileName()))
               != QMessageBox::Yes)
        return;
    const QString ruta = ui->txtFichero->text();
    // A name that is no file shows nothing rather than another file's statements.
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) {
        // A load still under way is stopped first, as it could go on filling the memo after it is
        // emptied.
        if (m_carga)
            m_carga->cancel();
        ui->txtVisualizar->setBytes({});
        return;
    }
    if (m_carga)
        m_carga->cancel();
    // A large script loads beside the window; it cannot run until the memo holds it.
    m_carga = TextLoader::start(ui->txtVisualizar, ruta, true);
    // The memo holds the file as it is: nothing typed yet. A small file is in already.
    const bool enFondo = m_carga->loading();
    if (!enFondo)
        ui->txtVisualizar->setModified(false);
    if (m_carga->loading()) {
        // Only the run button is locked here, without touching m_ejecutando, since no script is
        // running. enMarcha(false) in alAcabar undoes all of this.
        ui->bEjecutar->setEnabled(false);
        ui->lProgreso->setText(QStringLiteral("Cargando…"));
        ui->lProgreso->setVisible(true);
        ui->barraProgreso->setValue(0);
        ui->barraProgreso->setVisible(true);
    }
    connect(m_carga, &TextLoader::progress, this, [this](qint64 hecho, qint64 total) {
        // The bar counts in thousandths: 3 MB of 4 MB gives 750. A total of zero shows as complete
        // and avoids the division.
        ui->barraProgreso->setValue(total > 0 ? int(hecho * 1000 / total) : 1000);
    });
    // enFondo keeps the state from when the load began. A small file had its modified mark cleared
    // above, and clearing it again here could hide what the user has typed since.
    const auto alAcabar = [this, enFondo] {
        m_carga = nullptr;
        if (enFondo)
            ui->txtVisualizar->setModified(false);
        // During a run enMarcha(false) would mark it as over, and its remaining signals would be
        // ignored.
        if (!m_ejecutando)
            enMarcha(false);
    };
    connect(m_carga, &TextLoader::finished, this, alAcabar);
    connect(m_carga, &TextLoader::failed, this, [alAcabar](const QString &mensaje) {
        // The controls are restored before the message is shown.
        alAcabar();
        Mensajes::mostrarError(mensaje);
    });
}

void TformScript::bEjecutarClick()
{
    if (m_ejecutando || (m_carga && m_carga->loading()))
        return;
    MySqlScript *script = md->tNativoMySQLScript;
    if (ui->opEjecutarFichero->isChecked()) {
        // The script comes from disk, so edits made in the memo play no part in this run.
        script->loadFromFile(ui->txtFichero->text());
    } else {
        // The memo's exact characters, each line followed by CR LF.
        QByteArray texto = ui->txtVisualizar->bytes().toByteArray();
        texto += "\r\n";
        script->setScript(std::move(texto));
    }
    // Must come before execute(): a signal that arrives while m_ejecutando is false is dropped, so
    // a run that ended at once would go unreported and leave the window locked.
    enMarcha(true);
    script->execute();
}

void TformScript::bCancelarClick()
{
    // This only asks for the stop. The controls come back when the script object signals the end
    // of the run.
    if (m_ejecutando)
        md->tNativoMySQLScript->cancel();
}

// The one place that changes m_ejecutando, so the flag and the controls stay in step.
void TformScript::enMarcha(bool ejecutando)
{
    m_ejecutando = ejecutando;
    for (QWidget *control : std::initializer_list<QWidget *>{ui->txtFichero, ui->bSeleccionar, ui->bEjecutar,
                                                             ui->opVisualizar, ui->opEjecutarFichero,
                                                             ui->txtVisualizar})
        control->setEnabled(!ejecutando);
    ui->bCancelar->setVisible(ejecutando);
    ui->bCancelar->setEnabled(ejecutando);
    ui->barraProgreso->setVisible(ejecutando);
    ui->lProgreso->setVisible(ejecutando);
    if (ejecutando) {
        ui->barraProgreso->setValue(0);
        ui->lProgreso->setText(QStringLiteral("Sentencia 1"));
        // The control that had the focus may just have been disabled. From here Enter cancels the
        // run.
        ui->bCancelar->setFocus();
    }
}

void TformScript::alProgresar(qint64 leidos, qint64 total, qint64 hechas, qint64 sentencias)
{
    if (!m_ejecutando)
        return;
    ui->barraProgreso->setValue(total > 0 ? int(leidos * 1000 / total) : 0);
    // hechas counts finished statements, so the current one is the next: 4 done of 10 shows 5.
    // With all 10 done it stays at 10 instead of 11. A negative sentencias means the total is not
    // known, and only the position is shown.
    const qint64 actual = sentencias >= 0 ? std::min(hechas + 1, std::max<qint64>(sentencias, 1)) : hechas + 1;
    ui->lProgreso->setText(sentencias >= 0 ? QStringLiteral("Sentencia %1 de %2").arg(actual).arg(sentencias)
                                           : QStringLiteral("Sentencia %1").arg(actual));
}

void TformScript::alTerminar(const std::function<void()> &aviso)
{
    if (!m_ejecutando)
        return;
    // The flag must be down before close(), or closeEvent() would take the run as still going,
    // cancel again and refuse to close.
    enMarcha(false);
    // The window was asked to close: it closes without a word.
    if (m_cerrarAlTerminar) {
        close();
        return;
    }
    aviso();
}
