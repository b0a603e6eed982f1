/*
 * Shows errors and notices in modal boxes over the active window, with mostrarExcepcion() turning
 * a caught exception into text for mostrarError(), which makes it a sentence first.
 */
#include "Mensajes.h"

#include "platform/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Mensajes {

QString tituloAplicacion()
{
    return QStringLiteral("Tarvenix Administración Bases de Datos");
}

QString conPunto(const QString &mensaje)
{
    // Only the last character counts: a letter or digit lies after «.» and gets the full stop,
    // while «.», «!» and «)» do not.
    if (!mensaje.isEmpty() && mensaje.back().unicode() > u'.')
        return mensaje + u'.';
    return mensaje;
}

QString frase(const QString &mensaje)
{
    QString texto = conPunto(mensaje);
    if (!texto.isEmpty() && texto.front().isLower())
        texto.front() = texto.front().toUpper();
    return texto;
}

void mostrarError(const QString &mensaje)
{
    QMessageBox box(QMessageBox::Critical, tituloAplicacion(), frase(mensaje), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("cajaError"));
    box.exec();
}

void mostrarInformacion(const QString &mensaje)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Información"), mensaje,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("cajaInformacion"));
    box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.exec();
}

void mostrarExcepcion(std::exception_ptr error)
{
    try {
        // Rethrowing lets the handlers below sort the exception by type; Error comes first so that
        // its own message is used. The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const Error &e) {
        mostrarError(e.message());
    } catch (const std::exception &e) {
        mostrarError(QString::fromUtf8(e.what()));
    } catch (...) {
        mostrarError(QStringLiteral("Error desconocido"));
    }
}

} // namespace Mensajes
