/*
 * Shows a long value and, when its edited text is saved, emits it with the line ends the value
 * came with. mostrarTexto notes that line end and clears the modified mark, and bGuardarClick
 * relies on both.
 */
#include "UnidadMostrarMemo.h"
#include "ui_UnidadMostrarMemo.h"

#include "mensajes/Mensajes.h"

TformMostrarMemo *formMostrarMemo = nullptr;

TformMostrarMemo::TformMostrarMemo(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformMostrarMemo)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formMostrarMemo"));
    // close() also deletes the dialog, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    move(144, 210);
    ui->bCerrar->setFocus();
    connect(ui->bCerrar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformMostrarMemo::bCerrarClick));
    connect(ui->bGuardar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformMostrarMemo::bGuardarClick));
    ui->bGuardar->hide();
}

TformMostrarMemo::~TformMostrarMemo()
{
    // Another dialog's pointer is left alone.
    if (formMostrarMemo == this)
        formMostrarMemo = nullptr;
    delete ui;
}

void TformMostrarMemo::mostrarTexto(const QString &texto)
{
    ui->txtMemo->mostrar(texto);
    ui->txtMemo->document()->setModified(false);
    const bool crlf = texto.contains(QLatin1String("\r\n"));
    // CR LF is kept only when every break is a pair: "a\r\nb\r\n" has 4 break characters and 2
    // pairs; one more lone LF makes 5, so LF is used.
    const qsizetype saltos = texto.count(u'\n') + texto.count(u'\r');
    m_salto = crlf && saltos == 2 * texto.count(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
              : !texto.contains(u'\n') && texto.contains(u'\r') ? QStringLiteral("\r")
                                                                 : QStringLiteral("\n");
}

void TformMostrarMemo::bCerrarClick()
{
    close();
}

void TformMostrarMemo::permitirGuardar(bool permitir)
{
    ui->bGuardar->setVisible(permitir);
}

void TformMostrarMemo::bGuardarClick()
{
    // An untouched text is no change, even of a NULL.
    if (ui->txtMemo->document()->isModified()) {
        QString texto = ui->txtMemo->texto();
        // texto() joins lines with LF, whatever the value had.
        if (m_salto != QLatin1String("\n"))
            texto.replace(u'\n', m_salto);
        emit guardarEnCelda(texto);
    }
    close();
}
