#pragma once

#include <QElapsedTimer>
#include <QItemSelection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class CopiaRejilla;
class Exportacion;
class Query;
class QueryModel;
class QWidget;
class SqlEditor;
class Tmd;

// Running the statement at the editor's caret ("Ejecutar SQL"), counting the records
// of its result ("Contar registros") and handing the result to an export. The window
// wires its actions here and shows what this reports: the texts of status panel 1,
// the statement for "Última SQL ejecutada", and when its actions change.
class Ejecucion : public QObject
{
    Q_OBJECT
public:
    // consultas gives the statement queries of the kinds marked in conexionActual, on
    // the sessions of the sheet this runs for; panelActual reads what its panel 1 says,
    // to put it back when a statement fails.
    Ejecucion(Tmd *modulo, SqlEditor *editor, std::function<QVector<Query *>()> consultas,
              std::function<QString()> panelActual, QObject *parent = nullptr);

    // Follows a statement query of the sheet's.
    void vigilar(Query *tabla);
    // A statement whose session the server would not open runs instead on the query this
    // gives for it (null: it fails as any other).
    void alNegarseSesion(std::function<Query *(Query *negada)> otra) { m_otraConsulta = std::move(otra); }

    void ejecutarSQL();
    void contarRegistros();
    // Asks where to export the result the grid shows and starts writing it.
    void exportar(QWidget *ventana, QueryModel *rejilla);
    // Copies the cells selected in the grid to the clipboard, the large ones off the
    // window thread.
    void copiar(QWidget *ventana, const QueryModel *rejilla, const QItemSelection &seleccion, bool cabeceras);
    // Stops the statement, the export and the copy that run for this sheet.
    void cancelar();

    // A statement sent by ejecutarSQL() has not ended.
    bool ejecutando() const { return !m_enCurso.isEmpty(); }
    bool exportando() const { return !m_exportacion.isNull(); }
    bool copiando() const { return !m_copia.isNull(); }
    // A result of the current kind is still arriving.
    bool llenando() const;

    // A count with its thousands apart, as "1.234.567".
    static QString numero(qint64 n);
    // The block at the editor's caret as F9 sends it; nothing, once the user has been told
    // why (an empty editor, the caret off every statement).
    static std::optional<QString> bloqueAEnviar(SqlEditor *editor);

signals:
    void panel(const QString &texto);
    // How the last statement ended, in figures: its rows and the time it took.
    void resumen(const QString &texto);
    // The statement as "Última SQL ejecutada" shows it.
    void ultimaSQL(const QString &sentencia);
    void enfocarEditor();
    // What the window's actions depend on changed.
    void estadoCambiado();

private:
    void alEjecutarse(Query *tabla);
    void alLlegarFilas(Query *tabla);
    void alTerminar(Query *tabla);
    void alFallar(Query *tabla);
    void alCancelarse(Query *tabla);
    void alAbandonarse(Query *tabla);
    void terminar(Query *tabla);
    void mostrarNumeroRegistros(Query *tabla);
    QString mensajeDeFallo(const Query *tabla) const;

    Tmd *m_modulo;
    SqlEditor *m_editor;
    std::function<QVector<Query *>()> m_consultas;
    std::function<QString()> m_panelActual;
    // Every query followed, for the state of those that stream.
    QVector<QPointer<Query>> m_vigiladas;
    // The statements F9 sent, while they run.
    QVector<Query *> m_enCurso;
    QElapsedTimer m_reloj;
    QString m_panelAntes;
    bool m_contarAlTerminar = false;
    bool m_devuelve = false; // the statement sent returns rows
    std::function<Query *(Query *)> m_otraConsulta;
    bool m_restablecida = false;
    QPointer<Exportacion> m_exportacion;
    QPointer<CopiaRejilla> m_copia;
};
