/*
 * Captures log lines by installing a Qt message handler for one object's lifetime. The handler is
 * a static function and finds the object through s_actual, so one instance may live at a time. The
 * mutex is there because messages can come from several threads.
 */
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

// Keeps what the program logs while it lives: "category: message" per line.
class RegistroCapturado
{
public:
    RegistroCapturado() { s_actual = this, m_anterior = qInstallMessageHandler(&RegistroCapturado::guardar); }
    ~RegistroCapturado()
    {
        qInstallMessageHandler(m_anterior);
        s_actual = nullptr;
    }
    QStringList lineas() const
    {
        const QMutexLocker cerrojo(&m_cerrojo);
        return m_lineas;
    }

private:
    static void guardar(QtMsgType, const QMessageLogContext &contexto, const QString &mensaje)
    {
        if (RegistroCapturado *r = s_actual) {
            const QMutexLocker cerrojo(&r->m_cerrojo);
            r->m_lineas << QString::fromLatin1(contexto.category ? contexto.category : "") + QStringLiteral(": ") + mensaje;
        }
    }
    static inline RegistroCapturado *s_actual = nullptr;
    QtMessageHandler m_anterior = nullptr;
    mutable QMutex m_cerrojo;
    QStringList m_lineas;
};
