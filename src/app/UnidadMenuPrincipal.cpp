#include "UnidadMenuPrincipal.h"
#include "ui_UnidadMenuPrincipal.h"

#include "ImageList1.h"
#include "Mensajes.h"
#include "UnidadAcercaDe.h"
#include "connection/UnidadModuloDatos.h"
#include "connection/UnidadPeticionUsuario.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/TextCodec.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "query/BotonMemoDelegate.h"
#include "query/Sentencias.h"
#include "query/UnidadMostrarMemo.h"
#include "script/UnidadScript.h"
#include "settings/UnidadProcedimientos.h"
#include "templates/Plantillas.h"
#include "templates/UnidadPeticionDatos.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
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

// A window created on demand is looked up by its name while it exists.
QWidget *ventanaAbierta(const QString &nombre)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == nombre)
            return w;
    }
    return nullptr;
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

    const std::pair<QAction *, int> icons[] = {
        {ui->actSalir, 0}, {ui->actConectar, 7}, {ui->actEjecutarSQL, 3},
        {ui->actGuardarSQL, 11}, {ui->actAbrirSQL, 9}, {ui->actDesconectar, 5},
    };
    for (const auto &[action, index] : icons)
        action->setIcon(ImageList1::icon(index));
    for (QAction *action : findChildren<QAction *>())
        action->setShortcutContext(Qt::WindowShortcut);

    buildToolBar();
    buildStatusBar();
    bindActions();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->actNumeroRegistros);
    connect(ui->grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ui->grid->viewport()->mapToGlobal(pos)); });

    auto *delegado = new BotonMemoDelegate(ui->grid);
    ui->grid->setItemDelegate(delegado);
    connect(delegado, &BotonMemoDelegate::botonPulsado, this,
            Mensajes::manejador(this, &TformMenuPrincipal::gridEditButtonClick));

    ui->txtSQL->installEventFilter(this);
    ui->txtSQLUltima->installEventFilter(this);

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
    const int widths[] = {350, 150, 50};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(widths[i]);
        if (i < 2)
            label->setFixedWidth(widths[i]);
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
        {ui->actNumeroRegistros, &TformMenuPrincipal::actNumeroRegistrosExecute},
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

QPlainTextEdit *TformMenuPrincipal::txtSQL() const { return ui->txtSQL; }
QPlainTextEdit *TformMenuPrincipal::txtSQLUltima() const { return ui->txtSQLUltima; }
QTableView *TformMenuPrincipal::grid() const { return ui->grid; }

QString TformMenuPrincipal::panel(int index) const
{
    return m_panels[index]->text();
}

void TformMenuPrincipal::setPanel(int index, const QString &text)
{
    m_panels[index]->setText(text);
}

void TformMenuPrincipal::setGridSource(QAbstractItemModel *source)
{
    if (ui->grid->model() != source)
        ui->grid->setModel(source);
}

QAction *TformMenuPrincipal::accion(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TformMenuPrincipal::mostrarUltimaSQL(const QString &sentencia)
{
    ui->txtSQLUltima->setPlainText(TextCodec::normalizeBreaks(sentencia, true));
}

QString TformMenuPrincipal::rutaUltimaSQL()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ultimasql.sql");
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
    // The editors would take Ctrl+A, Ctrl+S and Ctrl+G for themselves; the actions win.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *action : findChildren<QAction *>()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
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
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        Mensajes::proteger([this] { FormShow(); });
    }
    QMainWindow::setVisible(visible);
}

void TformMenuPrincipal::closeEvent(QCloseEvent *event)
{
    Mensajes::proteger([this] { FormClose(); });
    event->accept();
}

void TformMenuPrincipal::FormCreate()
{
    const QString path = rutaUltimaSQL();
    if (QFile::exists(path)) {
        // LF CR is the join of an executed statement: one break, not two.
        ui->txtSQLUltima->setPlainText(TextCodec::normalizeBreaks(TextFile::read(path), true));
    }
}

void TformMenuPrincipal::FormShow()
{
    actConectarExecute();
}

void TformMenuPrincipal::FormClose()
{
    TextFile::write(rutaUltimaSQL(), ui->txtSQLUltima->toPlainText());
}

void TformMenuPrincipal::tabChange()
{
    ui->actEjecutarSQL->setEnabled(ui->tab->currentWidget() == ui->tabSQL);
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
    }
    static_cast<QDialog *>(dialogo)->exec();
    // The editor may be on the hidden sheet; the user is taken back to it.
    ui->tab->setCurrentWidget(ui->tabSQL);
    ui->txtSQL->setFocus();
}

void TformMenuPrincipal::actDesconectarExecute()
{
    md->bd->close();
    md->bdNativoOracle->close();
    md->bdNativoMySQL->close();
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
    const QString texto = TextFile::read(ruta);
    ui->txtSQL->setPlainText(TextCodec::normalizeBreaks(texto));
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
    TextFile::write(dlguardar.selectedFiles().constFirst(), ui->txtSQL->toPlainText());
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
    const QVector<Tmd::Tipo> tipos = md->tiposMarcados();
    const bool conectado = std::any_of(tipos.begin(), tipos.end(),
                                       [](const Tmd::Tipo &t) { return t.conexion->connected(); });
    if (!conectado) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe conectarse a la BD."));
        return;
    }
    const QString texto = ui->txtSQL->toPlainText();
    if (texto.isEmpty()) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe introducir una consulta SQL."));
        return;
    }
    QTextCursor seleccion = ui->txtSQL->textCursor();
    seleccion.setPosition(seleccion.selectionStart());
    const BloqueSQL bloque = bloqueEnCursor(texto, seleccion.blockNumber());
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

    const QString afectados = QStringLiteral("Registros afectados: ");
    if (devuelveRegistros(bloque.texto)) {
        for (const Tmd::Tipo &tipo : tipos)
            tipo.tabla->open();
        setPanel(1, QString());
        // A statement opened though it returns no rows has run: its count is shown.
        for (const Tmd::Tipo &tipo : tipos) {
            if (!tipo.tabla->active())
                setPanel(1, afectados + QString::number(tipo.tabla->rowsAffected()));
        }
    } else {
        for (const Tmd::Tipo &tipo : tipos) {
            tipo.tabla->execSql();
            setPanel(1, afectados + QString::number(tipo.tabla->rowsAffected()));
        }
    }
    ui->txtSQL->setFocus();
}

void TformMenuPrincipal::actNumeroRegistrosExecute()
{
    for (const Tmd::Tipo &tipo : md->tiposMarcados()) {
        if (tipo.tabla->active())
            Mensajes::mostrarInformacion(QStringLiteral("Número de registros: %1").arg(tipo.tabla->recordCount()));
    }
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
    memo->findChild<QPlainTextEdit *>(QStringLiteral("txtMemo"))
        ->setPlainText(actual.data(Qt::EditRole).toString());
    memo->exec();
}

void TformMenuPrincipal::placeTemplate(const QString &text)
{
    // Each template lands as a block of its own below what the editor holds.
    QString plantilla = text;
    plantilla.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit *editor = ui->txtSQL;
    if (editor->document()->isEmpty()) {
        editor->setPlainText(plantilla);
        editor->moveCursor(QTextCursor::Start);
        return;
    }
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n") + plantilla + u'\n');
    editor->setTextCursor(cursor);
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
