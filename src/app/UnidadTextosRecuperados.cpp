/*
 * Lists recovered texts with a preview and lets the user add the chosen one to the editor or
 * discard it. Each list item carries the path and a bounded copy of its text, so the preview works
 * from the item alone and the buttons only hand the path to m_recuperacion. Both actions then call
 * actualizar, which rebuilds the list from the store whether or not they worked, and show the
 * message if one came back.
 */
#include "UnidadTextosRecuperados.h"
#include "ui_UnidadTextosRecuperados.h"

#include "Recuperacion.h"
#include "mensajes/Mensajes.h"

#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

constexpr int kRuta = Qt::UserRole;
constexpr int kTexto = Qt::UserRole + 1;
// The preview shows the start of a large text.
constexpr qsizetype kVistaBytes = 256 * 1024;

QString titulo(const RecoveryStore::Orphan &huerfano)
{
    // The title keeps 80 UTF-16 units, at most 240 bytes of UTF-8, so 400 bytes are enough unless
    // the line starts with a long run of blanks.
    const QString texto = QString::fromUtf8(huerfano.text.left(400));
    QString primera = texto.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
    // A text that opens with a line break has an empty first line: "\n\nSELECT 1\nFROM t" is then
    // titled "SELECT 1 FROM t".
    if (primera.isEmpty())
        primera = texto.simplified();
    const qsizetype lineas = huerfano.text.count('\n') + 1;
    // One arg call with three values fills the places in a single pass, so a %1 inside the
    // recovered text stays as it is.
    return QStringLiteral("%1 · %2 · %3")
        .arg(QLocale(QLocale::Spanish, QLocale::Spain).toString(huerfano.saved, QStringLiteral("dd/MM/yyyy HH:mm")),
             lineas == 1 ? QStringLiteral("1 línea") : QStringLiteral("%1 líneas").arg(lineas), primera.left(80));
}

} // namespace

TformTextosRecuperados::TformTextosRecuperados(Recuperacion *recuperacion, QWidget *parent)
    : QDialog(parent), ui(new Ui::TformTextosRecuperados), m_recuperacion(recuperacion)
{
    ui->setupUi(this);
    connect(ui->lista, &QListWidget::currentRowChanged, this, &TformTextosRecuperados::mostrarElegido);
    connect(ui->bAnadir, &QPushButton::clicked, this, Mensajes::manejador(this, &TformTextosRecuperados::bAnadirClick));
    connect(ui->bDescartar, &QPushButton::clicked, this,
            Mensajes::manejador(this, &TformTextosRecuperados::bDescartarClick));
    connect(ui->bCerrar, &QPushButton::clicked, this, &QDialog::close);
    actualizar();
}

TformTextosRecuperados::~TformTextosRecuperados()
{
    delete ui;
}

void TformTextosRecuperados::actualizar()
{
    // The row is read before clear, which loses it. After the last of three texts goes, row 2
    // becomes row 1; an empty list gives -1, no selection.
    const int fila = std::max(0, ui->lista->currentRow());
    ui->lista->clear();
    for (const RecoveryStore::Orphan &huerfano : m_recuperacion->huerfanos()) {
        auto *elemento = new QListWidgetItem(titulo(huerfano), ui->lista);
        elemento->setData(kRuta, huerfano.path);
        elemento->setData(kTexto, huerfano.text.left(kVistaBytes));
    }
    ui->lista->setCurrentRow(std::min(fila, ui->lista->count() - 1));
    ui->bAnadir->setEnabled(ui->lista->count() > 0);
    ui->bDescartar->setEnabled(ui->lista->count() > 0);
    mostrarElegido();
    emit cambiado();
}

QString TformTextosRecuperados::rutaElegida() const
{
    const QListWidgetItem *elemento = ui->lista->currentItem();
    return elemento ? elemento->data(kRuta).toString() : QString();
}

void TformTextosRecuperados::mostrarElegido()
{
    const QListWidgetItem *elemento = ui->lista->currentItem();
    ui->vista->setPlainText(elemento ? QString::fromUtf8(elemento->data(kTexto).toByteArray()) : QString());
}

void TformTextosRecuperados::bAnadirClick()
{
    // A copy, since actualizar deletes the item it came from.
    const QString ruta = rutaElegida();
    if (ruta.isEmpty())
        return;
    const QString problema = m_recuperacion->anadirHuerfano(ruta);
    actualizar();
    if (!problema.isEmpty())
        Mensajes::mostrarError(problema);
}

void TformTextosRecuperados::bDescartarClick()
{
    const QString ruta = rutaElegida();
    if (ruta.isEmpty())
        return;
    QMessageBox pregunta(QMessageBox::Warning, windowTitle(),
                         QStringLiteral("¿Descartar este texto? No se podrá recuperar."), QMessageBox::NoButton, this);
    QPushButton *descartar = pregunta.addButton(QStringLiteral("Descartar"), QMessageBox::DestructiveRole);
    pregunta.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    pregunta.exec();
    // Only the Descartar button goes on; leaving the box any other way keeps the text.
    if (pregunta.clickedButton() != descartar)
        return;
    const QString problema = m_recuperacion->descartarHuerfano(ruta);
    actualizar();
    if (!problema.isEmpty())
        Mensajes::mostrarError(problema);
}
