#include "UnidadMenuPrincipal.h"
#include "ui_UnidadMenuPrincipal.h"

#include "ImageList1.h"
#include "UnidadAcercaDe.h"
#include "UnidadBuscar.h"
#include "connection/UnidadModuloDatos.h"
#include "connection/UnidadPeticionUsuario.h"
#include "mensajes/Mensajes.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "platform/editor/SqlEditor.h"
#include "platform/editor/TextLoader.h"
#include "query/BotonMemoDelegate.h"
#include "query/CopiaRejilla.h"
#include "query/Exportacion.h"
#include "query/Sentencias.h"
#include "query/UnidadMostrarMemo.h"
#include "script/UnidadScript.h"
#include "settings/UnidadProcedimientos.h"
#include "templates/Plantillas.h"
#include "templates/UnidadPeticionDatos.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolButton>

TformMenuPrincipal *formMenuPrincipal = nullptr;

namespace {

const QStringList kFiltroSQL = {
    QStringLiteral("Fichero SQL (*.sql)"),
    QStringLiteral("Fichero de texto (*.txt)"),
    // Files without an extension must show too, as on Windows.
    QStringLiteral("Todos los ficheros (*)"),
};

// The window's own size and place live in a section of their own; nothing the
// other sections hold changes.
const QString kSeccionVentana = QStringLiteral("Ventana principal");

// A window created on demand is looked up by its name while it exists.
QWidget *ventanaAbierta(const QString &nombre)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == nombre)
            return w;
    }
    return nullptr;
}

// A count with its thousands apart, as "1.234.567".
QString numero(qint64 n)
{
    QString texto = QString::number(n);
    for (qsizetype i = texto.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        texto.insert(i, u'.');
    return texto;
}

// The editor's text with line breaks as the editor holds them.
QString conSaltosDelEditor(const QString &texto)
{
    QString t = TextCodec::normalizeBreaks(texto);
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

} // namespace

TformMenuPrincipal::TformMenuPrincipal(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TformMenuPrincipal)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formMenuPrincipal"));
    ui->Splitter1->setSizes({180, 140});
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->grid->setWordWrap(false);
    ui->grid->verticalHeader()->setDefaultSectionSize(ui->grid->fontMetrics().height() + 6);
    ui->grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last executed statement is text, not SQL to highlight.
    ui->txtSQLUltima->setSqlLook(false);

    const std::pair<QAction *, int> icons[] = {
        {ui->actSalir, 0}, {ui->actConectar, 7}, {ui->actEjecutarSQL, 3}, {ui->actCancelar, 2},
        {ui->actGuardarSQL, 11}, {ui->actAbrirSQL, 9}, {ui->actDesconectar, 5},
    };
    for (const auto &[action, index] : icons)
        action->setIcon(ImageList1::icon(index));
    for (QAction *action : findChildren<QAction *>())
        action->setShortcutContext(Qt::WindowShortcut);
    // Actions that are in no menu work by their keys all the same.
    addActions({ui->actCancelar, ui->actCopiar, ui->actCopiarConCabeceras});
    // The submenu's hint shows in panel 0 like every other hint.
    ui->Modificacincreacineinsercin1->menuAction()->setStatusTip(ui->Modificacincreacineinsercin1->statusTip());

    buildToolBar();
    buildStatusBar();
    bindActions();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->actNumeroRegistros);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ui->actCopiar, ui->actCopiarConCabeceras, ui->actExportar});
    connect(ui->grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ui->grid->viewport()->mapToGlobal(pos)); });

    auto *delegado = new BotonMemoDelegate(ui->grid);
    ui->grid->setItemDelegate(delegado);
    connect(delegado, &BotonMemoDelegate::botonPulsado, this,
            Mensajes::manejador(this, &TformMenuPrincipal::gridEditButtonClick));

    ui->txtSQL->installEventFilter(this);
    ui->txtSQLUltima->installEventFilter(this);
    ui->grid->installEventFilter(this);

    restaurarGeometria();
    Mensajes::proteger([this] { FormCreate(); });
}

TformMenuPrincipal::~TformMenuPrincipal()
{
    if (formMenuPrincipal == this)
        formMenuPrincipal = nullptr;
    delete ui;
}

void TformMenuPrincipal::buildToolBar()
{
    ui->bbConexionBD->setFixedWidth(90);
    ui->bbPrincipal->setMinimumHeight(22);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addActions({ui->actSQLAdEstadoBD, ui->actSQLAdEstadisticasUsuario, ui->actSQLAdUltimasSQL});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({ui->actSQLCrearTableSpace, ui->actSQLCreacionUsuario, ui->actSQLCreacionTabla,
                            ui->actSQLInsertarRegistroTabla});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({ui->actSQLRolCrear, ui->actSQLRolAsignarPriv, ui->actSQLRolAsignarRolUsuario,
                            ui->actSQLRolEliminar});

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addActions({ui->actSQLMySQLMostrarTablas, ui->actSQLMySQLDescripcionTabla});

    auto dropDown = [this](const QString &name, QAction *defaultAction, QMenu *menu) {
        auto *button = new QToolButton(ui->bbPrincipal);
        button->setObjectName(name);
        button->setDefaultAction(defaultAction);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setAutoRaise(true);
        return button;
    };
    // Items after "Guardar SQL" and "Abrir fichero SQL", in tool-bar order.
    bSeparador = ui->bbPrincipal->addSeparator();
    bSeparador->setObjectName(QStringLiteral("bSeparador"));
    bSQLOracle = ui->bbPrincipal->addWidget(dropDown(QStringLiteral("bSQLOracle"), ui->actSQLAdEstadoBD, PopupMenu2));
    bSQLOracle->setObjectName(QStringLiteral("bSQLOracleAccion"));
    bSQLMysql = ui->bbPrincipal->addWidget(dropDown(QStringLiteral("bSQLMysql"), ui->actSQLMySQLMostrarTablas, PopupMenu3));
    bSQLMysql->setObjectName(QStringLiteral("bSQLMysqlAccion"));
    ui->bbPrincipal->addSeparator();
    ui->bbPrincipal->addAction(ui->actSalir);
    bSeparador->setVisible(false);
    bSQLOracle->setVisible(false);
    bSQLMysql->setVisible(false);
}

void TformMenuPrincipal::buildStatusBar()
{
    // Panels 0 and 1 are 350 and 150 wide; when the window is narrower, the hint panel
    // gives way, so the connection panel always shows its whole text.
    const int widths[] = {350, 150, 50};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (i == 0) {
            label->setMinimumWidth(40);
            label->setMaximumWidth(widths[i]);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            label->resize(widths[i], label->height());
        } else if (i == 1) {
            label->setFixedWidth(widths[i]);
        } else {
            label->setMinimumWidth(widths[i]);
        }
        ui->be->addWidget(label, i == 2 ? 1 : 0);
        m_panels[i] = label;
    }
}

void TformMenuPrincipal::bindActions()
{
    using Mensajes::manejador;
    const std::pair<QAction *, void (TformMenuPrincipal::*)()> bindings[] = {
        {ui->actSalir, &TformMenuPrincipal::actSalirExecute},
        {ui->actConectar, &TformMenuPrincipal::actConectarExecute},
        {ui->actDesconectar, &TformMenuPrincipal::actDesconectarExecute},
        {ui->actAbrirSQL, &TformMenuPrincipal::actAbrirSQLExecute},
        {ui->actGuardarSQL, &TformMenuPrincipal::actGuardarSQLExecute},
        {ui->actAcercaDe, &TformMenuPrincipal::actAcercaDeExecute},
        {ui->actMySQLNativoScript, &TformMenuPrincipal::actMySQLNativoScriptExecute},
        {ui->actEjecutarSQL, &TformMenuPrincipal::actEjecutarSQLExecute},
        {ui->actCancelar, &TformMenuPrincipal::actCancelarExecute},
        {ui->actNumeroRegistros, &TformMenuPrincipal::actNumeroRegistrosExecute},
        {ui->actExportar, &TformMenuPrincipal::actExportarExecute},
        {ui->actCopiar, &TformMenuPrincipal::actCopiarExecute},
        {ui->actCopiarConCabeceras, &TformMenuPrincipal::actCopiarConCabecerasExecute},
        {ui->actBuscar, &TformMenuPrincipal::actBuscarExecute},
        {ui->actBuscarSiguiente, &TformMenuPrincipal::actBuscarSiguienteExecute},
        {ui->actReemplazar, &TformMenuPrincipal::actReemplazarExecute},
        {ui->actSQLRolCrear, &TformMenuPrincipal::actSQLRolCrearExecute},
        {ui->actSQLRolAsignarPriv, &TformMenuPrincipal::actSQLRolAsignarPrivExecute},
        {ui->actSQLRolAsignarRolUsuario, &TformMenuPrincipal::actSQLRolAsignarRolUsuarioExecute},
        {ui->actSQLRolEliminar, &TformMenuPrincipal::actSQLRolEliminarExecute},
        {ui->actSQLAdEstadoBD, &TformMenuPrincipal::actSQLAdEstadoBDExecute},
        {ui->actSQLAdEstadisticasUsuario, &TformMenuPrincipal::actSQLAdEstadisticasUsuarioExecute},
        {ui->actSQLAdUltimasSQL, &TformMenuPrincipal::actSQLAdUltimasSQLExecute},
        {ui->actSQLCrearTableSpace, &TformMenuPrincipal::actSQLCrearTableSpaceExecute},
        {ui->actSQLCreacionUsuario, &TformMenuPrincipal::actSQLCreacionUsuarioExecute},
        {ui->actSQLCreacionTabla, &TformMenuPrincipal::actSQLCreacionTablaExecute},
        {ui->actSQLInsertarRegistroTabla, &TformMenuPrincipal::actSQLInsertarRegistroTablaExecute},
        {ui->actSQLMySQLMostrarTablas, &TformMenuPrincipal::actSQLMySQLMostrarTablasExecute},
        {ui->actSQLMySQLDescripcionTabla, &TformMenuPrincipal::actSQLMySQLDescripcionTablaExecute},
    };
    for (const auto &[action, handler] : bindings)
        connect(action, &QAction::triggered, this, manejador(this, handler));
    connect(ui->tab, &QTabWidget::currentChanged, this, manejador(this, &TformMenuPrincipal::tabChange));
}

void TformMenuPrincipal::enlazar(Tmd *modulo)
{
    m_modulo = modulo;
    connect(modulo, &Tmd::aspectoCambiado, this, &TformMenuPrincipal::aplicarAspecto);
    connect(modulo, &Tmd::ocupadoCambiado, this, [this](bool ocupado) {
        actualizarAcciones();
        if (!ocupado && m_cerrarAlQuedarLibre)
            close();
    });
    for (Query *tabla : {static_cast<Query *>(modulo->tabla), static_cast<Query *>(modulo->tablaNativoOracle),
                         static_cast<Query *>(modulo->tablaNativoMySQL)})
        vigilar(tabla);
    aplicarAspecto(modulo->aspecto());
    actualizarAcciones();
}

void TformMenuPrincipal::vigilar(Query *tabla)
{
    connect(tabla, &Query::executed, this, [this, tabla] { alEjecutarse(tabla); });
    connect(tabla, &Query::rowsArrived, this, [this, tabla] { alLlegarFilas(tabla); });
    connect(tabla, &Query::finished, this, [this, tabla] { alTerminar(tabla); });
    connect(tabla, &Query::failed, this, [this, tabla](const QString &mensaje) { alFallar(tabla, mensaje); });
    connect(tabla, &Query::cancelled, this, [this, tabla] { alCancelarse(tabla); });
}

void TformMenuPrincipal::aplicarAspecto(const AspectoVentana &aspecto)
{
    setGridSource(aspecto.origenRejilla);
    setPanel(2, aspecto.panelConexion);
    setWindowTitle(aspecto.titulo);
    bSeparador->setVisible(aspecto.separador);
    bSQLOracle->setVisible(aspecto.botonOracle);
    bSQLMysql->setVisible(aspecto.botonMySQL);
    // The editor highlights the words of the server it talks to.
    SqlLexer::Dialect dialecto = SqlLexer::Dialect::Common;
    if (m_modulo && aspecto.origenRejilla == m_modulo->dTablaNativoOracle)
        dialecto = SqlLexer::Dialect::Oracle;
    else if (m_modulo && aspecto.origenRejilla == m_modulo->dTablaNativoMySQL)
        dialecto = SqlLexer::Dialect::MySql;
    ui->txtSQL->setDialect(dialecto);
}

void TformMenuPrincipal::actualizarAcciones()
{
    const bool ocupado = m_modulo && m_modulo->ocupado();
    bool llenando = false;
    if (m_modulo) {
        for (const Tmd::Tipo &tipo : m_modulo->tiposMarcados())
            llenando = llenando || tipo.tabla->filling();
    }
    const bool exportando = !m_exportacion.isNull();
    // Neither runs nor saves the text that is about to be replaced.
    const bool abriendo = m_carga && m_carga->loading();
    ui->actEjecutarSQL->setEnabled(ui->tab->currentWidget() == ui->tabSQL && !ocupado && !abriendo);
    ui->actGuardarSQL->setEnabled(!abriendo);
    ui->actCancelar->setEnabled(ocupado || exportando);
    ui->actNumeroRegistros->setEnabled(!ocupado || llenando);
    for (QAction *accion : {ui->actConectar, ui->actDesconectar, ui->actMySQLNativoScript, ui->actSQLRolCrear,
                            ui->actSQLRolAsignarPriv, ui->actSQLInsertarRegistroTabla, ui->actSQLMySQLDescripcionTabla})
        accion->setEnabled(!ocupado);
    ui->actExportar->setEnabled(!exportando);
}

SqlEditor *TformMenuPrincipal::txtSQL() const { return ui->txtSQL; }
SqlEditor *TformMenuPrincipal::txtSQLUltima() const { return ui->txtSQLUltima; }
QTableView *TformMenuPrincipal::grid() const { return ui->grid; }

QString TformMenuPrincipal::panel(int index) const
{
    return m_panels[index]->text();
}

void TformMenuPrincipal::setPanel(int index, const QString &text)
{
    m_panels[index]->setText(text);
    // The connection panel is as wide as its text, whatever the window's width.
    if (index == 2)
        m_panels[2]->setMinimumWidth(std::max(50, m_panels[2]->sizeHint().width()));
}

void TformMenuPrincipal::setGridSource(QAbstractItemModel *source)
{
    if (source && ui->grid->model() != source)
        ui->grid->setModel(source);
}

QAction *TformMenuPrincipal::accion(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TformMenuPrincipal::mostrarUltimaSQL(const QString &sentencia)
{
    ui->txtSQLUltima->setText(conSaltosDelEditor(TextCodec::normalizeBreaks(sentencia, true)));
}

QString TformMenuPrincipal::rutaUltimaSQL()
{
    return carpetaDelPrograma() + QStringLiteral("/ultimasql.sql");
}

bool TformMenuPrincipal::event(QEvent *event)
{
    // Hints go to panel 0; the other panels keep their texts.
    if (event->type() == QEvent::StatusTip) {
        setPanel(0, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TformMenuPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // The editors would take Ctrl+A, Ctrl+S, Esc and the rest for themselves; the actions win.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *action : findChildren<QAction *>()) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    }
    if (watched == ui->grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            Mensajes::proteger([this] { actCopiarExecute(); });
            return true;
        }
        // Ctrl+Enter on a long-text cell opens the viewer, as its button does.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::ControlModifier) {
            const auto *modelo = qobject_cast<const QueryModel *>(ui->grid->model());
            if (modelo && modelo->isMemoColumn(ui->grid->currentIndex().column())) {
                Mensajes::proteger([this] { gridEditButtonClick(); });
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TformMenuPrincipal::setVisible(bool visible)
{
    if (visible && !m_shown) {
        m_shown = true;
        if (!leerIniBool(kSeccionVentana, QStringLiteral("Guardada"), false)) {
            if (QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
        Mensajes::proteger([this] { FormShow(); });
    }
    QMainWindow::setVisible(visible);
    if (visible && m_separadorGuardado > 0) {
        const int total = ui->Splitter1->height();
        ui->Splitter1->setSizes({m_separadorGuardado, std::max(40, total - m_separadorGuardado)});
        m_separadorGuardado = 0;
    }
}

void TformMenuPrincipal::closeEvent(QCloseEvent *event)
{
    // What runs is stopped first; the window closes once the connection is free.
    if (m_modulo && m_modulo->ocupado()) {
        m_cerrarAlQuedarLibre = true;
        m_modulo->cancelar();
        if (m_exportacion)
            m_exportacion->cancelar();
        event->ignore();
        return;
    }
    if (m_exportacion)
        m_exportacion->cancelar();
    Mensajes::proteger([this] { guardarGeometria(); });
    Mensajes::proteger([this] { FormClose(); });
    event->accept();
}

void TformMenuPrincipal::guardarGeometria()
{
    if (!isVisible())
        return;
    // Where the window was is a comfort, not data: a settings file that cannot take it
    // is not worth a message at every exit.
    try {
        const QRect g = normalGeometry();
        escribirIniBool(kSeccionVentana, QStringLiteral("Guardada"), true);
        escribirIniCadena(kSeccionVentana, QStringLiteral("Posicion"), QStringLiteral("%1,%2").arg(g.x()).arg(g.y()));
        escribirIniCadena(kSeccionVentana, QStringLiteral("Tamano"),
                          QStringLiteral("%1,%2").arg(g.width()).arg(g.height()));
        escribirIniCadena(kSeccionVentana, QStringLiteral("Separador"), QString::number(ui->Splitter1->sizes().value(0)));
    } catch (const Error &) {
    }
}

void TformMenuPrincipal::restaurarGeometria()
{
    if (!leerIniBool(kSeccionVentana, QStringLiteral("Guardada"), false))
        return;
    const auto par = [](const QString &texto) -> std::optional<QPoint> {
        const QStringList partes = texto.split(u',');
        bool ok1 = false, ok2 = false;
        const int a = partes.value(0).trimmed().toInt(&ok1);
        const int b = partes.value(1).trimmed().toInt(&ok2);
        if (partes.size() != 2 || !ok1 || !ok2)
            return std::nullopt;
        return QPoint(a, b);
    };
    if (const auto tamano = par(leerIniCadena(kSeccionVentana, QStringLiteral("Tamano"), QString()));
        tamano && tamano->x() >= 200 && tamano->y() >= 150)
        resize(tamano->x(), tamano->y());
    if (const auto posicion = par(leerIniCadena(kSeccionVentana, QStringLiteral("Posicion"), QString()))) {
        // A place off every screen is not restored.
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().contains(*posicion + QPoint(20, 20))) {
                move(*posicion);
                break;
            }
        }
    }
    // The splitter takes its place once the window is laid out.
    bool ok = false;
    const int separador = leerIniCadena(kSeccionVentana, QStringLiteral("Separador"), QString()).toInt(&ok);
    if (ok && separador > 0)
        m_separadorGuardado = separador;
}

void TformMenuPrincipal::FormCreate()
{
    const QString path = rutaUltimaSQL();
    if (QFile::exists(path)) {
        // LF CR is the join of an executed statement: one break, not two.
        ui->txtSQLUltima->setText(conSaltosDelEditor(TextCodec::normalizeBreaks(TextFile::read(path), true)));
    }
}

void TformMenuPrincipal::FormShow()
{
    actConectarExecute();
}

void TformMenuPrincipal::FormClose()
{
    TextFile::writeUtf8(rutaUltimaSQL(), ui->txtSQLUltima->bytes());
}

void TformMenuPrincipal::tabChange()
{
    actualizarAcciones();
}

void TformMenuPrincipal::actSalirExecute()
{
    close();
}

void TformMenuPrincipal::actConectarExecute()
{
    QWidget *dialogo = ventanaAbierta(QStringLiteral("formIncioSesion"));
    if (!dialogo) {
        formIncioSesion = new TformIncioSesion();
        dialogo = formIncioSesion;
        // The dialog's hints reach panel 0 like every hint of the program.
        connect(formIncioSesion, &TformIncioSesion::pista, this, [this](const QString &texto) { setPanel(0, texto); });
    }
    static_cast<QDialog *>(dialogo)->exec();
    // The editor may be on the hidden sheet; the user is taken back to it.
    ui->tab->setCurrentWidget(ui->tabSQL);
    ui->txtSQL->setFocus();
}

void TformMenuPrincipal::actDesconectarExecute()
{
    m_modulo->bd->close();
    m_modulo->bdNativoOracle->close();
    m_modulo->bdNativoMySQL->close();
}

void TformMenuPrincipal::actAbrirSQLExecute()
{
    QFileDialog dlAbrir(this);
    dlAbrir.setObjectName(QStringLiteral("dlAbrir"));
    dlAbrir.setOption(QFileDialog::DontUseNativeDialog);
    dlAbrir.setWindowTitle(QStringLiteral("Abrir fichero SQL..."));
    dlAbrir.setNameFilters(kFiltroSQL);
    dlAbrir.setAcceptMode(QFileDialog::AcceptOpen);
    dlAbrir.setFileMode(QFileDialog::AnyFile);
    if (dlAbrir.exec() != QDialog::Accepted || dlAbrir.selectedFiles().isEmpty())
        return;
    // The default extension goes on a typed name only when the name as typed is no file.
    QString ruta = dlAbrir.selectedFiles().constFirst();
    if (!QFileInfo::exists(ruta) && QFileInfo(ruta).suffix().isEmpty())
        ruta += QStringLiteral(".sql");
    // A large file loads beside the window; the editor keeps its text, read-only, until
    // the new one is in.
    if (m_carga)
        m_carga->cancel();
    const QString antes = panel(1);
    m_carga = TextLoader::start(ui->txtSQL, ruta, false);
    connect(m_carga, &TextLoader::progress, this, [this](qint64 hecho, qint64 total) {
        setPanel(1, QStringLiteral("Abriendo… %1 %").arg(total > 0 ? hecho * 100 / total : 100));
    });
    const auto alAcabar = [this, antes] {
        m_carga = nullptr;
        if (panel(1).startsWith(QLatin1String("Abriendo")))
            setPanel(1, antes);
        actualizarAcciones();
    };
    connect(m_carga, &TextLoader::finished, this, alAcabar);
    connect(m_carga, &TextLoader::failed, this, [alAcabar](const QString &mensaje) {
        alAcabar();
        Mensajes::mostrarError(mensaje);
    });
    actualizarAcciones();
}

void TformMenuPrincipal::actGuardarSQLExecute()
{
    QFileDialog dlguardar(this);
    dlguardar.setObjectName(QStringLiteral("dlguardar"));
    dlguardar.setOption(QFileDialog::DontUseNativeDialog);
    dlguardar.setOption(QFileDialog::DontConfirmOverwrite);
    dlguardar.setWindowTitle(QStringLiteral("Guardar SQL..."));
    dlguardar.setDefaultSuffix(QStringLiteral("sql"));
    dlguardar.setNameFilters(kFiltroSQL);
    dlguardar.setAcceptMode(QFileDialog::AcceptSave);
    if (dlguardar.exec() != QDialog::Accepted || dlguardar.selectedFiles().isEmpty())
        return;
    TextFile::writeUtf8(dlguardar.selectedFiles().constFirst(), ui->txtSQL->bytes());
}

void TformMenuPrincipal::actAcercaDeExecute()
{
    TformAcercaDe acercaDe(this);
    acercaDe.exec();
}

void TformMenuPrincipal::actMySQLNativoScriptExecute()
{
    TformScript script(this);
    script.exec();
}

void TformMenuPrincipal::actEjecutarSQLExecute()
{
    if (!ui->actEjecutarSQL->isEnabled())
        return;
    const QVector<Tmd::Tipo> tipos = m_modulo->tiposMarcados();
    const bool conectado = std::any_of(tipos.begin(), tipos.end(),
                                       [](const Tmd::Tipo &t) { return t.conexion->connected(); });
    if (!conectado) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe conectarse a la BD."));
        return;
    }
    SqlEditor *editor = ui->txtSQL;
    if (editor->bytes().isEmpty()) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe introducir una consulta SQL."));
        return;
    }
    const BloqueSQL bloque = bloqueEnCursor([editor](int linea) { return editor->lineText(linea); },
                                            editor->lineCount(), editor->selectionStartLine());
    if (bloque.estado == BloqueSQL::CursorFuera) {
        Mensajes::mostrarInformacion(QStringLiteral("Sitúe el cursor en una sentencia SQL válida."));
        return;
    }
    if (bloque.estado == BloqueSQL::SinSentencia) {
        Mensajes::mostrarInformacion(
            QStringLiteral("Debe introducir una consulta SQL o situar el cursor en una existente."));
        return;
    }

    for (const Tmd::Tipo &tipo : tipos) {
        tipo.tabla->close();
        tipo.tabla->sql.clear();
        tipo.tabla->sql.append(bloque.texto);
    }
    mostrarUltimaSQL(bloque.texto);

    // The statement runs on the connection's worker; the replies finish the command.
    m_panelAntes = panel(1);
    m_contarAlTerminar = false;
    m_enCurso.clear();
    const bool devuelve = devuelveRegistros(bloque.texto);
    for (const Tmd::Tipo &tipo : tipos) {
        m_enCurso.append(tipo.tabla);
        if (devuelve)
            tipo.tabla->open();
        else
            tipo.tabla->execSql();
    }
    setPanel(1, QStringLiteral("Ejecutando…"));
}

void TformMenuPrincipal::alEjecutarse(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    ui->txtSQL->setFocus();
}

void TformMenuPrincipal::alLlegarFilas(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    setPanel(1, QStringLiteral("Leyendo… %1 registros").arg(numero(tabla->rowCount())));
    actualizarAcciones();
}

void TformMenuPrincipal::alTerminar(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    // A result with columns empties the panel; a statement without one shows its count,
    // also when it was opened though it returns no rows.
    setPanel(1, tabla->active() ? QString()
                                : QStringLiteral("Registros afectados: ") + QString::number(tabla->rowsAffected()));
    terminarEjecucion(tabla);
    if (m_contarAlTerminar && tabla->active()) {
        m_contarAlTerminar = false;
        mostrarNumeroRegistros(tabla);
    }
}

void TformMenuPrincipal::alFallar(Query *tabla, const QString &mensaje)
{
    if (!m_enCurso.contains(tabla))
        return;
    setPanel(1, m_panelAntes);
    m_contarAlTerminar = false;
    terminarEjecucion(tabla);
    Mensajes::mostrarError(mensaje);
}

void TformMenuPrincipal::alCancelarse(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    setPanel(1, tabla->rowCount() > 0
                    ? QStringLiteral("Cancelado: %1 registros leídos").arg(numero(tabla->rowCount()))
                    : QStringLiteral("Sentencia cancelada"));
    m_contarAlTerminar = false;
    terminarEjecucion(tabla);
}

void TformMenuPrincipal::terminarEjecucion(Query *tabla)
{
    m_enCurso.removeAll(tabla);
    actualizarAcciones();
}

void TformMenuPrincipal::actCancelarExecute()
{
    if (m_exportacion)
        m_exportacion->cancelar();
    if (m_modulo)
        m_modulo->cancelar();
}

void TformMenuPrincipal::actNumeroRegistrosExecute()
{
    for (const Tmd::Tipo &tipo : m_modulo->tiposMarcados()) {
        if (!tipo.tabla->active())
            continue;
        // A result still being read is counted once it is whole.
        if (tipo.tabla->filling()) {
            m_contarAlTerminar = true;
            continue;
        }
        mostrarNumeroRegistros(tipo.tabla);
    }
}

void TformMenuPrincipal::mostrarNumeroRegistros(Query *tabla)
{
    Mensajes::mostrarInformacion(QStringLiteral("Número de registros: %1").arg(tabla->recordCount()));
}

void TformMenuPrincipal::actExportarExecute()
{
    auto *modelo = qobject_cast<QueryModel *>(ui->grid->model());
    Query *consulta = modelo ? modelo->query() : nullptr;
    if (!consulta || !consulta->active()) {
        Mensajes::mostrarInformacion(QStringLiteral("No hay ningún resultado que exportar."));
        return;
    }
    Exportacion *exportacion = Exportacion::pedirYEmpezar(this, consulta);
    if (!exportacion)
        return;
    m_exportacion = exportacion;
    const QString antes = panel(1);
    connect(exportacion, &Exportacion::progreso, this, [this](qint64 filas) {
        setPanel(1, QStringLiteral("Exportando… %1 registros").arg(numero(filas)));
    });
    connect(exportacion, &Exportacion::terminada, this, [this](qint64 filas) {
        setPanel(1, QStringLiteral("Exportados %1 registros").arg(numero(filas)));
    });
    connect(exportacion, &Exportacion::cancelada, this, [this] { setPanel(1, QStringLiteral("Exportación cancelada")); });
    connect(exportacion, &Exportacion::fallida, this, [this, antes](const QString &mensaje) {
        setPanel(1, antes);
        Mensajes::mostrarError(mensaje);
    });
    connect(exportacion, &QObject::destroyed, this, [this] { actualizarAcciones(); });
    actualizarAcciones();
}

void TformMenuPrincipal::actCopiarExecute()
{
    QApplication::clipboard()->setText(
        textoParaCopiar(ui->grid->model(), ui->grid->selectionModel()->selectedIndexes(), false));
}

void TformMenuPrincipal::actCopiarConCabecerasExecute()
{
    QApplication::clipboard()->setText(
        textoParaCopiar(ui->grid->model(), ui->grid->selectionModel()->selectedIndexes(), true));
}

void TformMenuPrincipal::actBuscarExecute()
{
    mostrarBuscar(false);
}

void TformMenuPrincipal::actBuscarSiguienteExecute()
{
    if (!m_buscar || !m_buscar->buscarSiguiente())
        actBuscarExecute();
}

void TformMenuPrincipal::actReemplazarExecute()
{
    mostrarBuscar(true);
}

void TformMenuPrincipal::mostrarBuscar(bool reemplazar)
{
    if (!m_buscar)
        m_buscar = new TformBuscar(ui->txtSQL, this);
    ui->tab->setCurrentWidget(ui->tabSQL);
    m_buscar->mostrar(reemplazar);
}

void TformMenuPrincipal::gridEditButtonClick()
{
    const QModelIndex actual = ui->grid->currentIndex();
    if (!actual.isValid())
        return;
    QWidget *visor = ventanaAbierta(QStringLiteral("formMostrarMemo"));
    if (!visor) {
        formMostrarMemo = new TformMostrarMemo();
        visor = formMostrarMemo;
    }
    auto *memo = static_cast<TformMostrarMemo *>(visor);
    memo->mostrarTexto(actual.data(Qt::EditRole).toString());
    memo->exec();
}

void TformMenuPrincipal::placeTemplate(const QString &text)
{
    // Each template lands as a block of its own below what the editor holds.
    const QString plantilla = conSaltosDelEditor(text);
    SqlEditor *editor = ui->txtSQL;
    if (editor->bytes().isEmpty()) {
        editor->setText(plantilla);
        editor->setCursorPosition(0, 0);
        return;
    }
    editor->append(QStringLiteral("\r\n\r\n") + plantilla + QStringLiteral("\r\n"));
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
}

void TformMenuPrincipal::actSQLRolCrearExecute()
{
    pedirDatos(QStringLiteral("Nombre del rol"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERORACLEROLES"), {}, {}, {},
               {}, {});
    placeTemplate(Plantillas::crearRol(datosPedidos.dato1));
}

void TformMenuPrincipal::actSQLRolAsignarPrivExecute()
{
    pedirDatos(QStringLiteral("Nombre del rol"), QStringLiteral("Privilegios"), {}, {}, {}, {},
               QStringLiteral("OBTENERORACLEROLES"), QStringLiteral("OBTENERORACLEPRIVILEGIOSROLES"), {}, {}, {}, {});
    placeTemplate(Plantillas::asignarPrivilegio(datosPedidos.dato1, datosPedidos.dato2));
}

void TformMenuPrincipal::actSQLRolAsignarRolUsuarioExecute()
{
    const QString rol = pedirTexto(QStringLiteral("Introduzca el nombre del rol:"), QStringLiteral("Nombre del rol"), {});
    const QString usuario =
        pedirTexto(QStringLiteral("Introduzca el nombre del usuario:"), QStringLiteral("Nombre del usuario"), {});
    placeTemplate(Plantillas::asignarRolUsuario(rol, usuario));
}

void TformMenuPrincipal::actSQLRolEliminarExecute()
{
    placeTemplate(Plantillas::eliminarRol(
        pedirTexto(QStringLiteral("Introduzca el nombre del rol:"), QStringLiteral("Nombre del rol"), {})));
}

void TformMenuPrincipal::actSQLAdEstadoBDExecute()
{
    placeTemplate(Plantillas::estadoBD());
}

void TformMenuPrincipal::actSQLAdEstadisticasUsuarioExecute()
{
    placeTemplate(Plantillas::estadisticasUsuario());
}

void TformMenuPrincipal::actSQLAdUltimasSQLExecute()
{
    placeTemplate(Plantillas::ultimasSQL());
}

void TformMenuPrincipal::actSQLCrearTableSpaceExecute()
{
    const QString nombre = pedirTexto(QStringLiteral("Nombre del TableSpace:"), QStringLiteral("Nombre TableSpace"), {});
    const QString fichero = pedirTexto(QStringLiteral("Ruta y nombre del fichero de datos:"),
                                       QStringLiteral("Fichero de datos"), Plantillas::ficheroTableSpacePorDefecto(nombre));
    const QString tamano =
        pedirTexto(QStringLiteral("Tamaño inicial (en MB):"), QStringLiteral("Tamaño inicial"), QStringLiteral("100"));
    placeTemplate(Plantillas::crearTableSpace(nombre, fichero, tamano));
}

void TformMenuPrincipal::actSQLCreacionUsuarioExecute()
{
    const QString usuario = pedirTexto(QStringLiteral("Nombre del usuario:"), QStringLiteral("Nombre usuario"), {});
    const QString contrasena =
        pedirTexto(QStringLiteral("Contraseña del usuario:"), QStringLiteral("Contraseña usuario"), {}, true);
    const QString tableSpace =
        pedirTexto(QStringLiteral("TableSpace:"), QStringLiteral("TableSpace"), QStringLiteral("USERS"));
    placeTemplate(Plantillas::crearUsuario(usuario, contrasena, tableSpace));
}

void TformMenuPrincipal::actSQLCreacionTablaExecute()
{
    const QString tabla = pedirTexto(QStringLiteral("Nombre de la tabla:"), QStringLiteral("Nombre tabla"), {});
    const QString esquema = pedirTexto(QStringLiteral("Nombre del esquema propietario (usuario):"),
                                       QStringLiteral("Nombre usuario"), {});
    const QString tableSpace =
        pedirTexto(QStringLiteral("TableSpace:"), QStringLiteral("TableSpace"), QStringLiteral("USERS"));
    placeTemplate(Plantillas::crearTabla(tabla, esquema, tableSpace));
}

void TformMenuPrincipal::actSQLInsertarRegistroTablaExecute()
{
    pedirDatos(QStringLiteral("Nombre de la tabla"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERORACLETABLASTODAS"), {},
               {}, {}, {}, {});
    placeTemplate(Plantillas::insertarRegistro(datosPedidos.dato1, QDate::currentDate()));
}

void TformMenuPrincipal::actSQLMySQLMostrarTablasExecute()
{
    placeTemplate(Plantillas::mostrarTablas());
}

void TformMenuPrincipal::actSQLMySQLDescripcionTablaExecute()
{
    pedirDatos(QStringLiteral("Nombre de la tabla"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERMYSQLTABLAS"), {}, {},
               {}, {}, {});
    placeTemplate(Plantillas::describirTabla(datosPedidos.dato1));
}
