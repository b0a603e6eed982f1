#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QAbstractItemModel;
class QLabel;
class QMenu;
class ResultGrid;
class ComandosPlantillas;
class Ejecucion;
class HojaSQL;
class HojasSQL;
class Recuperacion;
class SqlEditor;
class Tmd;
class TformBuscar;
class TformHistorial;
class QueryModel;
class QKeyEvent;
class TformSesiones;
class TformPlan;
class TformTextosRecuperados;
class TextLoader;
struct AspectoVentana;
struct LinkSecurity;

namespace Ui {
class TformMenuPrincipal;
}

// The main window: the editor, the last statement, the grid, the status bar, the menus
// and tool bars. Running a statement belongs to Ejecucion and the templates to
// ComandosPlantillas; the window wires its actions to them and shows what they report.
class TformMenuPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TformMenuPrincipal(QWidget *parent = nullptr);
    ~TformMenuPrincipal() override;

    // The first sheet's editor ("SQL").
    SqlEditor *txtSQL() const;
    // The SQL sheets; the one on top (or shown last) is where commands act.
    HojasSQL *hojas() const { return m_hojas; }
    SqlEditor *editorActual() const;
    SqlEditor *txtSQLUltima() const;
    ResultGrid *grid() const;

    // The status bar's three panels.
    QString panel(int indice) const;
    void ponerPanel(int indice, const QString &texto);

    // The grid's data source.
    void ponerOrigenRejilla(QAbstractItemModel *origen);

    // Tool-bar items whose visibility the connect operations set.
    QAction *bSeparador = nullptr;
    QAction *bSQLOracle = nullptr;
    QAction *bSQLMysql = nullptr;

    QAction *accion(const QString &nombre) const;

    // Shows a statement in "Última SQL ejecutada" exactly as it was sent.
    void mostrarUltimaSQL(const QString &sentencia);

    static QString rutaUltimaSQL();
    // Where the texts of the editor are kept between runs.
    static QString carpetaRecuperacion();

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
    void actDeshacerAperturaExecute();
    void actGuardarSQLExecute();
    void actAcercaDeExecute();
    void actMySQLNativoScriptExecute();
    void actEjecutarSQLExecute();
    void actCancelarExecute();
    void actNumeroRegistrosExecute();
    void actExportarExecute();
    void actCopiarExecute();
    void actCopiarConCabecerasExecute();
    void actHistorialExecute();
    void actSesionesExecute();
    void actObjetosExecute();
    void actExplicarExecute();
    void actExplicarEjecutandoExecute();
    void actTextosRecuperadosExecute();
    void actNuevaPestanaExecute();
    void actCerrarPestanaExecute();
    void actPestanaSiguienteExecute();
    void actPestanaAnteriorExecute();
    void actBuscarExecute();
    void actBuscarSiguienteExecute();
    void actReemplazarExecute();
    void actAplicarCambiosExecute();
    void actDescartarCambiosExecute();
    void gridEditButtonClick();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The tool bars stay: no menu to hide them.
    QMenu *createPopupMenu() override { return nullptr; }

private:
    void enlazarAcciones();
    void construirBarras();
    void construirBarraEstado();
    void ajustarPaneles();
    void alternarFoco();
    void aplicarAspecto(const AspectoVentana &aspecto);
    void mostrarSeguridad(const LinkSecurity &enlace, bool conectado);
    void actualizarAcciones();
    void explicar(bool ejecutando);
    // The browser follows the connection F9 goes to, while it shows.
    void actualizarObjetos();
    void ponerEnEditor(const QString &texto);
    void abrirEnHoja(const QString &texto, bool ejecutar);
    void guardarGeometria();
    // Saves the editor's text where the user says; false when nothing was saved.
    bool guardarSQLComo();
    // Closing with text no copy holds: the user decides; false keeps the window open.
    bool salirSinCopia();
    // The menu entry that offers the texts other instances left, with how many there are.
    void ofrecerTextosRecuperados(qsizetype cuantos);
    void restaurarGeometria();
    void restaurarGeometriaAnterior();
    void mostrarBuscar(bool reemplazar);
    // The grid's result, when it is a query's.
    QueryModel *modeloRejilla() const;
    // Every sheet's changes not applied may go (none, or the user says so).
    bool cambiosPuedenPerderse();
    // The grid's keys that change a result: Supr, Ins, Ctrl+0, Ctrl+V; false for others.
    bool teclaDeEdicion(const QKeyEvent *tecla);
    // Says, by the cell, why the result cannot be changed.
    void decirSoloLectura(const QModelIndex &celda);
    void pegarEnRejilla();
    // The sheet commands act on: the one on top, or the one shown last.
    Ejecucion *ejecucion() const;
    void alCrearHoja(HojaSQL *hoja);
    // Loads a file into the editor of the sheet on top; an added sheet that holds text
    // leaves it alone and the file opens in a new sheet.
    void abrirFichero(const QString &ruta);
    Ui::TformMenuPrincipal *ui;
    QLabel *m_paneles[3] = {};
    QLabel *m_candado = nullptr; // what protects the link, right of the panels
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QMenu *PopupMenu3 = nullptr;
    bool m_mostrada = false;
    int m_separadorGuardado = 0;
    int m_anchoPanel1 = 150;
    Tmd *m_modulo = nullptr;
    HojasSQL *m_hojas = nullptr;
    ComandosPlantillas *m_plantillas = nullptr;
    Recuperacion *m_recuperacion = nullptr;
    QString m_avisoRecuperacion;
    bool m_ofrecerRecuperados = false;
    // Why the editor's text has no copy on disk now; panel 0 shows it until it has.
    QString m_sinCopia;
    QPointer<TformBuscar> m_buscar;
    QPointer<TformHistorial> m_historial;
    QPointer<TformSesiones> m_sesiones;
    QPointer<TformPlan> m_plan;
    QPointer<TformTextosRecuperados> m_textosRecuperados;
    QPointer<TextLoader> m_carga;
};

extern TformMenuPrincipal *formMenuPrincipal;
