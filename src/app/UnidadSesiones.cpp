/*
 * Lists the sessions of a database server, reads them again on a timer, and sends the cancel or
 * terminate that the user confirms. Showing the window, a timer tick, a new connection and a
 * finished action lead to refrescar, which picks the reader for the current connection and starts
 * a reading. Its answer reaches alLeer, which names this program's own sessions and fills the
 * model, then has ponerEstado and mostrarSentencia renew the status line and the lower pane. The
 * table shows a filter over that model, so a picked row is mapped back before its session is used.
 */
#include "UnidadSesiones.h"

#include "ui_UnidadSesiones.h"

#include "connection/ConexionBD.h"
#include "connection/ModeloSesiones.h"
#include "connection/UnidadModuloDatos.h"
#include "mensajes/Mensajes.h"
#include "platform/db/Connection.h"
#include "query/Ejecucion.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>

namespace {

// Milliseconds between readings, picked by the index of cbIntervalo, so the two must keep the same
// order: index 2 reads every 2000 ms. Zero means no automatic reading.
constexpr int kIntervalos[] = {0, 1000, 2000, 5000, 10000};

// Whatever is not Oracle is shown with the MySQL lexer, Ninguno included.
SqlLexer::Dialect dialectoEditor(SesionesServidor::Dialecto d)
{
    return d == SesionesServidor::Dialecto::Oracle ? SqlLexer::Dialect::Oracle : SqlLexer::Dialect::MySql;
}

} // namespace

// With Qt::Window it opens as a window of its own even when it has a parent. The clock does not
// start here: showEvent does that.
TformSesiones::TformSesiones(Tmd *modulo, Propias propias, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(new Ui::TformSesiones), m_modulo(modulo), m_propias(std::move(propias))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formSesiones"));
    m_modelo = new ModeloSesiones(this);
    m_filtro = new FiltroSesiones(m_modelo, this);
    ui->tabla->setModel(m_filtro);
    ui->tabla->sortByColumn(0, Qt::AscendingOrder);
    ui->tabla->verticalHeader()->setDefaultSectionSize(ui->tabla->fontMetrics().height() + 6);
    ui->txtSentencia->setReadOnly(true);
    ui->divisor->setSizes({360, 160});
    ui->lblAccion->hide();

    connect(ui->edFiltro, &QLineEdit::textChanged, this, [this](const QString &texto) {
        m_filtro->ponerTexto(texto);
        ponerEstado();
    });
    connect(ui->chkInactivas, &QCheckBox::toggled, this, [this](bool mostrar) {
        m_filtro->mostrarInactivas(mostrar);
        ponerEstado();
    });
    connect(ui->cbIntervalo, &QComboBox::currentIndexChanged, this, &TformSesiones::ponerIntervalo);
    connect(ui->tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TformSesiones::mostrarSentencia);
    connect(ui->btnCancelarSentencia, &QPushButton::clicked, this,
            [this] { Mensajes::proteger([this] { actuar(SesionesServidor::Accion::CancelarSentencia); }); });
    connect(ui->btnTerminarSesion, &QPushButton::clicked, this,
            [this] { Mensajes::proteger([this] { actuar(SesionesServidor::Accion::TerminarSesion); }); });
    connect(&m_reloj, &QTimer::timeout, this, &TformSesiones::refrescar);
    // A hidden window skips this, because showEvent reads the list anyway when it opens.
    connect(m_modulo, &Tmd::conectado, this, [this] {
        if (isVisible())
            refrescar();
    });
    // No reader exists yet, so this first call disables both buttons and writes the prompt to
    // choose a session.
    mostrarSentencia();
}

TformSesiones::~TformSesiones()
{
    delete ui;
}

void TformSesiones::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refrescar();
    // hideEvent stopped the clock, and ponerIntervalo starts it only while the window is visible,
    // so each showing has to set it again.
    ponerIntervalo();
}

void TformSesiones::hideEvent(QHideEvent *event)
{
    // A hidden list asks the server nothing.
    m_reloj.stop();
    QWidget::hideEvent(event);
}

void TformSesiones::ponerIntervalo()
{
    // currentIndex is -1 when nothing is chosen; the clamp turns that into entry 0, which stops
    // the clock.
    const int ms = kIntervalos[std::clamp(ui->cbIntervalo->currentIndex(), 0, int(std::size(kIntervalos)) - 1)];
    if (ms == 0 || !isVisible()) {
        m_reloj.stop();
        return;
    }
    m_reloj.start(ms);
}

void TformSesiones::refrescar()
{
    ConexionBD *conexion = m_modulo ? m_modulo->actual() : nullptr;
    // A reader belongs to one connection. When F9 goes to another, the old reader is deleted and
    // the rows are emptied, since they describe another server's sessions.
    if (!m_lector || m_lector->conexion() != conexion) {
        delete m_lector;
        m_lector = conexion ? new SesionesServidor(conexion, this) : nullptr;
        m_modelo->vaciar();
    }
    // The connection may exist and be closed. The reader then stays for when it opens, but the
    // rows go, and with them the session that the buttons would act on.
    if (!conexion || !conexion->conexion()->connected()) {
        m_modelo->vaciar();
        m_estado = QStringLiteral("No conectado.");
        ponerEstado();
        mostrarSentencia();
        return;
    }
    // The kind of an ODBC server is known once its connection opened.
    const SesionesServidor::Dialecto dialecto = m_lector->dialecto();
    // Another dialect starts over: the sort returns to the first column, and clearing
    // m_anchosPuestos makes alLeer measure the widths again at its next list with rows.
    if (dialecto != m_modelo->dialecto()) {
        m_modelo->ponerDialecto(dialecto);
        ui->tabla->sortByColumn(0, Qt::AscendingOrder);
        m_anchosPuestos = false;
    }
    ui->txtSentencia->setDialect(dialectoEditor(dialecto));
    if (m_lector->leyendo())
        return; // a slow server is not asked twice
    // Taken only when a reading really starts, so alLeer matches its rows with the list that was
    // fetched for it. The earlier return leaves m_conocidas alone while a reading is pending.
    m_conocidas = m_propias(conexion);
    m_lector->leer([this](const SesionesServidor::Lectura &lectura) { alLeer(lectura); });
}

// The result points into m_conocidas, which the next refrescar replaces: copy what is needed
// before anything can run the event loop.
const SesionPropia *TformSesiones::propiaDe(const SesionServidor &s) const
{
    for (const SesionPropia &p : m_conocidas) {
        if (m_modelo->dialecto() != SesionesServidor::Dialecto::Oracle) {
            if (p.idServidor == QString::number(s.id))
                return &p;
            continue;
        }
        // Oracle: "SID@instance"; a list without instances matches on the SID.
        const qsizetype arroba = p.idServidor.indexOf(u'@');
        // "12@2" gives SID "12" and instance "2". Without an "@" the position is -1, left(-1)
        // keeps the whole text and the instance stays empty, which matches only a row whose
        // instance is 0.
        const QStringView sid = QStringView(p.idServidor).left(arroba);
        const QStringView instancia = arroba < 0 ? QStringView() : QStringView(p.idServidor).mid(arroba + 1);
        if (sid == QString::number(s.id) && (s.instancia == 0 || instancia == QString::number(s.instancia)))
            return &p;
    }
    return nullptr;
}

void TformSesiones::alLeer(const SesionesServidor::Lectura &lectura)
{
    QElapsedTimer reloj;
    reloj.start();
    // Failed readings count too.
    ++m_lecturas;
    if (!lectura.error.isEmpty()) {
        m_modelo->vaciar();
        m_estado = lectura.conexionPerdida
                       ? QStringLiteral("Sin conexión con el servidor: %1 Se vuelve a intentar en la próxima "
                                        "actualización.")
                             .arg(lectura.error)
                       : lectura.error;
    } else {
        // The reading is const, so the names of the program's own sessions go into a copy, which
        // then moves into the model.
        std::vector<SesionServidor> sesiones = lectura.sesiones;
        for (SesionServidor &s : sesiones) {
            if (const SesionPropia *p = propiaDe(s))
                s.propia = p->nombre;
        }
        m_modelo->actualizar(std::move(sesiones));
        if (!m_anchosPuestos && m_modelo->rowCount() > 0) {
            // Once, to the rows on screen; then what the user sized stays.
            QHeaderView *cabecera = ui->tabla->horizontalHeader();
            cabecera->setResizeContentsPrecision(0);
            ui->tabla->resizeColumnsToContents();
            // The last column is left out. The others get 12 pixels more, up to 260: a width of
            // 100 becomes 112, and 255 becomes 260.
            for (int c = 0; c + 1 < m_modelo->columnCount(); ++c)
                cabecera->resizeSection(c, std::min(cabecera->sectionSize(c) + 12, 260)); // room for bold
            m_anchosPuestos = true;
        }
        m_estado = QStringLiteral("%1 sesiones en el servidor, leídas en %2 ms.")
                       .arg(Ejecucion::numero(qint64(lectura.sesiones.size())),
                            Ejecucion::numero(qRound64(lectura.msServidor)));
        if (lectura.soloPropias)
            m_estado += QStringLiteral(" Sin el privilegio PROCESS el servidor muestra solo las sesiones de este "
                                       "usuario.");
        if (lectura.sinInstancias)
            m_estado += QStringLiteral(" Sin acceso a GV$SESSION: se lee V$SESSION, solo la instancia de esta "
                                       "conexión.");
    }
    ponerEstado();
    mostrarSentencia();
    m_msVentana = reloj.nsecsElapsed() / 1e6;
}

void TformSesiones::decir(const QString &texto)
{
    ui->lblAccion->setText(texto);
    ui->lblAccion->setVisible(!texto.isEmpty());
}

void TformSesiones::ponerEstado()
{
    // Built from m_estado each time, so the filter's handlers can call this again and again
    // without piling up counts.
    QString texto = m_estado;
    if (m_modelo->rowCount() > 0)
        texto += QStringLiteral(" A la vista: %1.").arg(Ejecucion::numero(m_filtro->rowCount()));
    ui->lblEstado->setText(texto);
}

const SesionServidor *TformSesiones::elegida() const
{
    const QModelIndex actual = ui->tabla->selectionModel()->currentIndex();
    // The current index outlives its selection, for example after a Ctrl+click that deselects the
    // row, so a valid index alone does not mean a picked session.
    if (!actual.isValid() || !ui->tabla->selectionModel()->isRowSelected(actual.row(), {}))
        return nullptr;
    return &m_modelo->sesion(m_filtro->mapToSource(actual).row());
}

void TformSesiones::mostrarSentencia()
{
    const SesionServidor *s = elegida();
    const bool hayDialecto = m_lector && m_lector->dialecto() != SesionesServidor::Dialecto::Ninguno;
    ui->btnCancelarSentencia->setEnabled(s && hayDialecto);
    ui->btnTerminarSesion->setEnabled(s && hayDialecto);
    // With no session picked the key is empty and the early return below does not apply, so the
    // prompt is written again.
    const QString clave = s ? s->clave() : QString();
    const QString texto = s ? s->sentencia : QString();
    // A refresh that changed nothing leaves the pane as the user left it.
    if (clave == m_claveMostrada && texto == m_textoMostrado && !clave.isEmpty())
        return;
    m_claveMostrada = clave;
    m_textoMostrado = texto;
    if (!s) {
        ui->lblSentencia->setText(QStringLiteral("Elija una sesión para ver su sentencia."));
        ui->txtSentencia->loadBytes({});
        return;
    }
    // Cut before the replacement, which swaps one character for one, so the limit still holds.
    // m_textoMostrado keeps the full text, so a change beyond the cut also renews the pane.
    QString visible = texto.left(kCaracteresSentencia);
    // A NUL in the text would end it for the editor: it is shown as its symbol.
    visible.replace(QChar(0), QChar(0x2400));
    QString titulo = QStringLiteral("Sentencia de la sesión %1").arg(s->clave());
    if (texto.size() > kCaracteresSentencia)
        titulo += QStringLiteral(" (se muestran los primeros %1 caracteres de %2)")
                      .arg(Ejecucion::numero(kCaracteresSentencia), Ejecucion::numero(texto.size()));
    else if (texto.isEmpty())
        titulo += QStringLiteral(": ninguna");
    ui->lblSentencia->setText(titulo);
    ui->txtSentencia->loadBytes(visible.toUtf8());
}

void TformSesiones::actuar(SesionesServidor::Accion accion)
{
    const SesionServidor *s = elegida();
    if (!s || !m_lector)
        return;
    // The row as the user saw it: the list may change while the question is open.
    const SesionServidor confirmada = *s;
    // The question runs an event loop, in which refrescar may delete the reader for another
    // connection. The pointer then turns null, and the check after the question sends nothing.
    const QPointer<SesionesServidor> lector = m_lector;
    const bool cancelar = accion == SesionesServidor::Accion::CancelarSentencia;
    const QString titulo = cancelar ? QStringLiteral("Cancelar sentencia") : QStringLiteral("Terminar sesión");
    // Copied out of m_conocidas before the question opens, because a refresh during it replaces
    // that list.
    std::function<void()> cancelarPropia;
    QString nombrePropia;
    if (const SesionPropia *p = propiaDe(confirmada)) {
        cancelarPropia = p->cancelar;
        nombrePropia = p->nombre;
    }
    const QString quien = QStringLiteral("Sesión %1 de %2 desde %3.").arg(confirmada.clave(), confirmada.usuario,
                                                                          confirmada.host);
    if (cancelarPropia && cancelar) {
        // This program's own session stops as Esc stops it, without a statement.
        if (QMessageBox::question(this, titulo,
                                  QStringLiteral("%1\n\nEs la sesión «%2» de este programa: su sentencia se cancelará "
                                                 "como con Esc.")
                                      .arg(quien, nombrePropia))
            != QMessageBox::Yes)
            return;
        cancelarPropia();
        decir(QStringLiteral("Cancelada la sentencia de «%1».").arg(nombrePropia));
        refrescar();
        return;
    }
    const QString sql = SesionesServidor::sentencia(lector->dialecto(), accion, confirmada);
    QString pregunta = QStringLiteral("%1\n\nSe enviará al servidor:\n\n%2").arg(quien, sql);
    if (cancelarPropia)
        pregunta += QStringLiteral("\n\nEs la sesión «%1» de este programa: lo que ejecute se cancela antes, como "
                                   "con Esc.")
                        .arg(nombrePropia);
    if (QMessageBox::question(this, titulo, pregunta) != QMessageBox::Yes || !lector)
        return;
    // Terminating an own session first stops its statement locally, then still sends the server's
    // statement below. Cancelling one returned earlier without sending anything.
    if (cancelarPropia)
        cancelarPropia();
    decir(QStringLiteral("Enviando %1…").arg(sql));
    // The answer may come after the window was destroyed, so the callback checks this pointer
    // before it touches any member.
    const QPointer<TformSesiones> yo(this);
    lector->enviar(accion, confirmada, [yo, sql](const QString &error) {
        if (!yo)
            return;
        yo->decir(error.isEmpty() ? QStringLiteral("Enviado: %1").arg(sql) : error);
        yo->refrescar();
    });
}
