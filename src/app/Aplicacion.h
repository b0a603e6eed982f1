#pragma once

#include <QApplication>

// Title, translation of Qt's own dialogs and the look every window shares.
void prepararAplicacion(QApplication &app);

// The application object. A failure that escapes a handler reaches the error display
// here instead of ending the program.
class Aplicacion : public QApplication
{
    Q_OBJECT
public:
    Aplicacion(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
