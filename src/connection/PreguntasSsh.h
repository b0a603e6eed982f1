#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Where ssh's questions reach the person at the program: ssh runs the helper program
// as SSH_ASKPASS, the helper passes the question over a socket in the program's
// private folder, and the answer goes back the same way. An unknown host key is shown
// with its fingerprint and taken only when the user accepts it; a passphrase is asked
// for and never kept.
class PreguntasSsh : public QObject
{
    Q_OBJECT
public:
    explicit PreguntasSsh(QObject *parent = nullptr);
    ~PreguntasSsh() override;

    // The helper program: beside the program, or where the package puts it.
    static QString ayudante();

signals:
    // A question is on the screen.
    void preguntaMostrada(const QString &texto);

private:
    void atender(QLocalSocket *socket);
    void preguntar(QLocalSocket *socket, const QString &clase, const QString &texto);

    QLocalServer *m_servidor;
};
