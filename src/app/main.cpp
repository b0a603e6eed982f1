#include "Aplicacion.h"
#include "UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/BackgroundOwner.h"

#include <chrono>
#include <cstdlib>

int main(int argc, char *argv[])
{
    Aplicacion app(argc, argv);
    // Every thread that may outlive what started it is waited for here, and only here.
    BackgroundOwner trabajoDeFondo;

    TformMenuPrincipal ventana;
    formMenuPrincipal = &ventana;
    Tmd modulo;
    ventana.enlazar(&modulo);

    ventana.show();
    const int codigo = app.exec();
    // The settings, the last statement and the editor's copy are on disk by now: what
    // still runs gets one budget between all of it, whatever is stuck.
    modulo.cerrarConexiones();
    if (!trabajoDeFondo.finish(BackgroundOwner::Clock::now() + std::chrono::seconds(1)).isEmpty())
        std::_Exit(codigo); // an abandoned thread may still use what the destructors would free
    return codigo;
}
