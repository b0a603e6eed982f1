#pragma once

#include "platform/editor/SqlCompletion.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class Catalogo;
class SqlEditor;

// Completion in the editor: after two letters of a name, or a dot after a table or
// its alias, or at Ctrl+Espacio, the editor's own list offers the dialect's keywords
// and the names the connection's catalog holds. The catalog reads what it lacks in
// the background; typing goes on, and the list appears when it arrives if the caret
// is still where it was asked for. Nothing is offered inside a comment or a quoted
// text.
class Completado : public QObject
{
    Q_OBJECT
public:
    // catalogo gives the catalog of the connection in use, or null.
    Completado(SqlEditor *editor, std::function<Catalogo *()> catalogo, QObject *parent = nullptr);

    // Ctrl+Espacio: the list for the name at the caret, whatever its length.
    void mostrar();
    // What the list showed last, in its order.
    const QStringList &ofrecidos() const { return m_ofrecidos; }

    // Above this size a statement is not read for completion: every key would cost too much.
    static constexpr int kMaxSentencia = 256 * 1024;
    // The list shows at most this many names.
    static constexpr int kMaxNombres = 400;

signals:
    // The list was shown (for those who wait for it).
    void mostrado();
    // Ctrl+Espacio found nothing: what the tip at the caret says.
    void nadaQueOfrecer(const QString &texto);

private:
    // Where the caret's statement lies, and the caret in it.
    struct Sentencia
    {
        QString texto;
        qsizetype inicio = 0; // byte position of its first character in the document
        int cursor = 0;       // the caret, as an offset into texto
    };
    Sentencia sentenciaEnCursor() const;
    bool enComentarioOTexto() const;
    void alEscribir(int caracter);
    void ofrecer(bool forzado);
    void avisar(const QString &texto);
    void quitarAviso();
    void alLlegar();
    void alElegir(int id, const QString &texto);
    QString comoSeEscribe(const QString &nombre, bool esPalabraClave) const;

    SqlEditor *m_editor;
    std::function<Catalogo *()> m_catalogo;
    QPointer<Catalogo> m_conectado; // the catalog whose arrivals are listened to
    QStringList m_ofrecidos;
    QHash<QString, QString> m_escritos; // what each name of the list writes, quoted as needed
    QStringList m_palabrasClave; // in upper case, for the dialect they were read for
    int m_dialectoPalabras = -1;
    // A list asked for while the catalog was still reading: where the caret was.
    qsizetype m_esperaEn = -1;
    bool m_esperaForzada = false;
};
