#include "Aplicacion.h"
#include "UnidadMenuPrincipal.h"
#include "connection/UnidadModuloDatos.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    prepararAplicacion(app);

    TformMenuPrincipal ventana;
    formMenuPrincipal = &ventana;
    Tmd modulo;

    ventana.show();
    return app.exec();
}
