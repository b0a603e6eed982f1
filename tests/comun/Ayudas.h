#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/credentials/CredentialStore.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

// What the tests share: answering modal windows as a user would, and the services
// tests/services starts (a test whose service is missing fails).
namespace Ayudas {

// Runs accion on each modal window that opens until it returns true, within a few seconds.
inline void mientrasHayaModales(std::function<bool(QWidget *)> accion, int esperaMs = 10000)
{
    auto *temporizador = new QTimer;
    auto restante = std::make_shared<int>(esperaMs / 20);
    auto ultimo = std::make_shared<QPointer<QWidget>>();
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, restante, accion, ultimo] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal != ultimo->data()) {
            *ultimo = modal;
            if (accion(modal)) {
                temporizador->stop();
                temporizador->deleteLater();
            }
        } else if (--*restante <= 0) {
            temporizador->stop();
            temporizador->deleteLater();
        }
    });
    temporizador->start(20);
}

// Runs accion on the next modal window that opens, within a few seconds.
inline void alAbrirseModal(std::function<void(QWidget *)> accion, int esperaMs = 10000)
{
    auto *temporizador = new QTimer;
    auto restante = std::make_shared<int>(esperaMs / 20);
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, restante, accion] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            temporizador->stop();
            temporizador->deleteLater();
            accion(modal);
        } else if (--*restante <= 0) {
            temporizador->stop();
            temporizador->deleteLater();
        }
    });
    temporizador->start(20);
}

// Answers the next file dialog with a path, as a user typing it; an empty path cancels.
inline void responderDialogoFichero(const QString &ruta, QString *titulo = nullptr)
{
    Ayudas::alAbrirseModal([ruta, titulo](QWidget *modal) {
        auto *dialogo = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialogo);
        if (titulo)
            *titulo = dialogo->windowTitle();
        if (ruta.isEmpty()) {
            dialogo->reject();
            return;
        }
        dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(ruta);
        static_cast<QDialog *>(dialogo)->accept();
    });
}

// A required environment variable of the test services.
inline QString servicio(const char *nombre)
{
    const QString valor = qEnvironmentVariable(nombre);
    if (valor.isEmpty())
        qFatal("Falta %s: las pruebas se ejecutan con ./test.sh, que inicia los servicios", nombre);
    return valor;
}


inline QByteArray leerBytes(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void escribirBytes(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("No se puede escribir %s", qPrintable(ruta));
    f.write(bytes);
}

// Runs a program and returns what it wrote on its standard output, or nullopt when it
// could not run or ended with an error. Started with posix_spawn, which the thread
// sanitizer's run takes where a fork of a threaded process would abort it.
inline std::optional<QByteArray> salidaDe(const QString &programa, const QStringList &argumentos)
{
    int tubo[2];
    if (pipe(tubo) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
    posix_spawn_file_actions_addclose(&acciones, tubo[0]);
    std::vector<QByteArray> textos{QFile::encodeName(programa)};
    for (const QString &a : argumentos)
        textos.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    QByteArray salida;
    char bloque[65536];
    for (ssize_t n; error == 0 && (n = ::read(tubo[0], bloque, sizeof bloque)) > 0;)
        salida.append(bloque, n);
    ::close(tubo[0]);
    int estado = 0;
    if (error != 0 || waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return std::nullopt;
    return salida;
}

// What the credential store holds under a key, once it has answered.
inline std::optional<QString> leerDelLlavero(const QString &clave)
{
    auto respuesta = std::make_shared<std::optional<std::optional<QString>>>();
    CredentialStore::read(clave, nullptr, [respuesta](std::optional<QString> secreto) { *respuesta = secreto; });
    if (!QTest::qWaitFor([respuesta] { return respuesta->has_value(); }, 10000))
        qFatal("El llavero no respondió");
    return **respuesta;
}

} // namespace Ayudas
