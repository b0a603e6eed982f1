/*
 * Shows the statements in a read-only SQL editor and turns the two buttons into the dialog's
 * accepted or rejected result; it sends nothing itself.
 */
#include "UnidadAplicarCambios.h"

#include "ui_UnidadAplicarCambios.h"

TformAplicarCambios::TformAplicarCambios(QWidget *parent) : QDialog(parent), ui(new Ui::TformAplicarCambios)
{
    ui->setupUi(this);
    ui->txtSentencias->setReadOnly(true);
    connect(ui->bAplicar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->bCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TformAplicarCambios::~TformAplicarCambios()
{
    delete ui;
}

void TformAplicarCambios::mostrar(const QString &texto, int sentencias, bool ligados, int dialecto)
{
    // One statement gets the singular sentence; any other count goes into the plural one through
    // %1.
    ui->lblResumen->setText(sentencias == 1
                                ? QStringLiteral("Se enviará esta sentencia, tal como se ve, en una transacción:")
                                : QStringLiteral("Se enviarán estas %1 sentencias, tal como se ven, en una sola "
                                                 "transacción: si una no cambia exactamente una fila, no se aplica ninguna.")
                                      .arg(sentencias));
    ui->lblValores->setVisible(ligados);
    // dialecto must be the number of a SqlLexer::Dialect value, as the cast checks nothing.
    ui->txtSentencias->setDialect(SqlLexer::Dialect(dialecto));
    ui->txtSentencias->loadBytes(texto.toUtf8());
}

QString TformAplicarCambios::texto() const
{
    // Decoded as UTF-8 because mostrar loads the editor with UTF-8 bytes.
    return QString::fromUtf8(ui->txtSentencias->bytes().toByteArray());
}
