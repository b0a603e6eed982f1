/*
 * Shows a long text in a dialog that destroys itself when closed and clears the global pointer if
 * that pointer was to it.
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
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    move(144, 210);
    ui->bCerrar->setFocus();
    connect(ui->bCerrar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformMostrarMemo::bCerrarClick));
}

TformMostrarMemo::~TformMostrarMemo()
{
    // The global may already point to another window, which must stay reachable.
    if (formMostrarMemo == this)
        formMostrarMemo = nullptr;
    delete ui;
}

void TformMostrarMemo::mostrarTexto(const QString &texto)
{
    ui->txtMemo->mostrar(texto);
}

void TformMostrarMemo::bCerrarClick()
{
    close();
}
