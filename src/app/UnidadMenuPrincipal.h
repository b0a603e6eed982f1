#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class QAbstractItemModel;

namespace Ui {
class TformMenuPrincipal;
}

class TformMenuPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TformMenuPrincipal(QWidget *parent = nullptr);
    ~TformMenuPrincipal() override;

    QPlainTextEdit *txtSQL() const;
    QPlainTextEdit *txtSQLUltima() const;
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
    void actNumeroRegistrosExecute();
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

    // Puts a template into the editor as a block of its own.
    void placeTemplate(const QString &text);

private:
    void bindActions();
    void buildToolBar();
    void buildStatusBar();

    Ui::TformMenuPrincipal *ui;
    QLabel *m_panels[3] = {};
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QMenu *PopupMenu3 = nullptr;
    bool m_shown = false;
};

extern TformMenuPrincipal *formMenuPrincipal;
