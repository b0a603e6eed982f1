/*
 * Shows what the program does and a label that works as a link. The constructor fixes the window's
 * size and fits the memo to its text; clicks on the label come in through eventFilter(), which
 * calls LWEBClick(), while the button closes the dialog.
 */
#include "UnidadAcercaDe.h"
#include "ui_UnidadAcercaDe.h"

#include "mensajes/Mensajes.h"

#include <QDesktopServices>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtMath>
#include <QUrl>

TformAcercaDe::TformAcercaDe(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformAcercaDe)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formAcercaDe"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(347, 211);
    // The layout keeps the window at its size hint, so it follows the memo's height computed
    // below.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->Label1->setStyleSheet(QStringLiteral("color: blue; font-family: Arial; font-size: 16px; font-weight: bold;"));
    // Two paragraphs that wrap once, at the memo's width; the memo is as tall as they are.
    ui->mm->setPlainText(QStringLiteral(
        "Ejecuta sentencias SQL y muestra el resultado en un grid. Admite bases de datos del tipo: Paradox, "
        "Access, MySQL, Oracle, etc. Admite conexión a MySQL y Oracle nativamente (sin necesidad de utilizar "
        "ODBC ni BDE).\n\n"
        "También permite conectarse a bases de datos mediante ODBC (necesitará tener instalado el BDE "
        "(Borland Database Engine) y el driver ODBC del tipo de Base de Datos a la que se conectará)."));
    constexpr int kAnchoMemo = 420;
    ui->mm->setFixedWidth(kAnchoMemo);
    // Frame and document margin count on both sides: with 1 and 4 they take 10, which leaves 410
    // of the 420 for the text to wrap in.
    const int margenes = 2 * (ui->mm->frameWidth() + qCeil(ui->mm->document()->documentMargin()));
    const QFontMetrics letra(ui->mm->font());
    // The height of 100,000 is only room to grow; the rectangle returned is as tall as the wrapped
    // text.
    const QRect texto = letra.boundingRect(QRect(0, 0, kAnchoMemo - margenes, 100'000), Qt::TextWordWrap,
                                           ui->mm->toPlainText());
    ui->mm->setFixedHeight(texto.height() + margenes + letra.lineSpacing());
    ui->LWEB->setText(direccionWeb());
    ui->LWEB->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, Mensajes::manejador(this, &TformAcercaDe::Button1Click));
}

TformAcercaDe::~TformAcercaDe()
{
    delete ui;
}

QString TformAcercaDe::direccionWeb()
{
    return QStringLiteral("https://www.tarvenix.es");
}

bool TformAcercaDe::eventFilter(QObject *watched, QEvent *event)
{
    // A label has no clicked signal, so the release of the left button stands for it. Returning
    // true ends the event here; the rest goes on to QDialog.
    if (watched == ui->LWEB && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Mensajes::proteger([this] { LWEBClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TformAcercaDe::LWEBClick()
{
    // A failure to open the address is not reported.
    QDesktopServices::openUrl(QUrl(ui->LWEB->text()));
}

void TformAcercaDe::Button1Click()
{
    accept();
}
