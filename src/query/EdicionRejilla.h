#pragma once

#include "CambiosTabla.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class ConexionBD;
class Connection;
class QueryModel;
class QWidget;

// Editing a sheet's results in the grid. When a result is whole it decides whether its
// rows can be changed one by one (one base table, no computed column, and a key of that
// table in the result, or Oracle's ROWID) and tells the model, or why not. "Aplicar
// cambios" makes the statements on the sheet's own session, shows them, and when the user
// agrees runs them there in one transaction: each must touch exactly one row, or nothing
// is applied and the rows that changed on the server meanwhile are marked in conflict.
// After applying, the rows changed are read again and the result shows them as the
// server now has them.
class EdicionRejilla : public QObject
{
    Q_OBJECT
public:
    explicit EdicionRejilla(QObject *parent = nullptr);

    // Follows a result model of the sheet, of the connection kind given.
    void vigilar(QueryModel *modelo, ConexionBD *conexion);

    void aplicar(QWidget *ventana, QueryModel *modelo);
    void descartar(QueryModel *modelo);
    // Changes are on their way to the server.
    bool aplicando() const { return m_aplicando; }
    // Esc while they go: the session's statement is stopped, and nothing after the stop
    // is sent or committed; a session that does not answer is left behind.
    void cancelar();

    // Whether the changes not applied of a model may be lost: true when there are none,
    // or the user says so.
    static bool puedenPerderse(QWidget *ventana, const QueryModel *modelo, const QString &hoja);

    // What the grid cannot edit a result for, in the user's words.
    static QString sinClave() { return QStringLiteral("sin clave primaria ni única en el resultado: editar podría cambiar otras filas"); }
    static QString variasTablas() { return QStringLiteral("resultado de varias tablas"); }
    static QString calculada() { return QStringLiteral("columna calculada"); }

signals:
    // Panel 1 of the sheet.
    void panel(const QString &texto);
    void estadoCambiado();

private:
    struct Vigilado
    {
        ConexionBD *conexion = nullptr;
        std::optional<TablaEditable> tabla;
        quint64 resultado = 0; // counts results, so a late answer about an old one is dropped
    };
    void examinar(QueryModel *modelo);
    void elegirClave(QueryModel *modelo, quint64 resultado, TablaEditable tabla);
    std::vector<CambioFila> cambiosDe(const QueryModel *modelo) const;
    void confirmar(QWidget *ventana, QPointer<QueryModel> modelo, const TablaEditable &tabla,
                   std::vector<CambioFila> cambios, std::vector<EditStatement> previstas);
    void empezarAplicar(Connection *sesion);
    void terminarAplicar();
    // The session gave up on the job (a stop that did not reach it, F6): no answer comes.
    void sinRespuesta(bool abandonada);

    QHash<QueryModel *, Vigilado> m_modelos;
    bool m_aplicando = false;
    QPointer<Connection> m_sesion;
    QList<QMetaObject::Connection> m_vigilancia;
    // The COMMIT has gone to the server (set on the session's worker).
    std::shared_ptr<std::atomic<bool>> m_confirmando;
};
