#include "UnidadAcercaDe.h"
#include "ui_UnidadAcercaDe.h"

#include "mensajes/Mensajes.h"

#include <QDesktopServices>
#include <QLayout>
#include <QMouseEvent>
#include <QUrl>

TformAcercaDe::TformAcercaDe(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformAcercaDe)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formAcercaDe"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(347, 211);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->Label1->setStyleSheet(QStringLiteral("color: blue; font-family: Arial; font-size: 16px; font-weight: bold;"));
    ui->mm->setPlainText(QStringList{
        QStringLiteral("Ejecuta sentencias SQL y muestra el resultado en un grid. Admite "),
        QStringLiteral("bases de datos del tipo: Paradox, Access, MySQL, Oracle, etc. Admite "),
        QStringLiteral("conexión a MySQL y Oracle nativamente (sin necesidad de utilizar "),
        QStringLiteral("ODBC ni BDE)."),
        QString(),
        QStringLiteral("También permite conectarse a bases de datos mediante ODBC "),
        QStringLiteral("(necesitará tener instalado el BDE (Borland Database Engine) y el "),
        QStringLiteral("driver ODBC del tipo de Base de Datos a la que se conectará)."),
    }.join(u'\n'));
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
