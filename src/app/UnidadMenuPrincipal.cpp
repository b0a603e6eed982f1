#include "UnidadMenuPrincipal.h"
#include "ui_UnidadMenuPrincipal.h"

#include "Candado.h"
#include "ImageList1.h"
#include "Recuperacion.h"
#include "UnidadAcercaDe.h"
#include "UnidadBuscar.h"
#include "UnidadPlan.h"
#include "UnidadSesiones.h"
#include "UnidadTextosRecuperados.h"
#include "ui_UnidadTextosRecuperados.h"
#include "connection/Historial.h"
#include "connection/UnidadModuloDatos.h"
#include "connection/UnidadPeticionUsuario.h"
#include "mensajes/Mensajes.h"
#include "objetos/PanelObjetos.h"
#include "platform/Error.h"
#include "platform/TextFile.h"
#include "platform/db/QueryModel.h"
#include "connection/ConexionBD.h"
#include "platform/db/Connection.h"
#include "platform/editor/SqlEditor.h"
#include "platform/editor/TextLoader.h"
#include "platform/grid/ResultGrid.h"
#include "platform/db/Query.h"
#include "platform/db/RowEdits.h"
#include "query/BotonMemoDelegate.h"
#include "query/CopiaRejilla.h"
#include "query/EdicionRejilla.h"
#include "query/Completado.h"
#include "query/Ejecucion.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "query/Explicacion.h"
#include "query/UnidadHistorial.h"
#include "query/UnidadMostrarMemo.h"
#include "script/UnidadScript.h"
#include "settings/UnidadProcedimientos.h"
#include "templates/ComandosPlantillas.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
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
constexpr int kAnchoObjetos = 240;

// A window created on demand is looked up by its name while it exists.
QWidget *ventanaAbierta(const QString &nombre)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == nombre)
            return w;
    }
    return nullptr;
}

// Statements used to be joined by LF CR, which the editor would show as two breaks:
// such a pair becomes one CR LF; every other break stays as it is.
QString sinUnionesLfCr(const QString &texto)
{
    QString t = texto;
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == u'\r' && t[i + 1] == u'\n') {
            ++i;
        } else if (t[i] == u'\n' && t[i + 1] == u'\r') {
            t[i] = u'\r';
            t[i + 1] = u'\n';
            ++i;
        }
    }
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
    // The browser keeps its width when the window grows; it shows only when asked for.
    ui->SplitterObjetos->setStretchFactor(0, 0);
    ui->SplitterObjetos->setStretchFactor(1, 1);
    ui->SplitterObjetos->setSizes({kAnchoObjetos, 600});
    ui->panelObjetos->hide();
    // A cell is edited with F2 or a double click, where the result takes changes.
    ui->grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // A double click on a column's edge fits the column to what it shows.
    connect(ui->grid->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, ui->grid,
            &ResultGrid::resizeColumnToContents);
    // The last executed statement is text, not SQL to highlight.
    ui->txtSQLUltima->setSqlLook(false);

    const std::pair<QAction *, int> icons[] = {
        {ui->actSalir, 0}, {ui->actConectar, 7}, {ui->actEjecutarSQL, 3}, {ui->actCancelar, 2},
        {ui->actGuardarSQL, 11}, {ui->actAbrirSQL, 9}, {ui->actDesconectar, 5},
    };
    for (const auto &[action, index] : icons)
        action->setIcon(ImageList1::icon(index));
    ui->actAplicarCambios->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    for (QAction *action : findChildren<QAction *>())
        action->setShortcutContext(Qt::WindowShortcut);
    // Actions that are in no menu work by their keys all the same.
    addActions({ui->actCancelar, ui->actCopiar, ui->actCopiarConCabeceras, ui->actPestanaSiguiente,
                ui->actPestanaAnterior});
    // Ctrl+Mayús+Tab arrives as Ctrl+Mayús+Backtab.
    ui->actPestanaAnterior->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    // F10 opens the menu bar; F8 takes the focus from the editor to the grid and back.
    auto *actMenu = new QAction(this);
    actMenu->setObjectName(QStringLiteral("actMenu"));
    actMenu->setShortcut(Qt::Key_F10);
    connect(actMenu, &QAction::triggered, this, [this] {
        menuBar()->setFocus(Qt::MenuBarFocusReason);
        menuBar()->setActiveAction(ui->Basedatos1->menuAction());
    });
    auto *actCambiarFoco = new QAction(QStringLiteral("Cambiar entre editor y resultado"), this);
    actCambiarFoco->setObjectName(QStringLiteral("actCambiarFoco"));
    actCambiarFoco->setShortcut(Qt::Key_F8);
    connect(actCambiarFoco, &QAction::triggered, this, &TformMenuPrincipal::alternarFoco);
    addActions({actMenu, actCambiarFoco});
    // The submenu's hint shows in panel 0 like every other hint.
    ui->Modificacincreacineinsercin1->menuAction()->setStatusTip(ui->Modificacincreacineinsercin1->statusTip());

    m_plantillas = new ComandosPlantillas([this] { return editorActual(); }, this);
    m_recuperacion = new Recuperacion(carpetaRecuperacion(), ui->txtSQL, ui->txtSQLUltima, this);
    connect(m_recuperacion, &Recuperacion::aviso, this, [this](const QString &texto) {
        m_sinCopia = Mensajes::frase(texto);
        ponerPanel(0, m_sinCopia);
    });
    connect(m_recuperacion, &Recuperacion::copiaAlDia, this, [this] {
        m_sinCopia.clear();
        ponerPanel(0, QString());
    });
    connect(m_recuperacion, &Recuperacion::reemplazadoCambiado, this, &TformMenuPrincipal::actualizarAcciones);
    construirBarras();
    construirBarraEstado();
    enlazarAcciones();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->actNumeroRegistros);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ui->actCopiar, ui->actCopiarConCabeceras, ui->actExportar});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ui->actAplicarCambios, ui->actDescartarCambios});
    connect(ui->grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ui->grid->viewport()->mapToGlobal(pos)); });

    auto *delegado = new BotonMemoDelegate(ui->grid);
    ui->grid->setItemDelegate(delegado);
    connect(delegado, &BotonMemoDelegate::botonPulsado, this,
            Mensajes::manejador(this, &TformMenuPrincipal::gridEditButtonClick));

    ui->txtSQL->installEventFilter(this);
    ui->txtSQLUltima->installEventFilter(this);
    ui->grid->installEventFilter(this);
    ui->grid->viewport()->installEventFilter(this);

    restaurarGeometria();
    Mensajes::proteger([this] { FormCreate(); });
}

TformMenuPrincipal::~TformMenuPrincipal()
{
    if (formMenuPrincipal == this)
        formMenuPrincipal = nullptr;
    // The sheets go while the editors and the grid they use are still there.
    delete std::exchange(m_hojas, nullptr);
    delete ui;
}

void TformMenuPrincipal::construirBarras()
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

void TformMenuPrincipal::construirBarraEstado()
{
    // The widths are set by ajustarPaneles(), never by the texts: a hint never moves a panel.
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setSizePolicy(i == 2 ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setMinimumWidth(0);
        ui->be->addWidget(label, i == 2 ? 1 : 0);
        m_paneles[i] = label;
    }
    m_candado = new QLabel(this);
    m_candado->setObjectName(QStringLiteral("iconoSeguridad"));
    m_candado->setFixedSize(20, 16);
    m_candado->setAlignment(Qt::AlignCenter);
    m_candado->hide();
    ui->be->addPermanentWidget(m_candado);
    ajustarPaneles();
}

void TformMenuPrincipal::ajustarPaneles()
{
    // Panel 1 is as wide as the longest text it has shown (150 at least); panel 2 keeps
    // room for its whole text; panel 0 is 350 wide and gives way only to those two.
    const int ancho1 = std::max({150, m_anchoPanel1, m_paneles[1]->sizeHint().width()});
    m_anchoPanel1 = ancho1;
    const int ancho2 = std::max(50, m_paneles[2]->sizeHint().width());
    // The bar's own margins and grip, and the padlock when it shows.
    const int separacion = 3 * ui->be->layout()->spacing() + 24
                           + (m_candado && !m_candado->isHidden() ? m_candado->width() + ui->be->layout()->spacing() : 0);
    const int libre = ui->be->width() - ancho1 - ancho2 - separacion;
    m_paneles[0]->setFixedWidth(std::clamp(libre, 40, 350));
    m_paneles[1]->setFixedWidth(ancho1);
    m_paneles[2]->setMinimumWidth(ancho2);
}

void TformMenuPrincipal::alternarFoco()
{
    if (ui->grid->hasFocus()) {
        SqlEditor *editor = editorActual();
        ui->tab->setCurrentWidget(editor->parentWidget());
        editor->setFocus(Qt::ShortcutFocusReason);
    } else {
        ui->grid->setFocus(Qt::ShortcutFocusReason);
    }
}

void TformMenuPrincipal::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ajustarPaneles();
}

void TformMenuPrincipal::enlazarAcciones()
{
    using Mensajes::manejador;
    const std::pair<QAction *, void (TformMenuPrincipal::*)()> acciones[] = {
        {ui->actSalir, &TformMenuPrincipal::actSalirExecute},
        {ui->actConectar, &TformMenuPrincipal::actConectarExecute},
        {ui->actDesconectar, &TformMenuPrincipal::actDesconectarExecute},
        {ui->actAbrirSQL, &TformMenuPrincipal::actAbrirSQLExecute},
        {ui->actDeshacerApertura, &TformMenuPrincipal::actDeshacerAperturaExecute},
        {ui->actGuardarSQL, &TformMenuPrincipal::actGuardarSQLExecute},
        {ui->actAcercaDe, &TformMenuPrincipal::actAcercaDeExecute},
        {ui->actMySQLNativoScript, &TformMenuPrincipal::actMySQLNativoScriptExecute},
        {ui->actEjecutarSQL, &TformMenuPrincipal::actEjecutarSQLExecute},
        {ui->actCancelar, &TformMenuPrincipal::actCancelarExecute},
        {ui->actNumeroRegistros, &TformMenuPrincipal::actNumeroRegistrosExecute},
        {ui->actExportar, &TformMenuPrincipal::actExportarExecute},
        {ui->actCopiar, &TformMenuPrincipal::actCopiarExecute},
        {ui->actCopiarConCabeceras, &TformMenuPrincipal::actCopiarConCabecerasExecute},
        {ui->actHistorial, &TformMenuPrincipal::actHistorialExecute},
        {ui->actSesiones, &TformMenuPrincipal::actSesionesExecute},
        {ui->actObjetos, &TformMenuPrincipal::actObjetosExecute},
        {ui->actExplicar, &TformMenuPrincipal::actExplicarExecute},
        {ui->actExplicarEjecutando, &TformMenuPrincipal::actExplicarEjecutandoExecute},
        {ui->actTextosRecuperados, &TformMenuPrincipal::actTextosRecuperadosExecute},
        {ui->actNuevaPestana, &TformMenuPrincipal::actNuevaPestanaExecute},
        {ui->actCerrarPestana, &TformMenuPrincipal::actCerrarPestanaExecute},
        {ui->actPestanaSiguiente, &TformMenuPrincipal::actPestanaSiguienteExecute},
        {ui->actPestanaAnterior, &TformMenuPrincipal::actPestanaAnteriorExecute},
        {ui->actBuscar, &TformMenuPrincipal::actBuscarExecute},
        {ui->actBuscarSiguiente, &TformMenuPrincipal::actBuscarSiguienteExecute},
        {ui->actReemplazar, &TformMenuPrincipal::actReemplazarExecute},
        {ui->actAplicarCambios, &TformMenuPrincipal::actAplicarCambiosExecute},
        {ui->actDescartarCambios, &TformMenuPrincipal::actDescartarCambiosExecute},
    };
    for (const auto &[accion, manejadorVentana] : acciones)
        connect(accion, &QAction::triggered, this, manejador(this, manejadorVentana));
    const std::pair<QAction *, void (ComandosPlantillas::*)()> plantillas[] = {
        {ui->actSQLRolCrear, &ComandosPlantillas::actSQLRolCrearExecute},
        {ui->actSQLRolAsignarPriv, &ComandosPlantillas::actSQLRolAsignarPrivExecute},
        {ui->actSQLRolAsignarRolUsuario, &ComandosPlantillas::actSQLRolAsignarRolUsuarioExecute},
        {ui->actSQLRolEliminar, &ComandosPlantillas::actSQLRolEliminarExecute},
        {ui->actSQLAdEstadoBD, &ComandosPlantillas::actSQLAdEstadoBDExecute},
        {ui->actSQLAdEstadisticasUsuario, &ComandosPlantillas::actSQLAdEstadisticasUsuarioExecute},
        {ui->actSQLAdUltimasSQL, &ComandosPlantillas::actSQLAdUltimasSQLExecute},
        {ui->actSQLCrearTableSpace, &ComandosPlantillas::actSQLCrearTableSpaceExecute},
        {ui->actSQLCreacionUsuario, &ComandosPlantillas::actSQLCreacionUsuarioExecute},
        {ui->actSQLCreacionTabla, &ComandosPlantillas::actSQLCreacionTablaExecute},
        {ui->actSQLInsertarRegistroTabla, &ComandosPlantillas::actSQLInsertarRegistroTablaExecute},
        {ui->actSQLMySQLMostrarTablas, &ComandosPlantillas::actSQLMySQLMostrarTablasExecute},
        {ui->actSQLMySQLDescripcionTabla, &ComandosPlantillas::actSQLMySQLDescripcionTablaExecute},
    };
    for (const auto &[accion, orden] : plantillas)
        connect(accion, &QAction::triggered, m_plantillas, manejador(m_plantillas, orden));
    connect(ui->tab, &QTabWidget::currentChanged, this, manejador(this, &TformMenuPrincipal::tabChange));
    connect(ui->panelObjetos, &PanelObjetos::ponerEnEditor, this, [this](const QString &nombre) {
        Mensajes::proteger([this, nombre] { ponerEnEditor(nombre); });
    });
    connect(ui->panelObjetos, &PanelObjetos::abrirEnHoja, this, [this](const QString &texto, bool ejecutar) {
        Mensajes::proteger([this, texto, ejecutar] { abrirEnHoja(texto, ejecutar); });
    });
    connect(ui->panelObjetos, &PanelObjetos::aviso, this, [this](const QString &texto) { ponerPanel(0, texto); });
    connect(ui->tab->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int pagina) {
        Mensajes::proteger([this, pagina] {
            if (m_hojas)
                m_hojas->renombrar(pagina, this);
        });
    });
}

void TformMenuPrincipal::enlazar(Tmd *modulo)
{
    m_modulo = modulo;
    connect(modulo, &Tmd::aspectoCambiado, this, &TformMenuPrincipal::aplicarAspecto);
    connect(modulo, &Tmd::ocupadoCambiado, this, &TformMenuPrincipal::actualizarAcciones);
    connect(modulo, &Tmd::aviso, this, [this](const QString &texto) { ponerPanel(0, Mensajes::frase(texto)); });
    connect(modulo, &Tmd::seguridadCambiada, this, &TformMenuPrincipal::mostrarSeguridad);
    // Past this point of its end the module's parts are going: nothing asks them more.
    connect(modulo, &Tmd::finalizando, this, [this] { m_modulo = nullptr; });
    m_hojas = new HojasSQL(modulo, ui->tab, ui->txtSQL, ui->grid, this);
    connect(m_hojas, &HojasSQL::panel, this, [this](const QString &texto) { ponerPanel(1, texto); });
    connect(m_hojas, &HojasSQL::resumen, this, &TformMenuPrincipal::actualizarAcciones);
    connect(m_hojas, &HojasSQL::ultimaSQL, this, &TformMenuPrincipal::mostrarUltimaSQL);
    connect(m_hojas, &HojasSQL::estadoCambiado, this, &TformMenuPrincipal::actualizarAcciones);
    connect(m_hojas, &HojasSQL::hojaCreada, this, &TformMenuPrincipal::alCrearHoja);
    connect(m_hojas, &HojasSQL::hojasCambiadas, m_recuperacion, &Recuperacion::hojasCambiadas);
    m_recuperacion->leerHojasCon([this] { return m_hojas ? m_hojas->paraGuardar() : QList<Recuperacion::Hoja>(); });
    // The sheets the last run left come back in their order, "SQL" on top.
    m_hojas->restaurar(m_recuperacion->hojasRecuperadas());
    aplicarAspecto(modulo->aspecto());
    actualizarAcciones();
}

void TformMenuPrincipal::mostrarSeguridad(const LinkSecurity &enlace, bool conectado)
{
    m_candado->setVisible(conectado);
    m_candado->setPixmap(Candado::dibujo(enlace.kind, devicePixelRatioF()));
    m_candado->setToolTip(enlace.describe());
    ajustarPaneles();
}

void TformMenuPrincipal::alCrearHoja(HojaSQL *hoja)
{
    hoja->editor()->installEventFilter(this);
    m_recuperacion->vigilar(hoja->editor());
}

Ejecucion *TformMenuPrincipal::ejecucion() const
{
    return m_hojas ? m_hojas->actual()->ejecucion() : nullptr;
}

SqlEditor *TformMenuPrincipal::editorActual() const
{
    return m_hojas ? m_hojas->actual()->editor() : ui->txtSQL;
}

void TformMenuPrincipal::aplicarAspecto(const AspectoVentana &aspecto)
{
    ponerOrigenRejilla(aspecto.origenRejilla);
    ponerPanel(2, aspecto.panelConexion);
    setWindowTitle(aspecto.titulo);
    bSeparador->setVisible(aspecto.separador);
    bSQLOracle->setVisible(aspecto.botonOracle);
    bSQLMysql->setVisible(aspecto.botonMySQL);
    for (SqlEditor *editor : m_hojas ? m_hojas->editores() : QVector<SqlEditor *>{ui->txtSQL})
        editor->setDialect(aspecto.dialecto);
    actualizarObjetos();
}

void TformMenuPrincipal::actualizarObjetos()
{
    // The tree reads nothing while it is hidden.
    ConexionBD *conexion = m_modulo && !ui->panelObjetos->isHidden() ? m_modulo->actual() : nullptr;
    ui->panelObjetos->ponerCatalogo(conexion ? conexion->catalogo() : nullptr, conexion ? conexion->descripcion() : QString());
}

void TformMenuPrincipal::actObjetosExecute()
{
    const bool mostrar = ui->panelObjetos->isHidden();
    ui->panelObjetos->setVisible(mostrar);
    ui->actObjetos->setChecked(mostrar);
    actualizarObjetos();
    if (mostrar)
        ui->panelObjetos->arbol()->setFocus();
    else if (SqlEditor *editor = editorActual())
        editor->setFocus();
}

void TformMenuPrincipal::ponerEnEditor(const QString &texto)
{
    SqlEditor *editor = editorActual();
    if (!editor || editor->isReadOnly())
        return;
    editor->replaceSelectedText(texto);
    editor->setFocus();
}

void TformMenuPrincipal::abrirEnHoja(const QString &texto, bool ejecutar)
{
    HojaSQL *hoja = m_hojas->nueva();
    if (!hoja)
        return;
    hoja->editor()->setBytes(texto.toUtf8());
    hoja->editor()->setCursorPosition(0, 0);
    hoja->editor()->setFocus();
    if (ejecutar)
        actEjecutarSQLExecute();
}

void TformMenuPrincipal::actualizarAcciones()
{
    HojaSQL *hoja = m_hojas ? m_hojas->actual() : nullptr;
    Ejecucion *ejecucion = hoja ? hoja->ejecucion() : nullptr;
    // What the sheet on top runs: its statement, or on the first sheet a script or a connect.
    const bool ocupada = hoja && hoja->ocupada();
    const bool conectando = m_modulo && m_modulo->conectando();
    const bool llenando = ejecucion && ejecucion->llenando();
    const bool exportando = ejecucion && ejecucion->exportando();
    const bool copiando = ejecucion && ejecucion->copiando();
    // Neither runs nor saves the text that is about to be replaced.
    const bool abriendo = m_carga && m_carga->loading();
    const bool sqlEncima = m_hojas ? m_hojas->sqlEncima() : ui->tab->currentWidget() == ui->tabSQL;
    ui->actEjecutarSQL->setEnabled(sqlEncima && !ocupada && !conectando && !abriendo);
    // A plan is read on the sheet's session, as its statement runs.
    for (QAction *accion : {ui->actExplicar, ui->actExplicarEjecutando})
        accion->setEnabled(sqlEncima && !ocupada && !conectando && !abriendo);
    ui->actGuardarSQL->setEnabled(!abriendo);
    ui->actDeshacerApertura->setEnabled(!abriendo && m_recuperacion && m_recuperacion->hayReemplazado());
    ui->actCancelar->setEnabled(ocupada || exportando || copiando);
    ui->actNumeroRegistros->setEnabled(!ocupada || llenando);
    ui->actCerrarPestana->setEnabled(sqlEncima && hoja && !hoja->primera());
    // Connecting again or disconnecting closes every sheet's session, busy or not.
    for (QAction *accion : {ui->actConectar, ui->actDesconectar})
        accion->setEnabled(!conectando);
    // A script runs on the first sheet's session.
    ui->actMySQLNativoScript->setEnabled(!(m_modulo && m_modulo->ocupado()) && !conectando);
    // The pick lists read on the control session, one at a time.
    const bool controlOcupado = m_modulo && m_modulo->controlOcupado();
    for (QAction *accion : {ui->actSQLRolCrear, ui->actSQLRolAsignarPriv, ui->actSQLInsertarRegistroTabla,
                            ui->actSQLMySQLDescripcionTabla})
        accion->setEnabled(!controlOcupado && !conectando);
    ui->actExportar->setEnabled(!exportando);
    // Changes go on the sheet's own session, when it is free.
    const QueryModel *modelo = modeloRejilla();
    const bool cambios = modelo && modelo->hasEdits();
    const bool aplicando = hoja && hoja->edicion()->aplicando();
    ui->actAplicarCambios->setEnabled(cambios && !ocupada && !conectando);
    ui->actDescartarCambios->setEnabled(cambios && !aplicando);
    // Panel 1's tip: how the last statement went, and whether its result takes changes.
    QString pista = hoja ? hoja->resumen : QString();
    if (modelo && modelo->query()->active() && !modelo->query()->running() && modelo->columnCount() > 0) {
        if (!pista.isEmpty())
            pista += u'\n';
        pista += modelo->editable()
                     ? QStringLiteral("Se puede editar: F2 o doble clic en una celda, Supr borra filas, Ins añade una")
                     : QStringLiteral("Solo lectura: %1").arg(modelo->whyNotEditable().isEmpty() ? QStringLiteral("resultado incompleto")
                                                                                               : modelo->whyNotEditable());
    }
    m_paneles[1]->setToolTip(pista);
}

QueryModel *TformMenuPrincipal::modeloRejilla() const
{
    return qobject_cast<QueryModel *>(ui->grid->model());
}

bool TformMenuPrincipal::cambiosPuedenPerderse()
{
    if (!m_hojas)
        return true;
    for (HojaSQL *hoja : m_hojas->hojas()) {
        if (!hoja->cambiosPuedenPerderse(this))
            return false;
    }
    return true;
}

SqlEditor *TformMenuPrincipal::txtSQL() const { return ui->txtSQL; }
SqlEditor *TformMenuPrincipal::txtSQLUltima() const { return ui->txtSQLUltima; }
ResultGrid *TformMenuPrincipal::grid() const { return ui->grid; }

QString TformMenuPrincipal::panel(int indice) const
{
    return m_paneles[indice]->text();
}

void TformMenuPrincipal::ponerPanel(int indice, const QString &texto)
{
    // While the editor's text has no copy on disk, nothing else takes its place.
    const QString mostrado = indice == 0 && !m_sinCopia.isEmpty() ? m_sinCopia : texto;
    m_paneles[indice]->setText(mostrado);
    // Panel 0 cuts a long message: its tip holds all of it (and where the copy goes).
    if (indice == 0) {
        m_paneles[0]->setToolTip(
            m_sinCopia.isEmpty()
                ? mostrado
                : mostrado + QStringLiteral("\nLa copia del texto del editor se guarda en %1").arg(m_recuperacion->carpeta()));
    }
    // Panel 1 is the sheet on top's: it shows again when that sheet comes back on top.
    if (indice == 1 && m_hojas)
        m_hojas->actual()->panel = texto;
    if (indice > 0)
        ajustarPaneles();
}

void TformMenuPrincipal::ponerOrigenRejilla(QAbstractItemModel *origen)
{
    if (m_hojas)
        m_hojas->mostrarOrigen(origen);
    else if (origen && ui->grid->model() != origen)
        ui->grid->setModel(origen);
}

QAction *TformMenuPrincipal::accion(const QString &nombre) const
{
    return findChild<QAction *>(nombre);
}

void TformMenuPrincipal::mostrarUltimaSQL(const QString &sentencia)
{
    ui->txtSQLUltima->setText(sentencia);
}

QString TformMenuPrincipal::rutaUltimaSQL()
{
    return carpetaDelPrograma() + QStringLiteral("/ultimasql.sql");
}

QString TformMenuPrincipal::carpetaRecuperacion()
{
    return carpetaDelPrograma() + QStringLiteral("/recuperacion");
}

bool TformMenuPrincipal::event(QEvent *event)
{
    // Hints go to panel 0; the other panels keep their texts.
    if (event->type() == QEvent::StatusTip) {
        ponerPanel(0, static_cast<QStatusTipEvent *>(event)->tip());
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
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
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
        if (teclaDeEdicion(key))
            return true;
        // Ctrl+Enter on a long-text cell opens the viewer, as its button does.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::ControlModifier) {
            const auto *modelo = qobject_cast<const QueryModel *>(ui->grid->model());
            if (modelo && modelo->isMemoColumn(ui->grid->currentIndex().column())) {
                Mensajes::proteger([this] { gridEditButtonClick(); });
                return true;
            }
        }
    }
    // A double click on a result that takes no changes says why.
    if (watched == ui->grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex celda = ui->grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        const QueryModel *modelo = modeloRejilla();
        if (celda.isValid() && modelo && !modelo->editable() && !modelo->isMemoColumn(celda.column()))
            decirSoloLectura(celda);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TformMenuPrincipal::teclaDeEdicion(const QKeyEvent *tecla)
{
    QueryModel *modelo = modeloRejilla();
    const bool supr = tecla->key() == Qt::Key_Delete && tecla->modifiers() == Qt::NoModifier;
    const bool ins = tecla->key() == Qt::Key_Insert && tecla->modifiers() == Qt::NoModifier;
    const bool nulo = tecla->key() == Qt::Key_0 && tecla->modifiers() == Qt::ControlModifier;
    const bool pegar = tecla->matches(QKeySequence::Paste);
    const bool f2 = tecla->key() == Qt::Key_F2 && tecla->modifiers() == Qt::NoModifier;
    if (!modelo || !(supr || ins || nulo || pegar || f2))
        return false;
    const QModelIndex actual = ui->grid->currentIndex();
    if (!modelo->editable()) {
        if (modelo->columnCount() > 0)
            decirSoloLectura(actual);
        return true;
    }
    if (f2)
        return false;
    Mensajes::proteger([&] {
        if (supr) {
            // The rows of the selection, marked; pressed again on marked rows, unmarked.
            QList<int> filas;
            for (const QItemSelectionRange &r : ui->grid->selectionModel()->selection()) {
                for (int f = r.top(); f <= r.bottom() && filas.size() < 1'000'000; ++f)
                    filas << f;
            }
            if (filas.isEmpty() && actual.isValid())
                filas << actual.row();
            const RowEdits *e = modelo->edits();
            const bool todasMarcadas = e && std::all_of(filas.begin(), filas.end(), [e](int f) { return e->deleted(f); });
            modelo->setDeleted(filas, !todasMarcadas);
        } else if (ins) {
            const int fila = modelo->addRow();
            if (fila >= 0) {
                const QModelIndex nueva = modelo->index(fila, 0);
                ui->grid->setCurrentIndex(nueva);
                ui->grid->scrollTo(nueva);
            }
        } else if (nulo) {
            const QModelIndexList celdas = ui->grid->selectionModel()->selectedIndexes();
            for (const QModelIndex &celda : celdas.isEmpty() ? QModelIndexList{actual} : celdas)
                modelo->setData(celda, QVariant(), Qt::EditRole);
        } else {
            pegarEnRejilla();
        }
    });
    return true;
}

void TformMenuPrincipal::pegarEnRejilla()
{
    // What was copied, cell after cell from the current one; rows past the result's end stay out.
    QueryModel *modelo = modeloRejilla();
    const QModelIndex actual = ui->grid->currentIndex();
    if (!modelo || !actual.isValid())
        return;
    const QList<QStringList> filas = celdasPegadas(QGuiApplication::clipboard()->text());
    for (int f = 0; f < filas.size() && actual.row() + f < modelo->rowCount(); ++f) {
        for (int c = 0; c < filas[f].size() && actual.column() + c < modelo->columnCount(); ++c)
            modelo->setData(modelo->index(actual.row() + f, actual.column() + c), filas[f][c], Qt::EditRole);
    }
}

void TformMenuPrincipal::decirSoloLectura(const QModelIndex &celda)
{
    const QueryModel *modelo = modeloRejilla();
    if (!modelo)
        return;
    const QString porQue = modelo->whyNotEditable().isEmpty() ? QStringLiteral("resultado incompleto") : modelo->whyNotEditable();
    const QString texto = QStringLiteral("No se puede editar: %1").arg(porQue);
    const QRect sitio = celda.isValid() ? ui->grid->visualRect(celda) : ui->grid->viewport()->rect();
    QToolTip::showText(ui->grid->viewport()->mapToGlobal(sitio.bottomLeft()), texto, ui->grid->viewport());
    ponerPanel(0, texto);
}

void TformMenuPrincipal::setVisible(bool visible)
{
    if (visible && !m_mostrada) {
        m_mostrada = true;
        if (!leerIniBool(kSeccionVentana, QStringLiteral("Guardada"), false)) {
            if (QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
        Mensajes::proteger([this] { FormShow(); });
    }
    QMainWindow::setVisible(visible);
    // What could not be given back at start is said once, when the window shows.
    if (visible && !m_avisoRecuperacion.isEmpty()) {
        const QString aviso = std::exchange(m_avisoRecuperacion, QString());
        QTimer::singleShot(0, this, [aviso] { Mensajes::mostrarInformacion(aviso); });
    }
    // The texts other instances left are put in front of the user once, beside the window.
    if (visible && std::exchange(m_ofrecerRecuperados, false))
        QTimer::singleShot(0, this, [this] { Mensajes::proteger([this] { actTextosRecuperadosExecute(); }); });
    if (visible && m_separadorGuardado > 0) {
        const int total = ui->Splitter1->height();
        ui->Splitter1->setSizes({m_separadorGuardado, std::max(40, total - m_separadorGuardado)});
        m_separadorGuardado = 0;
    }
}

void TformMenuPrincipal::closeEvent(QCloseEvent *event)
{
    // What must not be lost is written first; what runs is then asked to stop, and
    // the program does not wait for a server that does not answer.
    Mensajes::proteger([this] { guardarGeometria(); });
    Mensajes::proteger([this] { FormClose(); });
    m_recuperacion->terminar();
    const QVector<SqlEditor *> editores = m_hojas ? m_hojas->editores() : QVector<SqlEditor *>{ui->txtSQL};
    const bool hayTexto = std::any_of(editores.begin(), editores.end(), [](SqlEditor *e) { return !e->bytes().isEmpty(); });
    if (m_recuperacion->sinCopia() && hayTexto && !salirSinCopia()) {
        event->ignore();
        return;
    }
    if (!cambiosPuedenPerderse()) {
        event->ignore();
        return;
    }
    if (m_hojas) {
        for (HojaSQL *hoja : m_hojas->hojas())
            hoja->ejecucion()->cancelar();
    }
    event->accept();
}

void TformMenuPrincipal::changeEvent(QEvent *event)
{
    // The user may go elsewhere for long, or not come back: the texts are kept now.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_recuperacion->guardarYa();
    QMainWindow::changeEvent(event);
}

void TformMenuPrincipal::guardarGeometria()
{
    if (!isVisible())
        return;
    // Where the window was is a comfort, not data: a settings file that cannot take it
    // is not worth a message at every exit. Qt's own form keeps the frame and the screen,
    // so the window comes back exactly where it was.
    try {
        escribirIniBool(kSeccionVentana, QStringLiteral("Guardada"), true);
        escribirIniCadena(kSeccionVentana, QStringLiteral("Geometria"), QString::fromLatin1(saveGeometry().toBase64()));
        escribirIniCadena(kSeccionVentana, QStringLiteral("Separador"), QString::number(ui->Splitter1->sizes().value(0)));
        escribirIniBool(kSeccionVentana, QStringLiteral("Objetos"), !ui->panelObjetos->isHidden());
        if (!ui->panelObjetos->isHidden())
            escribirIniCadena(kSeccionVentana, QStringLiteral("AnchoObjetos"),
                              QString::number(ui->SplitterObjetos->sizes().value(0)));
    } catch (const Error &) {
    }
}

// A settings file of an earlier version keeps the size and the place as two pairs.
void TformMenuPrincipal::restaurarGeometriaAnterior()
{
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
}

void TformMenuPrincipal::restaurarGeometria()
{
    if (leerIniBool(kSeccionVentana, QStringLiteral("Objetos"), false)) {
        ui->panelObjetos->show();
        ui->actObjetos->setChecked(true);
    }
    if (!leerIniBool(kSeccionVentana, QStringLiteral("Guardada"), false))
        return;
    // Restored as saved, and moved onto a screen when it would fall off every one.
    const QByteArray guardada =
        QByteArray::fromBase64(leerIniCadena(kSeccionVentana, QStringLiteral("Geometria"), QString()).toLatin1());
    if (guardada.isEmpty() || !restoreGeometry(guardada))
        restaurarGeometriaAnterior();
    // The splitter takes its place once the window is laid out.
    bool ok = false;
    const int separador = leerIniCadena(kSeccionVentana, QStringLiteral("Separador"), QString()).toInt(&ok);
    if (ok && separador > 0)
        m_separadorGuardado = separador;
    const int ancho = leerIniCadena(kSeccionVentana, QStringLiteral("AnchoObjetos"), QString()).toInt(&ok);
    if (ok && ancho > 0)
        ui->SplitterObjetos->setSizes({ancho, std::max(200, width() - ancho)});
}

void TformMenuPrincipal::FormCreate()
{
    const QString path = rutaUltimaSQL();
    if (QFile::exists(path)) {
        // A file written by an older version joins a statement's lines by LF CR.
        ui->txtSQLUltima->setText(sinUnionesLfCr(TextFile::read(path)));
    }
    // The editor's text as it was when the program last ended, however it ended.
    m_avisoRecuperacion = m_recuperacion->restaurar(path);
    // The texts other instances left stay on offer until each is added or discarded.
    const qsizetype cuantos = m_recuperacion->huerfanos().size();
    ofrecerTextosRecuperados(cuantos);
    m_ofrecerRecuperados = cuantos > 0;
    if (cuantos > 0)
        ponerPanel(0, cuantos == 1 ? QStringLiteral("Otra sesión dejó un texto sin abrir: SQL ▸ Textos recuperados")
                                   : QStringLiteral("Otras sesiones dejaron %1 textos sin abrir: SQL ▸ Textos recuperados")
                                         .arg(cuantos));
}

void TformMenuPrincipal::ofrecerTextosRecuperados(qsizetype cuantos)
{
    ui->actTextosRecuperados->setEnabled(cuantos > 0);
    ui->actTextosRecuperados->setText(cuantos > 0 ? QStringLiteral("Textos &recuperados (%1)…").arg(cuantos)
                                                  : QStringLiteral("Textos &recuperados…"));
}

void TformMenuPrincipal::actTextosRecuperadosExecute()
{
    if (!m_textosRecuperados) {
        m_textosRecuperados = new TformTextosRecuperados(m_recuperacion, this);
        m_textosRecuperados->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_textosRecuperados, &TformTextosRecuperados::cambiado, this,
                [this] { ofrecerTextosRecuperados(m_textosRecuperados->ui->lista->count()); });
    }
    m_textosRecuperados->actualizar();
    m_textosRecuperados->show();
    m_textosRecuperados->raise();
    m_textosRecuperados->activateWindow();
}

void TformMenuPrincipal::FormShow()
{
    actConectarExecute();
}

void TformMenuPrincipal::FormClose()
{
    // The last statement may hold a password: readable by the user only. Its bytes as
    // they were sent, line breaks included.
    SafeFile::save(rutaUltimaSQL(), ui->txtSQLUltima->bytes(), SafeFile::Access::Private);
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
    // Connecting again closes every result first.
    if (!cambiosPuedenPerderse())
        return;
    QWidget *dialogo = ventanaAbierta(QStringLiteral("formIncioSesion"));
    if (!dialogo) {
        formIncioSesion = new TformIncioSesion();
        dialogo = formIncioSesion;
        // The dialog's hints reach panel 0 like every hint of the program.
        connect(formIncioSesion, &TformIncioSesion::pista, this, [this](const QString &texto) { ponerPanel(0, texto); });
    }
    static_cast<QDialog *>(dialogo)->exec();
    // The dialog's last hint does not outlive it.
    ponerPanel(0, QString());
    // The editor may be on the hidden sheet; the user is taken back to it.
    SqlEditor *editor = editorActual();
    ui->tab->setCurrentWidget(editor->parentWidget());
    editor->setFocus();
}

void TformMenuPrincipal::actDesconectarExecute()
{
    if (!cambiosPuedenPerderse())
        return;
    for (ConexionBD *conexion : m_modulo->conexiones())
        conexion->conexion()->close();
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
    abrirFichero(ruta);
}

void TformMenuPrincipal::abrirFichero(const QString &ruta)
{
    HojaSQL *hoja = m_hojas ? m_hojas->actual() : nullptr;
    if (hoja && !hoja->primera() && !hoja->editor()->bytes().isEmpty())
        hoja = m_hojas->nueva(QFileInfo(ruta).fileName());
    SqlEditor *editor = hoja ? hoja->editor() : ui->txtSQL;
    const bool primera = editor == ui->txtSQL;
    // A large file loads beside the window; the editor keeps its text, read-only, until
    // the new one is in.
    if (m_carga)
        m_carga->cancel();
    const QString antes = panel(1);
    m_carga = TextLoader::start(editor, ruta, false);
    // A large file replaces the whole document: the text it replaces is kept aside.
    if (m_carga->loading() && primera)
        m_recuperacion->apartarReemplazado();
    connect(m_carga, &TextLoader::progress, this, [this](qint64 hecho, qint64 total) {
        ponerPanel(1, QStringLiteral("Abriendo… %1 %").arg(total > 0 ? hecho * 100 / total : 100));
    });
    const auto alAcabar = [this, antes] {
        m_carga = nullptr;
        if (panel(1).startsWith(QLatin1String("Abriendo")))
            ponerPanel(1, antes);
        actualizarAcciones();
    };
    connect(m_carga, &TextLoader::finished, this, [this, alAcabar] {
        alAcabar();
        m_recuperacion->guardarYa();
    });
    connect(m_carga, &TextLoader::failed, this, [alAcabar](const QString &mensaje) {
        alAcabar();
        Mensajes::mostrarError(mensaje);
    });
    actualizarAcciones();
}

void TformMenuPrincipal::actDeshacerAperturaExecute()
{
    m_recuperacion->restaurarReemplazado();
}

bool TformMenuPrincipal::salirSinCopia()
{
    QMessageBox pregunta(QMessageBox::Warning, windowTitle(),
                         QStringLiteral("El texto del editor no está en ninguna copia: %1.\n¿Guardarlo en otro sitio antes de salir?")
                             .arg(m_sinCopia),
                         QMessageBox::NoButton, this);
    QPushButton *guardar = pregunta.addButton(QStringLiteral("Guardar como…"), QMessageBox::AcceptRole);
    QPushButton *salir = pregunta.addButton(QStringLiteral("Salir sin guardar"), QMessageBox::DestructiveRole);
    pregunta.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    pregunta.setDefaultButton(guardar);
    pregunta.exec();
    if (pregunta.clickedButton() == salir)
        return true;
    if (pregunta.clickedButton() != guardar)
        return false;
    bool guardado = false;
    Mensajes::proteger([&] { guardado = guardarSQLComo(); });
    return guardado;
}

void TformMenuPrincipal::actGuardarSQLExecute()
{
    guardarSQLComo();
}

bool TformMenuPrincipal::guardarSQLComo()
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
        return false;
    TextFile::writeUtf8(dlguardar.selectedFiles().constFirst(), editorActual()->bytes());
    return true;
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
    if (ui->actEjecutarSQL->isEnabled() && m_hojas->actual()->cambiosPuedenPerderse(this))
        ejecucion()->ejecutarSQL();
}

void TformMenuPrincipal::actCancelarExecute()
{
    if (Ejecucion *e = ejecucion())
        e->cancelar();
    if (HojaSQL *hoja = m_hojas ? m_hojas->actual() : nullptr) {
        hoja->explicacion()->cancelar();
        hoja->edicion()->cancelar();
    }
}

void TformMenuPrincipal::actNumeroRegistrosExecute()
{
    ejecucion()->contarRegistros();
}

void TformMenuPrincipal::actExportarExecute()
{
    ejecucion()->exportar(this, qobject_cast<QueryModel *>(ui->grid->model()));
}

void TformMenuPrincipal::actCopiarExecute()
{
    ejecucion()->copiar(this, qobject_cast<const QueryModel *>(ui->grid->model()), ui->grid->selectionModel()->selection(),
                        false);
}

void TformMenuPrincipal::actCopiarConCabecerasExecute()
{
    ejecucion()->copiar(this, qobject_cast<const QueryModel *>(ui->grid->model()), ui->grid->selectionModel()->selection(),
                        true);
}

void TformMenuPrincipal::actNuevaPestanaExecute()
{
    m_hojas->nueva();
}

void TformMenuPrincipal::actCerrarPestanaExecute()
{
    if (m_hojas->sqlEncima())
        m_hojas->cerrar(m_hojas->actual(), this);
}

void TformMenuPrincipal::actPestanaSiguienteExecute()
{
    m_hojas->pasar(1);
}

void TformMenuPrincipal::actPestanaAnteriorExecute()
{
    m_hojas->pasar(-1);
}

void TformMenuPrincipal::actSesionesExecute()
{
    if (!m_sesiones) {
        // This program's own sessions of a connection, by the sheet they run.
        const auto propias = [this](ConexionBD *conexion) {
            QVector<SesionPropia> lista;
            Connection *control = conexion->control();
            if (!control->serverId().isEmpty())
                lista.append({control->serverId(), QStringLiteral("control"), [control] { control->cancel(); }});
            for (HojaSQL *hoja : m_hojas->hojas()) {
                Connection *sesion = hoja->sesionDe(conexion);
                if (!sesion || sesion->serverId().isEmpty())
                    continue;
                const QPointer<HojaSQL> h(hoja);
                lista.append({sesion->serverId(), hoja->nombre, [h] {
                                  if (h)
                                      h->ejecucion()->cancelar();
                              }});
            }
            return lista;
        };
        m_sesiones = new TformSesiones(m_modulo, propias, this);
        m_sesiones->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_sesiones->show();
    m_sesiones->raise();
    m_sesiones->activateWindow();
}

void TformMenuPrincipal::actExplicarExecute()
{
    explicar(false);
}

void TformMenuPrincipal::actExplicarEjecutandoExecute()
{
    explicar(true);
}

void TformMenuPrincipal::explicar(bool ejecutando)
{
    HojaSQL *hoja = m_hojas ? m_hojas->actual() : nullptr;
    if (!hoja)
        return;
    // The window shows once the plan is asked for, not for a block refused at once.
    if (!m_plan)
        m_plan = new TformPlan(this);
    m_plan->seguir(hoja->explicacion());
    hoja->explicacion()->explicar(ejecutando, this);
}

void TformMenuPrincipal::actHistorialExecute()
{
    if (!m_historial) {
        m_historial = new TformHistorial(md->historial, this);
        m_historial->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_historial, &TformHistorial::insertar, this, [this](const QString &texto) {
            // At the caret, replacing a selection, as typing would; it does not run.
            // Older entries join their lines by LF CR.
            SqlEditor *editor = editorActual();
            editor->replaceSelectedText(sinUnionesLfCr(texto));
            editor->setFocus();
        });
    }
    m_historial->buscar();
    m_historial->show();
    m_historial->raise();
    m_historial->activateWindow();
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
    SqlEditor *editor = editorActual();
    if (!m_buscar)
        m_buscar = new TformBuscar(editor, this);
    m_buscar->ponerEditor(editor);
    ui->tab->setCurrentWidget(editor->parentWidget());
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
    // A result that takes changes takes the viewer's text too.
    QueryModel *modelo = modeloRejilla();
    memo->permitirGuardar(modelo && (modelo->flags(actual) & Qt::ItemIsEditable));
    const QPersistentModelIndex celda(actual);
    connect(memo, &TformMostrarMemo::guardarEnCelda, this, [modelo = QPointer<QueryModel>(modelo), celda](const QString &texto) {
        if (modelo && celda.isValid())
            modelo->setData(celda, texto, Qt::EditRole);
    });
    memo->exec();
}

void TformMenuPrincipal::actAplicarCambiosExecute()
{
    if (ui->actAplicarCambios->isEnabled())
        m_hojas->actual()->edicion()->aplicar(this, modeloRejilla());
}

void TformMenuPrincipal::actDescartarCambiosExecute()
{
    QueryModel *modelo = modeloRejilla();
    if (ui->actDescartarCambios->isEnabled() && EdicionRejilla::puedenPerderse(this, modelo, m_hojas->actual()->nombre))
        m_hojas->actual()->edicion()->descartar(modelo);
}
