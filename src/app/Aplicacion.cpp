#include "Aplicacion.h"

#include "connection/PreguntasSsh.h"
#include "mensajes/Mensajes.h"
#include "platform/ssh/SshTunnel.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void prepararAplicacion(QApplication &app)
{
    // The title goes on every error box (Mensajes); the short name names the user's
    // configuration folder and ties the windows to the desktop entry.
    QApplication::setApplicationName(QStringLiteral("tarvenix"));
    QApplication::setDesktopFileName(QStringLiteral("tarvenix"));
    // Qt's own dialogs and the editor's texts in Spanish.
    for (const QString &modulo : {QStringLiteral("qtbase"), QStringLiteral("qscintilla")}) {
        auto *traductor = new QTranslator(&app);
        if (traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), modulo, QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(traductor);
    }
    // ssh processes of a run that ended without closing them go now; ssh's questions
    // come to this program's prompt.
    SshTunnel::endOrphans();
    if (!app.findChild<PreguntasSsh *>())
        new PreguntasSsh(&app);
}

Aplicacion::Aplicacion(int &argc, char **argv) : QApplication(argc, argv)
{
    prepararAplicacion(*this);
}

bool Aplicacion::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Mensajes::mostrarExcepcion(std::current_exception());
        return false;
    }
}
