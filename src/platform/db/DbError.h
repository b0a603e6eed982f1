#pragma once

#include "platform/Error.h"

#include <QString>

// A failure reported by a database client library: the library's own message (what
// the user reads), its native code, the SQLSTATE where the kind has one, what kind
// of failure it is, and the step it happened at. Code decides on the category,
// never on the message.
class DbError : public Error
{
public:
    enum class Category { ConexionPerdida, Cancelada, Sintaxis, Permiso, Otro };
    // Where in a request the failure happened.
    // Esperar: the statement went out and its answer did not come back, so the server
    // may have run it.
    enum class Step { Desconocido, Conectar, Enviar, Esperar, Leer, Reconectar, Cifrar, Tunel };

    explicit DbError(QString message, Category category = Category::Otro, int nativeCode = 0, QString sqlState = {},
                     Step step = Step::Desconocido)
        : Error(std::move(message)), m_category(category), m_nativeCode(nativeCode), m_sqlState(std::move(sqlState)),
          m_step(step)
    {
    }

    Category category() const { return m_category; }
    int nativeCode() const { return m_nativeCode; }
    const QString &sqlState() const { return m_sqlState; }
    Step step() const { return m_step; }
    bool connectionLost() const { return m_category == Category::ConexionPerdida; }

    DbError atStep(Step step) const
    {
        DbError e = *this;
        e.m_step = step;
        return e;
    }

    // The category of a code of each kind's client library.
    static Category mysqlCategory(int code);
    // The step of a failed request of the MySQL family: Esperar when the link died
    // while the answer was awaited (2013, 5013), else Enviar.
    static Step mysqlRequestStep(int code);
    static Category odbcCategory(const QString &sqlState, int nativeCode);
    static Category oracleCategory(int oraCode);

private:
    Category m_category;
    int m_nativeCode;
    QString m_sqlState;
    Step m_step;
};
