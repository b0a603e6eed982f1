#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QAbstractItemModel;
class QLabel;
class QMenu;
class QTableView;
class Query;
class SqlEditor;
class Tmd;
class TformBuscar;
class Exportacion;
class TextLoader;
struct AspectoVentana;

namespace Ui {
class TformMenuPrincipal;
}

class TformMenuPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TformMenuPrincipal(QWidget *parent = nullptr);
    ~TformMenuPrincipal() override;

    SqlEditor *txtSQL() const;
    SqlEditor *txtSQLUltima() const;
    QTableView *grid() const;

    // The status bar's three panels.
    QString panel(int index) const;
    void setPanel(int index, const QString &text);

    // The grid's data source.
    void setGridSource(QAbstractItemModel *source);

    // Tool-bar items whose visibility the connect operations set.
    QAction *bSeparador = nullptr;
    QAction *bSQLOracle = nullptr;
    QAction *bSQLMysql = nullptr;

    QAction *accion(const QString &name) const;

    // Shows a statement in "Última SQL ejecutada" with its LF CR joins as line breaks.
    void mostrarUltimaSQL(const QString &sentencia);

    static QString rutaUltimaSQL();

    // Follows the data module: what it shows of the connection and whether it is busy.
    void enlazar(Tmd *modulo);

    void setVisible(bool visible) override;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void tabChange();
    void actSalirExecute();
    void actConectarExecute();
    void actDesconectarExecute();
    void actAbrirSQLExecute();
    void actGuardarSQLExecute();
    void actAcercaDeExecute();
    void actMySQLNativoScriptExecute();
    void actEjecutarSQLExecute();
    void actCancelarExecute();
    void actNumeroRegistrosExecute();
    void actExportarExecute();
    void actCopiarExecute();
    void actCopiarConCabecerasExecute();
    void actBuscarExecute();
    void actBuscarSiguienteExecute();
    void actReemplazarExecute();
    void gridEditButtonClick();
    void actSQLRolCrearExecute();
    void actSQLRolAsignarPrivExecute();
    void actSQLRolAsignarRolUsuarioExecute();
    void actSQLRolEliminarExecute();
    void actSQLAdEstadoBDExecute();
    void actSQLAdEstadisticasUsuarioExecute();
    void actSQLAdUltimasSQLExecute();
    void actSQLCrearTableSpaceExecute();
    void actSQLCreacionUsuarioExecute();
    void actSQLCreacionTablaExecute();
    void actSQLInsertarRegistroTablaExecute();
    void actSQLMySQLMostrarTablasExecute();
    void actSQLMySQLDescripcionTablaExecute();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The tool bars stay: no menu to hide them.
    QMenu *createPopupMenu() override { return nullptr; }

    // Puts a template into the editor as a block of its own.
    void placeTemplate(const QString &text);

private:
    void bindActions();
    void buildToolBar();
    void buildStatusBar();
    void aplicarAspecto(const AspectoVentana &aspecto);
    void actualizarAcciones();
    void vigilar(Query *tabla);
    void alEjecutarse(Query *tabla);
    void alLlegarFilas(Query *tabla);
    void alTerminar(Query *tabla);
    void alFallar(Query *tabla, const QString &mensaje);
    void alCancelarse(Query *tabla);
    void terminarEjecucion(Query *tabla);
    void mostrarNumeroRegistros(Query *tabla);
    void guardarGeometria();
    void mostrarBuscar(bool reemplazar);
    void restaurarGeometria();

    Ui::TformMenuPrincipal *ui;
    QLabel *m_panels[3] = {};
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QMenu *PopupMenu3 = nullptr;
    bool m_shown = false;
    int m_separadorGuardado = 0;
    Tmd *m_modulo = nullptr;

    // The statement F9 sent, while it runs.
    QVector<Query *> m_enCurso;
    QString m_panelAntes;
    bool m_contarAlTerminar = false;
    bool m_cerrarAlQuedarLibre = false;
    QPointer<TformBuscar> m_buscar;
    QPointer<Exportacion> m_exportacion;
    QPointer<TextLoader> m_carga;
};

extern TformMenuPrincipal *formMenuPrincipal;
