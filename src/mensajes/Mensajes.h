#pragma once

#include <QString>

#include <exception>
#include <utility>

class QWidget;

// The application's error display: the one place that catches. Every entry point
// a user can trigger runs through proteger().
namespace Mensajes {

QString tituloAplicacion();
// A full stop is added when the message's last character comes after "." in code order.
QString conPunto(const QString &mensaje);
// A message as a sentence: a capital first letter and the full stop of conPunto.
QString frase(const QString &mensaje);
void mostrarError(const QString &mensaje);
// "Información", the information icon and one button "Aceptar".
void mostrarInformacion(const QString &mensaje);
void mostrarExcepcion(std::exception_ptr error);

template <class F>
void proteger(F &&accion)
{
    try {
        std::forward<F>(accion)();
    } catch (...) {
        mostrarExcepcion(std::current_exception());
    }
}

// A slot that runs a handler of obj under proteger().
template <class T>
auto manejador(T *obj, void (T::*handler)())
{
    return [obj, handler] { proteger([&] { (obj->*handler)(); }); };
}

} // namespace Mensajes
