/********************************************************************************
** Form generated from reading UI file 'UnidadMenuPrincipal.ui'
**
** Created by: Qt User Interface Compiler version 6.4.2
**
** WARNING! All changes made in this file will be lost when recompiling UI file!
********************************************************************************/

#ifndef UI_UNIDADMENUPRINCIPAL_H
#define UI_UNIDADMENUPRINCIPAL_H

#include <QtCore/QVariant>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Builds the main window of a SQL administration tool on a QMainWindow supplied by the caller: a
// menu bar and two toolbars above a vertical splitter, which holds two text editors in tabs and a
// table view under them. setupUi creates the actions first, then the widgets, then places actions
// in menus and toolbars, so one action can appear in several places and share its text and enabled
// state. It then calls retranslateUi for captions, tips and shortcuts, and finally connects slots
// by name. No database work happens here; the actions merely emit signals for the window class to
// handle.
QT_BEGIN_NAMESPACE

class Ui_TformMenuPrincipal
{
public:
    // No constructor clears these pointers, so they hold garbage until setupUi has run. The
    // objects they point to belong to the window through Qt parent links; once the window is
    // destroyed the pointers dangle, and code that keeps this object longer must not use them.
    QAction *actSalir;
    QAction *actConectar;
    QAction *actEjecutarSQL;
    QAction *actNumeroRegistros;
    QAction *actSQLRolCrear;
    QAction *actSQLRolAsignarPriv;
    QAction *actSQLRolEliminar;
    QAction *actSQLRolAsignarRolUsuario;
    QAction *actSQLAdEstadoBD;
    QAction *actSQLAdEstadisticasUsuario;
    QAction *actSQLAdUltimasSQL;
    QAction *actGuardarSQL;
    QAction *actSQLCreacionUsuario;
    QAction *actSQLCreacionTabla;
    QAction *actSQLCrearTableSpace;
    QAction *actSQLInsertarRegistroTabla;
    QAction *actSQLMySQLDescripcionTabla;
    QAction *actSQLMySQLMostrarTablas;
    QAction *actAbrirSQL;
    QAction *actDesconectar;
    QAction *actAcercaDe;
    QAction *actMySQLNativoScript;
    // Nesting of the central area: centralwidget holds Splitter1, which holds tab and grid as
    // siblings. tab in turn holds the pages tabSQL and tabUltimoSQL, each with its own layout and
    // one editor.
    QWidget *centralwidget;
    QVBoxLayout *layoutPrincipal;
    QSplitter *Splitter1;
    QTabWidget *tab;
    QWidget *tabSQL;
    QVBoxLayout *layoutSQL;
    QPlainTextEdit *txtSQL;
    QWidget *tabUltimoSQL;
    QVBoxLayout *layoutUltimoSQL;
    QPlainTextEdit *txtSQLUltima;
    QTableView *grid;
    // Basedatos1, SQL1, Script1 and Ayuda1 sit on the menu bar. Oracle1 and MySQL1 are submenus of
    // SQL1, and Roles1, Administracineinformacin1 and Modificacincreacineinsercin1 are one level
    // deeper, under Oracle1.
    QMenuBar *MainMenu1;
    QMenu *Basedatos1;
    QMenu *SQL1;
    QMenu *Oracle1;
    QMenu *Roles1;
    QMenu *Administracineinformacin1;
    QMenu *Modificacincreacineinsercin1;
    QMenu *MySQL1;
    QMenu *Script1;
    QMenu *Ayuda1;
    QToolBar *bbConexionBD;
    QToolBar *bbPrincipal;
    QStatusBar *be;

    // Call it once per window, with a non-null pointer, before touching the members. A second call
    // would create a second set of actions and widgets and overwrite the pointers, leaving the
    // first actions alive but unreachable through this object until the window is destroyed.
    void setupUi(QMainWindow *TformMenuPrincipal)
    {
        // A name the caller has already given the window is kept. Translation is not affected by
        // that, because retranslateUi passes the context as a literal string instead of reading
        // the object name.
        if (TformMenuPrincipal->objectName().isEmpty())
            TformMenuPrincipal->setObjectName("TformMenuPrincipal");
        // This is just the starting size. The user can change it, and code that restores a saved
        // geometry has to do so after setupUi or this call would override it.
        TformMenuPrincipal->resize(600, 398);
        // Having the window as parent gives the action its lifetime and makes it a child that
        // connectSlotsByName can find. It does not make the action visible anywhere; that takes
        // the addAction calls further down.
        actSalir = new QAction(TformMenuPrincipal);
        actSalir->setObjectName("actSalir");
        actConectar = new QAction(TformMenuPrincipal);
        actConectar->setObjectName("actConectar");
        actEjecutarSQL = new QAction(TformMenuPrincipal);
        actEjecutarSQL->setObjectName("actEjecutarSQL");
        actNumeroRegistros = new QAction(TformMenuPrincipal);
        actNumeroRegistros->setObjectName("actNumeroRegistros");
        actSQLRolCrear = new QAction(TformMenuPrincipal);
        actSQLRolCrear->setObjectName("actSQLRolCrear");
        actSQLRolAsignarPriv = new QAction(TformMenuPrincipal);
        actSQLRolAsignarPriv->setObjectName("actSQLRolAsignarPriv");
        actSQLRolEliminar = new QAction(TformMenuPrincipal);
        actSQLRolEliminar->setObjectName("actSQLRolEliminar");
        actSQLRolAsignarRolUsuario = new QAction(TformMenuPrincipal);
        actSQLRolAsignarRolUsuario->setObjectName("actSQLRolAsignarRolUsuario");
        actSQLAdEstadoBD = new QAction(TformMenuPrincipal);
        actSQLAdEstadoBD->setObjectName("actSQLAdEstadoBD");
        actSQLAdEstadisticasUsuario = new QAction(TformMenuPrincipal);
        actSQLAdEstadisticasUsuario->setObjectName("actSQLAdEstadisticasUsuario");
        actSQLAdUltimasSQL = new QAction(TformMenuPrincipal);
        actSQLAdUltimasSQL->setObjectName("actSQLAdUltimasSQL");
        actGuardarSQL = new QAction(TformMenuPrincipal);
        actGuardarSQL->setObjectName("actGuardarSQL");
        actSQLCreacionUsuario = new QAction(TformMenuPrincipal);
        actSQLCreacionUsuario->setObjectName("actSQLCreacionUsuario");
        actSQLCreacionTabla = new QAction(TformMenuPrincipal);
        actSQLCreacionTabla->setObjectName("actSQLCreacionTabla");
        actSQLCrearTableSpace = new QAction(TformMenuPrincipal);
        actSQLCrearTableSpace->setObjectName("actSQLCrearTableSpace");
        actSQLInsertarRegistroTabla = new QAction(TformMenuPrincipal);
        actSQLInsertarRegistroTabla->setObjectName("actSQLInsertarRegistroTabla");
        actSQLMySQLDescripcionTabla = new QAction(TformMenuPrincipal);
        actSQLMySQLDescripcionTabla->setObjectName("actSQLMySQLDescripcionTabla");
        actSQLMySQLMostrarTablas = new QAction(TformMenuPrincipal);
        actSQLMySQLMostrarTablas->setObjectName("actSQLMySQLMostrarTablas");
        actAbrirSQL = new QAction(TformMenuPrincipal);
        actAbrirSQL->setObjectName("actAbrirSQL");
        actDesconectar = new QAction(TformMenuPrincipal);
        actDesconectar->setObjectName("actDesconectar");
        actAcercaDe = new QAction(TformMenuPrincipal);
        actAcercaDe->setObjectName("actAcercaDe");
        actMySQLNativoScript = new QAction(TformMenuPrincipal);
        actMySQLNativoScript->setObjectName("actMySQLNativoScript");
        centralwidget = new QWidget(TformMenuPrincipal);
        centralwidget->setObjectName("centralwidget");
        layoutPrincipal = new QVBoxLayout(centralwidget);
        // With spacing and margins at zero, the splitter reaches the edges of the central area
        // instead of being framed by the style's default padding.
        layoutPrincipal->setSpacing(0);
        layoutPrincipal->setObjectName("layoutPrincipal");
        layoutPrincipal->setContentsMargins(0, 0, 0, 0);
        Splitter1 = new QSplitter(centralwidget);
        Splitter1->setObjectName("Splitter1");
        Splitter1->setOrientation(Qt::Vertical);
        Splitter1->setHandleWidth(4);
        // Stops the user from dragging the handle until the editors or the table vanish; each pane
        // keeps at least its minimum size. The handle is 4 pixels thick, so that is the whole area
        // that can be grabbed.
        Splitter1->setChildrenCollapsible(false);
        tab = new QTabWidget(Splitter1);
        tab->setObjectName("tab");
        // Created without a parent on purpose of ownership passing later: addTab reparents the
        // page into the tab widget, which then deletes it. A page that never reached addTab would
        // leak and would open as a window of its own if shown.
        tabSQL = new QWidget();
        tabSQL->setObjectName("tabSQL");
        layoutSQL = new QVBoxLayout(tabSQL);
        layoutSQL->setObjectName("layoutSQL");
        layoutSQL->setContentsMargins(0, 0, 0, 0);
        txtSQL = new QPlainTextEdit(tabSQL);
        txtSQL->setObjectName("txtSQL");
        // Long statements stay on one line and are reached with the horizontal scroll bar, so the
        // line breaks on screen are exactly those in the text. Both scroll bars are kept on, so
        // the text area does not change size as content grows.
        txtSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
        txtSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        txtSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

        layoutSQL->addWidget(txtSQL);

        // The caption is left empty here because retranslateUi sets it. Keeping visible text out
        // of setupUi means a language change can refresh it without rebuilding the widgets.
        tab->addTab(tabSQL, QString());
        tabUltimoSQL = new QWidget();
        tabUltimoSQL->setObjectName("tabUltimoSQL");
        layoutUltimoSQL = new QVBoxLayout(tabUltimoSQL);
        layoutUltimoSQL->setObjectName("layoutUltimoSQL");
        layoutUltimoSQL->setContentsMargins(0, 0, 0, 0);
        txtSQLUltima = new QPlainTextEdit(tabUltimoSQL);
        txtSQLUltima->setObjectName("txtSQLUltima");
        // This editor is not given a wrap mode, so it keeps the QPlainTextEdit default of wrapping
        // at the widget's width, unlike txtSQL. It is also not made read-only here.
        txtSQLUltima->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        txtSQLUltima->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

        layoutUltimoSQL->addWidget(txtSQLUltima);

        tab->addTab(tabUltimoSQL, QString());
        // Passing Splitter1 as parent already inserted tab into the splitter; addWidget on a
        // widget that is already there moves it to the end. With tab handled first and grid
        // second, tab ends at index 0 (top) and grid at index 1 (bottom). Saved splitter sizes
        // depend on that order.
        Splitter1->addWidget(tab);
        grid = new QTableView(Splitter1);
        grid->setObjectName("grid");
        // With this policy a right click makes the view emit customContextMenuRequested with the
        // position and does nothing else. A menu appears only if a slot, for instance one named
        // on_grid_customContextMenuRequested, opens it.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The user cannot open a cell editor by double click, key press or otherwise. Code can
        // still change the data through the model, and the view shows nothing until a model is
        // set.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // At most one item can be selected. The selection behaviour is left at its default of
        // single items, so a click selects a cell and not its whole row.
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        Splitter1->addWidget(grid);

        layoutPrincipal->addWidget(Splitter1);

        // The window takes ownership of the central widget and deletes one that was set before.
        // This is what attaches the whole splitter tree to the window's own layout.
        TformMenuPrincipal->setCentralWidget(centralwidget);
        MainMenu1 = new QMenuBar(TformMenuPrincipal);
        MainMenu1->setObjectName("MainMenu1");
        // The constructor argument sets the parent, not the position. The menu shows up in the bar
        // only when its menuAction is added below, so creating a new menu here without that second
        // step leaves it invisible.
        Basedatos1 = new QMenu(MainMenu1);
        Basedatos1->setObjectName("Basedatos1");
        SQL1 = new QMenu(MainMenu1);
        SQL1->setObjectName("SQL1");
        Oracle1 = new QMenu(SQL1);
        Oracle1->setObjectName("Oracle1");
        Roles1 = new QMenu(Oracle1);
        Roles1->setObjectName("Roles1");
        Administracineinformacin1 = new QMenu(Oracle1);
        Administracineinformacin1->setObjectName("Administracineinformacin1");
        Modificacincreacineinsercin1 = new QMenu(Oracle1);
        Modificacincreacineinsercin1->setObjectName("Modificacincreacineinsercin1");
        MySQL1 = new QMenu(SQL1);
        MySQL1->setObjectName("MySQL1");
        Script1 = new QMenu(MainMenu1);
        Script1->setObjectName("Script1");
        Ayuda1 = new QMenu(MainMenu1);
        Ayuda1->setObjectName("Ayuda1");
        TformMenuPrincipal->setMenuBar(MainMenu1);
        bbConexionBD = new QToolBar(TformMenuPrincipal);
        bbConexionBD->setObjectName("bbConexionBD");
        // Neither toolbar can be dragged, so the arrangement made here stays as it is for the
        // user. The object name above matters as well: QMainWindow uses it to identify a toolbar
        // in saveState and restoreState.
        bbConexionBD->setMovable(false);
        bbConexionBD->setIconSize(QSize(16, 16));
        // An action's icon is drawn without its text beside it, so the tooltip assigned in
        // retranslateUi is what tells the user which command a button stands for.
        bbConexionBD->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Both toolbars go to the top area, and the order of the addToolBar calls decides their
        // order there: bbConexionBD comes first and bbPrincipal follows it.
        TformMenuPrincipal->addToolBar(Qt::TopToolBarArea, bbConexionBD);
        bbPrincipal = new QToolBar(TformMenuPrincipal);
        bbPrincipal->setObjectName("bbPrincipal");
        bbPrincipal->setMovable(false);
        bbPrincipal->setIconSize(QSize(16, 16));
        bbPrincipal->setToolButtonStyle(Qt::ToolButtonIconOnly);
        TformMenuPrincipal->addToolBar(Qt::TopToolBarArea, bbPrincipal);
        // QMainWindow shows the status tip of a hovered action in this bar, so the setStatusTip
        // texts in retranslateUi become visible here. Without a status bar they would have nowhere
        // to appear.
        be = new QStatusBar(TformMenuPrincipal);
        be->setObjectName("be");
        TformMenuPrincipal->setStatusBar(be);

        // A menu is inserted through the QAction that represents it. The titles are still empty at
        // this point; setTitle later updates that same action, so the bar picks up the text
        // without being rebuilt.
        MainMenu1->addAction(Basedatos1->menuAction());
        MainMenu1->addAction(SQL1->menuAction());
        MainMenu1->addAction(Script1->menuAction());
        MainMenu1->addAction(Ayuda1->menuAction());
        // The same actConectar object is added to bbConexionBD below. Disabling it once greys out
        // both the menu entry and the toolbar button, and both trigger the same signal, so one
        // slot is enough. actDesconectar, actGuardarSQL and actAbrirSQL are shared in the same
        // way.
        Basedatos1->addAction(actConectar);
        Basedatos1->addAction(actDesconectar);
        Basedatos1->addSeparator();
        Basedatos1->addAction(actSalir);
        SQL1->addAction(actAbrirSQL);
        SQL1->addAction(actGuardarSQL);
        SQL1->addSeparator();
        // Submenus are added to their parent menu like ordinary entries, so they can follow a
        // separator and be ordered among plain actions.
        SQL1->addAction(Oracle1->menuAction());
        SQL1->addAction(MySQL1->menuAction());
        Oracle1->addAction(Roles1->menuAction());
        Oracle1->addAction(Administracineinformacin1->menuAction());
        Oracle1->addAction(Modificacincreacineinsercin1->menuAction());
        // Position follows the order of these calls, not the order of creation. For example,
        // actSQLRolAsignarRolUsuario is created after actSQLRolEliminar but appears before it, as
        // the third entry of four.
        Roles1->addAction(actSQLRolCrear);
        Roles1->addAction(actSQLRolAsignarPriv);
        Roles1->addAction(actSQLRolAsignarRolUsuario);
        Roles1->addAction(actSQLRolEliminar);
        Administracineinformacin1->addAction(actSQLAdEstadoBD);
        Administracineinformacin1->addAction(actSQLAdEstadisticasUsuario);
        Administracineinformacin1->addAction(actSQLAdUltimasSQL);
        // These entries are also ordered by call: table space, user, table, record. Moving a line
        // moves the menu entry and has no effect on slots, which are tied to the object name.
        Modificacincreacineinsercin1->addAction(actSQLCrearTableSpace);
        Modificacincreacineinsercin1->addAction(actSQLCreacionUsuario);
        Modificacincreacineinsercin1->addAction(actSQLCreacionTabla);
        Modificacincreacineinsercin1->addAction(actSQLInsertarRegistroTabla);
        MySQL1->addAction(actSQLMySQLMostrarTablas);
        MySQL1->addAction(actSQLMySQLDescripcionTabla);
        Script1->addAction(actMySQLNativoScript);
        Ayuda1->addAction(actAcercaDe);
        bbConexionBD->addAction(actConectar);
        bbConexionBD->addAction(actDesconectar);
        // setupUi places actEjecutarSQL on this toolbar and in no menu, so the bar is also what
        // attaches its F9 shortcut to the window. An action that belongs to no widget does not
        // react to its shortcut.
        bbPrincipal->addAction(actEjecutarSQL);
        bbPrincipal->addSeparator();
        bbPrincipal->addAction(actGuardarSQL);
        bbPrincipal->addAction(actAbrirSQL);

        // Has to come after the actions, menus and tab pages exist, because it dereferences their
        // pointers and looks the pages up in the tab widget.
        retranslateUi(TformMenuPrincipal);

        // Opens the window on the txtSQL page whatever page was current when the form was last
        // edited. The pages must already be in place, since an index out of range is ignored.
        tab->setCurrentIndex(0);


        // Searches the window's children, at any depth, for objects whose names match slots of the
        // window written as on_<object name>_<signal>. A slot on_actSalir_triggered is thus
        // connected to actSalir with no connect call. Connecting such a slot by hand as well would
        // make it run twice per trigger.
        QMetaObject::connectSlotsByName(TformMenuPrincipal);
    } // setupUi

    // Sets texts only and creates nothing, so it can be called again when the application language
    // changes, normally from a LanguageChange event. It overwrites whatever the running program
    // has put in these captions, tips and shortcuts, so dynamic texts must be reapplied
    // afterwards. When no translation is found, translate returns the source text, here Spanish.
    void retranslateUi(QMainWindow *TformMenuPrincipal)
    {
        // The backslash groups are octal escapes of UTF-8 bytes: \303\263 is the two-byte form of
        // the accented o. translate reads the source text as UTF-8, and that text is also the
        // lookup key, so changing a single character detaches it from existing translations.
        TformMenuPrincipal->setWindowTitle(QCoreApplication::translate("TformMenuPrincipal", "Tarvenix Administraci\303\263n BD", nullptr));
        actSalir->setText(QCoreApplication::translate("TformMenuPrincipal", "Salir", nullptr));
#if QT_CONFIG(tooltip)
        // Qt can be built without tooltips, status tips or shortcuts, in which case the setters do
        // not exist. The QT_CONFIG guards keep the code compiling there; the action then simply
        // has no such text or key.
        actSalir->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Cierra esta aplicaci\303\263n", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSalir->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Cierra esta aplicaci\303\263n", nullptr));
#endif // QT_CONFIG(statustip)
#if QT_CONFIG(shortcut)
        // The key sequence goes through translate too, so a translation can assign different keys.
        // In the source language Ctrl+S closes the application and saving is on Ctrl+G, which
        // matters to anyone adding a shortcut: two enabled actions with the same keys become
        // ambiguous and neither triggers.
        actSalir->setShortcut(QCoreApplication::translate("TformMenuPrincipal", "Ctrl+S", nullptr));
#endif // QT_CONFIG(shortcut)
        actConectar->setText(QCoreApplication::translate("TformMenuPrincipal", "Conectar BD", nullptr));
#if QT_CONFIG(tooltip)
        actConectar->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Conexi\303\263n a BD seleccionada", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actConectar->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Conexi\303\263n a BD seleccionada", nullptr));
#endif // QT_CONFIG(statustip)
#if QT_CONFIG(shortcut)
        // F5 connects and F6, set further down on actDesconectar, disconnects. The shortcuts work
        // window-wide by default, so they respond while the focus is in an editor or in the table.
        actConectar->setShortcut(QCoreApplication::translate("TformMenuPrincipal", "F5", nullptr));
#endif // QT_CONFIG(shortcut)
        actEjecutarSQL->setText(QCoreApplication::translate("TformMenuPrincipal", "Ejecutar SQL", nullptr));
#if QT_CONFIG(tooltip)
        actEjecutarSQL->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Ejecuta la sentencia SQL actual", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actEjecutarSQL->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Ejecuta la sentencia SQL actual", nullptr));
#endif // QT_CONFIG(statustip)
#if QT_CONFIG(shortcut)
        actEjecutarSQL->setShortcut(QCoreApplication::translate("TformMenuPrincipal", "F9", nullptr));
#endif // QT_CONFIG(shortcut)
        actNumeroRegistros->setText(QCoreApplication::translate("TformMenuPrincipal", "Contar registros", nullptr));
#if QT_CONFIG(tooltip)
        actNumeroRegistros->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra el n\303\272mero de registros resultantes de la consulta SQL", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actNumeroRegistros->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra el n\303\272mero de registros resultantes de la consulta SQL", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLRolCrear->setText(QCoreApplication::translate("TformMenuPrincipal", "Crear un rol", nullptr));
#if QT_CONFIG(tooltip)
        actSQLRolCrear->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Crear un rol (para agrupar usuarios)", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLRolCrear->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Crear un rol (para agrupar usuarios)", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLRolAsignarPriv->setText(QCoreApplication::translate("TformMenuPrincipal", "Asignar privilegios a un rol", nullptr));
#if QT_CONFIG(tooltip)
        // A null tooltip makes QAction fall back to its own text, so hovering shows the caption
        // set above. This action gets no status tip either, so the status bar has no description
        // for it.
        actSQLRolAsignarPriv->setToolTip(QString());
#endif // QT_CONFIG(tooltip)
        actSQLRolEliminar->setText(QCoreApplication::translate("TformMenuPrincipal", "Eliminar rol", nullptr));
#if QT_CONFIG(tooltip)
        actSQLRolEliminar->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Eliminar rol", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLRolEliminar->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Eliminar rol", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLRolAsignarRolUsuario->setText(QCoreApplication::translate("TformMenuPrincipal", "Asignar rol a usuario", nullptr));
#if QT_CONFIG(tooltip)
        actSQLRolAsignarRolUsuario->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Asigna un rol a un usuario", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLRolAsignarRolUsuario->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Asigna un rol a un usuario", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLAdEstadoBD->setText(QCoreApplication::translate("TformMenuPrincipal", "Estado de la BD", nullptr));
#if QT_CONFIG(tooltip)
        actSQLAdEstadoBD->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Vista que muestra el estado de la Base de datos", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLAdEstadoBD->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Vista que muestra el estado de la Base de datos", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLAdEstadisticasUsuario->setText(QCoreApplication::translate("TformMenuPrincipal", "Estad\303\255sticas por usuario", nullptr));
#if QT_CONFIG(tooltip)
        actSQLAdEstadisticasUsuario->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Estad\303\255sticas por usuario", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLAdEstadisticasUsuario->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Estad\303\255sticas por usuario", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLAdUltimasSQL->setText(QCoreApplication::translate("TformMenuPrincipal", "\303\232ltimas sentencias ejecutadas", nullptr));
#if QT_CONFIG(tooltip)
        actSQLAdUltimasSQL->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "\303\232ltimas sentencias SQL ejecutadas", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLAdUltimasSQL->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "\303\232ltimas sentencias SQL ejecutadas", nullptr));
#endif // QT_CONFIG(statustip)
        actGuardarSQL->setText(QCoreApplication::translate("TformMenuPrincipal", "Guardar SQL", nullptr));
#if QT_CONFIG(tooltip)
        actGuardarSQL->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Guarda el SQL actual en un fichero", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actGuardarSQL->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Guarda el SQL actual en un fichero", nullptr));
#endif // QT_CONFIG(statustip)
#if QT_CONFIG(shortcut)
        actGuardarSQL->setShortcut(QCoreApplication::translate("TformMenuPrincipal", "Ctrl+G", nullptr));
#endif // QT_CONFIG(shortcut)
        actSQLCreacionUsuario->setText(QCoreApplication::translate("TformMenuPrincipal", "Inserci\303\263n de usuario", nullptr));
#if QT_CONFIG(tooltip)
        // An octal escape ends after three digits, so in \303\261adir the letter a after the
        // escape stays a letter. A hexadecimal escape would go on to swallow it, as a is a hex
        // digit.
        actSQLCreacionUsuario->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Consulta SQL para a\303\261adir un usuario a Oracle", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLCreacionUsuario->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Consulta SQL para a\303\261adir un usuario a Oracle", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLCreacionTabla->setText(QCoreApplication::translate("TformMenuPrincipal", "Creaci\303\263n de tabla", nullptr));
#if QT_CONFIG(tooltip)
        actSQLCreacionTabla->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Consulta SQL de creaci\303\263n de tabla", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLCreacionTabla->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Consulta SQL de creaci\303\263n de tabla", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLCrearTableSpace->setText(QCoreApplication::translate("TformMenuPrincipal", "Crear TableSpace", nullptr));
#if QT_CONFIG(tooltip)
        actSQLCrearTableSpace->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Consulta SQL para crear un nuevo TableSpace", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLCrearTableSpace->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Consulta SQL para crear un nuevo TableSpace", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLInsertarRegistroTabla->setText(QCoreApplication::translate("TformMenuPrincipal", "Insertar registro en una tabla", nullptr));
#if QT_CONFIG(tooltip)
        actSQLInsertarRegistroTabla->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Inserta un registro en una tabla", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLInsertarRegistroTabla->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Inserta un registro en una tabla", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLMySQLDescripcionTabla->setText(QCoreApplication::translate("TformMenuPrincipal", "Descripci\303\263n (campos) de una tabla", nullptr));
#if QT_CONFIG(tooltip)
        actSQLMySQLDescripcionTabla->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra los campos y tipos de datos de una tabla", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLMySQLDescripcionTabla->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra los campos y tipos de datos de una tabla", nullptr));
#endif // QT_CONFIG(statustip)
        actSQLMySQLMostrarTablas->setText(QCoreApplication::translate("TformMenuPrincipal", "Mostrar tablas", nullptr));
#if QT_CONFIG(tooltip)
        actSQLMySQLMostrarTablas->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra todas las tablas de la base de datos", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actSQLMySQLMostrarTablas->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra todas las tablas de la base de datos", nullptr));
#endif // QT_CONFIG(statustip)
        actAbrirSQL->setText(QCoreApplication::translate("TformMenuPrincipal", "Abrir fichero SQL", nullptr));
#if QT_CONFIG(tooltip)
        actAbrirSQL->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Abre un fichero con consultas SQL existente", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actAbrirSQL->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Abre un fichero con consultas SQL existente", nullptr));
#endif // QT_CONFIG(statustip)
#if QT_CONFIG(shortcut)
        // Handled like the other shortcuts: the string is converted to a QKeySequence, so a
        // translated value has to be in a form that class can parse, such as Ctrl+A.
        actAbrirSQL->setShortcut(QCoreApplication::translate("TformMenuPrincipal", "Ctrl+A", nullptr));
#endif // QT_CONFIG(shortcut)
        actDesconectar->setText(QCoreApplication::translate("TformMenuPrincipal", "Desconectar", nullptr));
#if QT_CONFIG(tooltip)
        actDesconectar->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Desconecta la conexi\303\263n a la Base de datos", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actDesconectar->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Desconecta la conexi\303\263n a la Base de datos", nullptr));
#endif // QT_CONFIG(statustip)
#if QT_CONFIG(shortcut)
        actDesconectar->setShortcut(QCoreApplication::translate("TformMenuPrincipal", "F6", nullptr));
#endif // QT_CONFIG(shortcut)
        actAcercaDe->setText(QCoreApplication::translate("TformMenuPrincipal", "Acerca de...", nullptr));
#if QT_CONFIG(tooltip)
        actAcercaDe->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra informaci\303\263n de la aplicaci\303\263n", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actAcercaDe->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Muestra informaci\303\263n de la aplicaci\303\263n", nullptr));
#endif // QT_CONFIG(statustip)
        actMySQLNativoScript->setText(QCoreApplication::translate("TformMenuPrincipal", "Ejecutar script MySQL", nullptr));
#if QT_CONFIG(tooltip)
        actMySQLNativoScript->setToolTip(QCoreApplication::translate("TformMenuPrincipal", "Ejecuta un fichero de script SQL (s\303\263lo conexi\303\263n MySQL nativa)", nullptr));
#endif // QT_CONFIG(tooltip)
#if QT_CONFIG(statustip)
        actMySQLNativoScript->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Ejecuta un fichero de script SQL (s\303\263lo conexi\303\263n MySQL nativa)", nullptr));
#endif // QT_CONFIG(statustip)
        // The page is looked up by pointer rather than by a fixed number, so the caption still
        // lands on the right tab if pages are reordered. If the page has been removed, indexOf
        // gives -1 and the call has no effect.
        tab->setTabText(tab->indexOf(tabSQL), QCoreApplication::translate("TformMenuPrincipal", "SQL", nullptr));
        tab->setTabText(tab->indexOf(tabUltimoSQL), QCoreApplication::translate("TformMenuPrincipal", "\303\232ltima SQL ejecutada", nullptr));
        // The spaces around the word are part of both the displayed title and the translation key.
        // Trimming them here would make existing translations of this title stop matching.
        Basedatos1->setTitle(QCoreApplication::translate("TformMenuPrincipal", " Base datos ", nullptr));
        SQL1->setTitle(QCoreApplication::translate("TformMenuPrincipal", " SQL ", nullptr));
        Oracle1->setTitle(QCoreApplication::translate("TformMenuPrincipal", "Oracle", nullptr));
        Roles1->setTitle(QCoreApplication::translate("TformMenuPrincipal", "Roles", nullptr));
        Administracineinformacin1->setTitle(QCoreApplication::translate("TformMenuPrincipal", "Administraci\303\263n e informaci\303\263n", nullptr));
        Modificacincreacineinsercin1->setTitle(QCoreApplication::translate("TformMenuPrincipal", "Modificaci\303\263n, creaci\303\263n e inserci\303\263n", nullptr));
#if QT_CONFIG(statustip)
        // This menu gets a status tip of its own in addition to its title; the other menus have a
        // title alone.
        Modificacincreacineinsercin1->setStatusTip(QCoreApplication::translate("TformMenuPrincipal", "Consultas SQL de modificaci\303\263n de datos, inserci\303\263n de datos y creaci\303\263n de tablas", nullptr));
#endif // QT_CONFIG(statustip)
        MySQL1->setTitle(QCoreApplication::translate("TformMenuPrincipal", "MySQL", nullptr));
        Script1->setTitle(QCoreApplication::translate("TformMenuPrincipal", "Script", nullptr));
        Ayuda1->setTitle(QCoreApplication::translate("TformMenuPrincipal", " Ayuda ", nullptr));
    } // retranslateUi

};

namespace Ui {
    // Adds no members. It puts the form under the Ui namespace, so the window class can be called
    // TformMenuPrincipal too and hold or inherit a Ui::TformMenuPrincipal without a name clash.
    class TformMenuPrincipal: public Ui_TformMenuPrincipal {};
} // namespace Ui

// Closes the block opened by QT_BEGIN_NAMESPACE. Both macros expand to nothing unless Qt was built
// inside a custom namespace, and they must stay paired for that case.
QT_END_NAMESPACE

#endif // UI_UNIDADMENUPRINCIPAL_H
