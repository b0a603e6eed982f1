#include "Aplicacion.h"
#include "UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"

int main(int argc, char *argv[])
{
    Aplicacion app(argc, argv);

    TformMenuPrincipal ventana;
    formMenuPrincipal = &ventana;
    Tmd modulo;
    ventana.enlazar(&modulo);

    ventana.show();
    return app.exec();
}
