/*
 * Answers the questions ssh asks by showing them as dialogs in this program. The constructor
 * listens on a local socket and gives SshTunnel the helper's path and the socket's name; each
 * connection carries one question, which atender reads and preguntar shows. The dialogs do not
 * block: the reply is sent from their finished signal, possibly long after preguntar has returned,
 * and the socket may be gone by then.
 */
#include "PreguntasSsh.h"

#include "platform/ssh/SshTunnel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <unistd.h>

namespace {

constexpr char kAyudante[] = "tarvenix-pregunta-ssh";

// An open modal dialog comes first, since a question placed under another window could end up
// behind it.
QWidget *padre()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

PreguntasSsh::PreguntasSsh(QObject *parent) : QObject(parent), m_servidor(new QLocalServer(this))
{
    const QString carpeta = SshTunnel::runtimeFolder();
    const QString ruta = carpeta + QStringLiteral("/preguntas-%1.sock").arg(::getpid());
    // A socket file left by an earlier process with the same number would make listen fail.
    QLocalServer::removeServer(ruta);
    // The access option takes effect when the socket is created, so it must be set before listen.
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // Without a private place for the questions, or without the helper, ssh never asks.
    if (SshTunnel::isPrivate(carpeta) && m_servidor->listen(ruta) && !ayudante().isEmpty())
        SshTunnel::setAskpass(ayudante(), m_servidor->fullServerName());
    connect(m_servidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_servidor->nextPendingConnection())
            atender(socket);
    });
}

PreguntasSsh::~PreguntasSsh()
{
    // Tunnels started later must not be pointed at a socket nobody listens on.
    SshTunnel::setAskpass({}, {});
}

// Looks beside the program, in the folder above and in the libexec folder, and returns the first
// executable found with links and ".." resolved, or an empty text.
QString PreguntasSsh::ayudante()
{
    const QString aqui = QCoreApplication::applicationDirPath();
    for (const QString &carpeta :
         {aqui, aqui + QStringLiteral("/.."), aqui + QStringLiteral("/" TARVENIX_LIBEXECDIR)}) {
        const QFileInfo ayudante(carpeta + u'/' + QLatin1String(kAyudante));
        if (ayudante.isExecutable())
            return ayudante.canonicalFilePath();
    }
    return {};
}

void PreguntasSsh::atender(QLocalSocket *socket)
{
    // The helper sends its kind of question and its text: "clase\nlongitud\ntexto".
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // peek leaves the bytes in the socket, so a question that arrives in pieces is examined
        // from its start each time. For "none\n5\nhello" the line ends are at 4 and 6, and 12
        // bytes are needed before going on.
        const QByteArray datos = socket->peek(socket->bytesAvailable());
        const qsizetype fin1 = datos.indexOf('\n');
        const qsizetype fin2 = fin1 < 0 ? -1 : datos.indexOf('\n', fin1 + 1);
        if (fin2 < 0)
            return;
        const qsizetype longitud = datos.mid(fin1 + 1, fin2 - fin1 - 1).toLongLong();
        // The length counts bytes, not characters, and more than 65,536 ends the connection.
        if (longitud < 0 || longitud > 64 * 1024) {
            socket->abort();
            return;
        }
        if (datos.size() < fin2 + 1 + longitud)
            return;
        socket->read(fin2 + 1 + longitud);
        // One question per connection: bytes that arrive later must not open a second dialog.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        preguntar(socket, QString::fromUtf8(datos.left(fin1)), QString::fromUtf8(datos.mid(fin2 + 1, longitud)).trimmed());
    });
}

// Shows yes/no buttons, a plain notice or a text field, by the question's class and wording. An
// unknown class falls to the text field.
void PreguntasSsh::preguntar(QLocalSocket *socket, const QString &clase, const QString &texto)
{
    QPointer<QLocalSocket> canal(socket);
    // Paired with promptClosed in responder, which runs even when the socket is gone.
    SshTunnel::promptOpened();
    const auto responder = [canal](bool aceptada, const QString &respuesta) {
        SshTunnel::promptClosed();
        if (!canal)
            return;
        // The first byte tells whether it was accepted, and the answer follows it; a refusal sends
        // "0" alone, without what was typed.
        canal->write(aceptada ? "1" + respuesta.toUtf8() : QByteArray("0"));
        canal->disconnectFromServer();
    };
    const QString titulo = QStringLiteral("Túnel SSH");
    // The bracket is left open so that both "(yes/no)" and "(yes/no/[fingerprint])" match.
    const bool siNo = texto.contains(QLatin1String("(yes/no")) || clase == QLatin1String("confirm");
    if (siNo || clase == QLatin1String("none")) {
        auto *caja = new QMessageBox(siNo ? QMessageBox::Question : QMessageBox::Information, titulo,
                                     QStringLiteral("ssh pregunta:\n\n") + texto, QMessageBox::NoButton, padre());
        caja->setAttribute(Qt::WA_DeleteOnClose);
        caja->setWindowModality(Qt::ApplicationModal);
        QPushButton *aceptar = nullptr;
        if (siNo) {
            // A host key is taken only when the user says so; the default is no.
            aceptar = caja->addButton(texto.contains(QLatin1String("fingerprint")) ? QStringLiteral("&Aceptar la clave")
                                                                                     : QStringLiteral("&Sí"),
                                      QMessageBox::AcceptRole);
            caja->setDefaultButton(caja->addButton(QStringLiteral("&Rechazar"), QMessageBox::RejectRole));
        } else {
            caja->addButton(QMessageBox::Ok);
        }
        connect(caja, &QMessageBox::finished, this, [caja, aceptar, siNo, clase, responder] {
            // A notice always counts as accepted, however it is closed; a question only through
            // its accept button, so Escape refuses it.
            const bool si = !siNo || caja->clickedButton() == aceptar;
            // A confirmation is answered by the helper's exit; a question by its words.
            responder(si, clase == QLatin1String("confirm") || !siNo ? QString() : QStringLiteral("yes"));
        });
        // If the helper goes away, nobody waits for the answer and the dialog closes by itself.
        if (socket)
            connect(socket, &QLocalSocket::disconnected, caja, &QMessageBox::reject);
        caja->open();
    } else {
        auto *dialogo = new QInputDialog(padre());
        dialogo->setAttribute(Qt::WA_DeleteOnClose);
        dialogo->setWindowModality(Qt::ApplicationModal);
        dialogo->setWindowTitle(titulo);
        dialogo->setLabelText(texto);
        // The answer may be a password or a passphrase, so whatever is typed is hidden.
        dialogo->setTextEchoMode(QLineEdit::Password);
        dialogo->setOkButtonText(QStringLiteral("&Aceptar"));
        dialogo->setCancelButtonText(QStringLiteral("&Cancelar"));
        connect(dialogo, &QInputDialog::finished, this, [dialogo, responder](int resultado) {
            responder(resultado == QDialog::Accepted, dialogo->textValue());
        });
        if (socket)
            connect(socket, &QLocalSocket::disconnected, dialogo, &QInputDialog::reject);
        dialogo->open();
    }
    // Emitted once the dialog has been opened, before there is an answer.
    emit preguntaMostrada(texto);
}
