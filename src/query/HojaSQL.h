#pragma once

#include <QItemSelection>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QVector>

class Completado;
class EdicionRejilla;
class ConexionBD;
class Connection;
class Ejecucion;
class Explicacion;
class Query;
class QAbstractItemModel;
class QWidget;
class QueryModel;
class SqlEditor;
class Tmd;

// One SQL sheet: its editor, its statement and result for each connection kind, what
// its panel 1 says and where the grid stood on its result. The first sheet ("SQL")
// runs on the connections' own sessions; every other one opens a session of its own
// on its first statement, with the same settings, and closes it when it goes.
class HojaSQL : public QObject
{
    Q_OBJECT
public:
    HojaSQL(Tmd *modulo, SqlEditor *editor, bool primera, QObject *parent = nullptr);
    ~HojaSQL() override;

    SqlEditor *editor() const { return m_editor; }
    Ejecucion *ejecucion() const { return m_ejecucion; }
    // Changing its results in the grid.
    EdicionRejilla *edicion() const { return m_edicion; }
    // Whatever changes its results have that were not applied may go: there are none, or
    // the user says so.
    bool cambiosPuedenPerderse(QWidget *ventana) const;
    // The plan of its statement at the caret, read on its own session.
    Explicacion *explicacion() const { return m_explicacion; }
    bool primera() const { return m_primera; }

    QString nombre;
    // Panel 1 and its tip, while another sheet is on top.
    QString panel;
    QString resumen;
    // Where the grid stood when another sheet came on top.
    struct Vista
    {
        int x = 0;
        int y = 0;
        QItemSelection seleccion;
        QPersistentModelIndex actual;
    } vista;

    // Its result of the kind whose result the first sheet shows in origenPrimera.
    QAbstractItemModel *modelo(const QAbstractItemModel *origenPrimera);
    // Its statement on each kind marked in conexionActual, made when first asked for.
    QVector<Query *> consultasMarcadas();
    // A statement of its runs.
    bool ejecutando() const;
    // One of its sessions is at work (on the first sheet: a connect or a script too).
    bool ocupada() const;
    // Its session of a connection kind, once made; null before its first statement.
    Connection *sesionDe(const ConexionBD *conexion) const;
    // Its sessions close; the statement running on them is stopped on the server.
    void cerrarSesiones();

    // The server refused a session for too many of them.
    static bool sesionNegada(const Query *consulta);

signals:
    // Its result of some kind now comes from another query: the grid must look again.
    void modeloCambiado();
    // One of its own sessions began or ended some work.
    void ocupadaCambiada();

private:
    struct DeUnTipo
    {
        ConexionBD *conexion = nullptr;
        Connection *sesion = nullptr;
        Query *consulta = nullptr;
        QueryModel *modelo = nullptr;
        // On the control session, while the server refuses the sheet a session.
        Query *enControl = nullptr;
        QueryModel *modeloControl = nullptr;
        bool ultimaEnControl = false;
    };
    DeUnTipo &deUnTipo(ConexionBD *conexion);
    // The query on the control session for a statement the server refused a session.
    Query *enControl(Query *negada);

    Tmd *m_modulo;
    SqlEditor *m_editor;
    const bool m_primera;
    Ejecucion *m_ejecucion;
    EdicionRejilla *m_edicion;
    Explicacion *m_explicacion;
    Completado *m_completado;
    QVector<DeUnTipo> m_tipos;
};
