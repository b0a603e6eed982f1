#pragma once

#include <QPlainTextEdit>

// A memo for long values: a line of millions of characters shows at once because it
// is laid out in pieces of a few thousand, which read, copy and select as the one
// line they are.
class VisorTexto : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    void mostrar(const QString &texto);
    // The text as it stands, its pieces joined again.
    QString texto() const;

    static constexpr int kPieza = 2000;

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    QString entre(int desde, int hasta) const;
};
