// Writes one file the way the program does, so a test can run it as another user:
//   ayudante_escritura texto RUTA CONTENIDO
//   ayudante_escritura perfil RUTA SECCION CLAVE VALOR
//   ayudante_escritura rutas                (where the settings file would go)
// Exit status 0 when the write went through; otherwise the error's text on stderr.
#include "platform/Error.h"
#include "platform/ProfileFile.h"
#include "platform/TextFile.h"
#include "settings/UnidadProcedimientos.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("texto")) {
            TextFile::writeUtf8(args[2], args[3].toUtf8());
            return 0;
        }
        if (args.size() == 2 && args[1] == QLatin1String("rutas")) {
            QCoreApplication::setApplicationName(QStringLiteral("tarvenix"));
            std::printf("%s\n", qPrintable(rutaFicheroIni()));
            return 0;
        }
        if (args.size() == 6 && args[1] == QLatin1String("perfil")) {
            ProfileFile(args[2]).setValue(args[3], args[4], args[5]);
            return 0;
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "uso: ayudante_escritura texto RUTA CONTENIDO | perfil RUTA SECCION CLAVE VALOR\n");
    return 2;
}
