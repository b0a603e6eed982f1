#pragma once

#include "platform/history/HistoryStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>

class ConexionBD;
class MySqlScript;
class Query;
class Tmd;

// Records every statement the data module sends (F9, the templates' look-ups, a script)
// in the history file beside the settings: the text as sent, when, how long, the rows,
// the error, and the connection without its password.
class Historial : public QObject
{
    Q_OBJECT
public:
    explicit Historial(Tmd *modulo);

    HistoryStore *almacen() const { return m_almacen; }
    // The connection of the kind the window shows, as entries name it.
    QString conexionActual() const;

    static QString rutaFichero();

    // Records what a statement query of a connection kind sends, and from which SQL
    // sheet, when hoja names one.
    void vigilar(Query *consulta, const ConexionBD *conexion, std::function<QString()> hoja = {});

private:
    struct EnCurso
    {
        QDateTime cuando;
        QElapsedTimer reloj;
        QString conexion;
        QString texto;
        QString hoja;
        qint64 sentencias = -1;
    };

    void vigilarScript(MySqlScript *script, const ConexionBD *conexion);
    void anotar(const QObject *origen, bool correcta, qint64 filas, const QString &error);

    Tmd *m_modulo;
    HistoryStore *m_almacen;
    QHash<const QObject *, EnCurso> m_enCurso;
};
