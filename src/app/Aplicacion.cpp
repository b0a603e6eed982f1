#include "Aplicacion.h"

#include "connection/PreguntasSsh.h"
#include "mensajes/Mensajes.h"
#include "platform/ssh/SshTunnel.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace {

// Texts of Qt's file dialogs whose Spanish translation Qt's catalogue lacks (it keeps
// them under the name the class had before Qt 6).
class TextosQtQueFaltan : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> textos = {
            {"Drive", QStringLiteral("Unidad")},
            {"File", QStringLiteral("Archivo")},
            {"Folder", QStringLiteral("Carpeta")},
            {"Shortcut", QStringLiteral("Acceso directo")},
            {"%1 File", QStringLiteral("Archivo %1")},
        };
        return textos.value(texto);
    }
};

const char *const kCategoriasEspanol[] = {"LC_TIME", "LC_NUMERIC", "LC_MONETARY"};

} // namespace

EntornoEspanol::EntornoEspanol()
{
    const auto guardar = [this](const char *nombre) { m_antes.append({nombre, qgetenv(nombre)}); };
    guardar("LC_ALL");
    guardar("LC_CTYPE");
    guardar("LC_COLLATE");
    guardar("LC_MESSAGES");
    for (const char *categoria : kCategoriasEspanol)
        guardar(categoria);
    // LC_ALL would hide the categories below: what it says goes to each one instead.
    const QByteArray todo = qgetenv("LC_ALL");
    if (!todo.isEmpty()) {
        for (const char *categoria : {"LC_CTYPE", "LC_COLLATE", "LC_MESSAGES"})
            qputenv(categoria, todo);
        qunsetenv("LC_ALL");
    }
    for (const char *categoria : kCategoriasEspanol)
        qputenv(categoria, "es_ES.UTF-8");
}

void EntornoEspanol::restaurar()
{
    for (const auto &[nombre, valor] : std::as_const(m_antes)) {
        if (valor.isNull())
            qunsetenv(nombre.constData());
        else
            qputenv(nombre.constData(), valor);
    }
    // The C library's locale as the environment says (the Spanish one may not exist here).
    std::setlocale(LC_ALL, "");
}

void prepararAplicacion(QApplication &app)
{
    // The title goes on every error box (Mensajes); the short name names the user's
    // configuration folder and ties the windows to the desktop entry.
    QApplication::setApplicationName(QStringLiteral("tarvenix"));
    QApplication::setDesktopFileName(QStringLiteral("tarvenix"));
    // Qt's own dialogs and the editor's texts in Spanish, and the program's own numbers
    // and dates.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QApplication::installTranslator(new TextosQtQueFaltan(&app));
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
    restaurar();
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
