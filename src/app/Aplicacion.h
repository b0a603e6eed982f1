#pragma once

#include <QApplication>

// Title, translation of Qt's own dialogs and the look every window shares.
void prepararAplicacion(QApplication &app);

// Qt reads the system locale once, while the application object is built, from the
// environment: for that moment dates and numbers are Spanish whatever the environment
// says; the C library and child processes keep the environment as it was.
class EntornoEspanol
{
protected:
    EntornoEspanol();
    void restaurar();

private:
    QList<QPair<QByteArray, QByteArray>> m_antes;
};

// The application object. A failure that escapes a handler reaches the error display
// here instead of ending the program. (No Q_OBJECT: the environment base must come first.)
class Aplicacion : private EntornoEspanol, public QApplication
{
public:
    Aplicacion(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
