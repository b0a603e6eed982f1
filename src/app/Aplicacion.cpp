#include "Aplicacion.h"

#include "Mensajes.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void prepararAplicacion(QApplication &app)
{
    QApplication::setApplicationName(Mensajes::tituloAplicacion());
    auto *traductor = new QTranslator(&app);
    if (traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traductor);
}
