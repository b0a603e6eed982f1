#include "UnidadScript.h"
#include "ui_UnidadScript.h"

#include "app/Mensajes.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "platform/db/mysql/MySqlScript.h"
#include "settings/UnidadProcedimientos.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kSeccion = QStringLiteral("Script");

} // namespace

TformScript::TformScript(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformScript)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formScript"));
    ui->Label3->hide();
    ui->txtSeparador->hide();
    using Mensajes::manejador;
    connect(ui->bSeleccionar, &QPushButton::clicked, this, manejador(this, &TformScript::bSeleccionarClick));
    connect(ui->bEjecutar, &QPushButton::clicked, this, manejador(this, &TformScript::bEjecutarClick));
    connect(ui->opVisualizar, &QCheckBox::toggled, this, manejador(this, &TformScript::opVisualizarClick));
    Mensajes::proteger([this] { FormCreate(); });
}

TformScript::~TformScript()
{
    delete ui;
}

void TformScript::FormCreate()
{
    ui->txtFichero->setText(leerIniCadena(kSeccion, QStringLiteral("Fichero"), QString()));
    ui->txtSeparador->setText(leerIniCadena(kSeccion, QStringLiteral("Separador"), QStringLiteral(";")));
    ui->opVisualizar->setChecked(leerIniBool(kSeccion, QStringLiteral("Visualizar"), false));
    ui->opEjecutarFichero->setChecked(leerIniBool(kSeccion, QStringLiteral("Ejecutar fichero"), true));
}

void TformScript::closeEvent(QCloseEvent *event)
{
    Mensajes::proteger([this] { FormClose(); });
    m_guardado = true;
    QDialog::closeEvent(event);
}

void TformScript::done(int result)
{
    // Esc closes too, and the settings are written however the window closes.
    if (!m_guardado) {
        m_guardado = true;
        Mensajes::proteger([this] { FormClose(); });
    }
    QDialog::done(result);
}

void TformScript::FormClose()
{
    escribirIniCadena(kSeccion, QStringLiteral("Fichero"), ui->txtFichero->text());
    escribirIniCadena(kSeccion, QStringLiteral("Separador"), ui->txtSeparador->text());
    escribirIniBool(kSeccion, QStringLiteral("Visualizar"), ui->opVisualizar->isChecked());
    escribirIniBool(kSeccion, QStringLiteral("Ejecutar fichero"), ui->opEjecutarFichero->isChecked());
}

void TformScript::bSeleccionarClick()
{
    QFileDialog dlAbrir(this);
    dlAbrir.setObjectName(QStringLiteral("dlAbrir"));
    dlAbrir.setOption(QFileDialog::DontUseNativeDialog);
    dlAbrir.setDefaultSuffix(QStringLiteral("sql"));
    dlAbrir.setNameFilters({QStringLiteral("Ficheros SQL (*.sql)"), QStringLiteral("Todos los ficheros (*)")});
    dlAbrir.setFileMode(QFileDialog::AnyFile);
    if (dlAbrir.exec() == QDialog::Accepted && !dlAbrir.selectedFiles().isEmpty())
        ui->txtFichero->setText(dlAbrir.selectedFiles().constFirst());
}

void TformScript::opVisualizarClick()
{
    if (!ui->opVisualizar->isChecked())
        return;
    const QString ruta = ui->txtFichero->text();
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) {
        ui->opEjecutarFichero->setChecked(true);
        return;
    }
    const QByteArray bytes = TextFile::readUpToNul(ruta);
    ui->txtVisualizar->setPlainText(TextCodec::normalizeBreaks(TextCodec::decode(bytes)));
}

void TformScript::bEjecutarClick()
{
    MySqlScript *script = md->tNativoMySQLScript;
    if (ui->opEjecutarFichero->isChecked()) {
        script->loadFromFile(ui->txtFichero->text());
    } else {
        QStringList lineas = ui->txtVisualizar->toPlainText().split(u'\n');
        if (ui->txtVisualizar->toPlainText().endsWith(u'\n'))
            lineas.removeLast();
        script->setScript(lineas);
    }
    script->execute();
    Mensajes::mostrarInformacion(QStringLiteral("Script ejecutado con éxito."));
}
