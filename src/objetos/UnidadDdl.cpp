/*
 * Shows one object's DDL in its own window; the text lives only in the editor widget, where
 * mostrar() puts it and texto() reads it back.
 */
#include "UnidadDdl.h"

#include "ui_UnidadDdl.h"

#include <QShortcut>

TformDdl::TformDdl(QWidget *parent) : QWidget(parent, Qt::Window), ui(new Ui::TformDdl)
{
    ui->setupUi(this);
    // Closing also deletes the window, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->txtDdl->setReadOnly(true);
    connect(ui->bCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->bAbrir, &QPushButton::clicked, this, [this] { emit abrirEnPestana(texto()); });
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

TformDdl::~TformDdl()
{
    delete ui;
}

void TformDdl::mostrar(const QString &objeto, const QString &texto, bool reconstruido, int dialecto)
{
    setWindowTitle(QStringLiteral("DDL de %1").arg(objeto));
    ui->lblReconstruido->setVisible(reconstruido);
    // The cast checks nothing: dialecto must already be a SqlLexer::Dialect value.
    ui->txtDdl->setDialect(SqlLexer::Dialect(dialecto));
    ui->txtDdl->loadBytes(texto.toUtf8());
}

QString TformDdl::texto() const
{
    return QString::fromUtf8(ui->txtDdl->bytes().toByteArray());
}
