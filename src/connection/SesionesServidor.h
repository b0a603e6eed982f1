#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "ConexionBD.h"

// One session in the server's own list, as it was when read.
struct SesionServidor
{
    // MySQL: the connection id. Oracle: SID, SERIAL# and INST_ID (0 when the list came
    // from V$SESSION, which has no instance).
    qint64 id = 0;
    qint64 serie = 0;
    int instancia = 0;
    QString usuario;
    QString host;     // Oracle: MACHINE
    QString bd;       // Oracle: PROGRAM
    QString comando;  // Oracle: TYPE
    QString estado;   // Oracle: STATUS
    qint64 tiempoMs = -1;
    QString progreso;
    QString sentencia;
    bool inactiva = false;
    // Which part of this program it is ("SQL 2", "control"); empty for the others.
    QString propia;

    // What keys it: id, or SID + SERIAL# + INST_ID.
    QString clave() const;
    bool operator==(const SesionServidor &o) const;
};

// The server's sessions, read on the control session of one connection, and the two
// statements that stop one of them. A session is stopped only if the server still has
// the one the user confirmed: its id with the same user and host (MySQL), or its SID
// with the same SERIAL# and instance (Oracle); otherwise nothing is sent.
class SesionesServidor : public QObject
{
    Q_OBJECT
public:
    enum class Dialecto { MySQL, Oracle, Ninguno };
    enum class Accion { CancelarSentencia, TerminarSesion };

    struct Lectura
    {
        std::vector<SesionServidor> sesiones;
        // Empty when the list was read; the server's message or why not otherwise.
        QString error;
        bool conexionPerdida = false;
        // MySQL without PROCESS: only the user's own sessions are listed.
        bool soloPropias = false;
        // Oracle: V$SESSION was read because GV$SESSION is not granted.
        bool sinInstancias = false;
        // The time the server took for the list, as the worker saw it.
        double msServidor = 0;
    };

    explicit SesionesServidor(ConexionBD *conexion, QObject *parent = nullptr);

    ConexionBD *conexion() const { return m_conexion; }
    Dialecto dialecto() const;

    // Reads the list on the control session; listo runs on the window's thread unless
    // this object went first. One reading at a time: false when one is on its way.
    bool leer(std::function<void(const Lectura &)> listo);
    bool leyendo() const { return m_leyendo; }

    // The exact statement an action sends for a session; empty when the server has none.
    static QString sentencia(Dialecto dialecto, Accion accion, const SesionServidor &sesion);
    // Checks that the server still has the confirmed session, then sends the statement,
    // in one job on the control session. hecho gets an empty text when it was sent, or
    // why nothing was sent or what the server answered.
    void enviar(Accion accion, const SesionServidor &confirmada, std::function<void(const QString &error)> hecho);

    // The filter of the list: sleeping or inactive sessions only when asked for; the
    // text, case-insensitive, in the user, host, database or statement.
    static bool pasaFiltro(const SesionServidor &sesion, const QString &texto, bool mostrarInactivas);

private:
    QPointer<ConexionBD> m_conexion;
    bool m_leyendo = false;
    // MySQL: what the server's PROCESSLIST has, learnt once per session of control.
    struct Columnas
    {
        bool conocidas = false;
        bool tiempoMs = false;
        bool progreso = false;
        bool proceso = false;
    };
    std::shared_ptr<Columnas> m_columnas;
};
