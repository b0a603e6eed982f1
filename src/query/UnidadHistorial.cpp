/*
 * Lists past statements in a dialog and hands the chosen one back through a signal or the
 * clipboard. buscar() sends a search to the store and keeps its request number; the answer comes
 * back through the found signal to mostrar(), which drops it unless the number is still the
 * latest. mostrar() keeps the entries in the same order as the rows, and elegida() relies on that
 * to get from the current row to its entry. The text pane, the buttons and the three actions all
 * go through elegida().
 */
#include "UnidadHistorial.h"
#include "ui_UnidadHistorial.h"

#include "Ejecucion.h"
#include "connection/Historial.h"
#include "mensajes/Mensajes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>

namespace {

constexpr int kEntradasMostradas = 500;

QString primeraLinea(const QString &texto)
{
    for (const QStringView linea : QStringView(texto).split(u'\n')) {
        // The list needs a one-line summary, so leading blank lines are skipped: an empty line
        // followed by "  SELECT 1" gives "SELECT 1".
        const QStringView limpia = linea.trimmed();
        if (!limpia.isEmpty())
            return limpia.left(200).toString();
    }
    return {};
}

} // namespace

TformHistorial::TformHistorial(Historial *historial, QWidget *parent)
    : QDialog(parent), ui(new Ui::TformHistorial), m_historial(historial)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formHistorial"));
    ui->divisor->setSizes({300, 120});
    // The short columns fit their texts; the connection is as wide as the user makes it.
    for (int columna : {0, 2, 3, 4})
        ui->lista->header()->setSectionResizeMode(columna, QHeaderView::ResizeToContents);
    ui->lista->setColumnWidth(1, 190);
    // A search per pause in the typing, not per key.
    m_espera.setSingleShot(true);
    m_espera.setInterval(150);
    connect(&m_espera, &QTimer::timeout, this, &TformHistorial::buscar);
    // start() on a running timer begins the 150 ms again, so buscar() runs only once the typing
    // pauses.
    connect(ui->txtBuscar, &QLineEdit::textChanged, &m_espera, qOverload<>(&QTimer::start));
    connect(ui->opSoloActual, &QCheckBox::toggled, this, &TformHistorial::buscar);
    connect(historial->almacen(), &HistoryStore::found, this, &TformHistorial::mostrar);
    connect(ui->lista, &QTreeWidget::currentItemChanged, this, &TformHistorial::mostrarElegida);
    connect(ui->lista, &QTreeWidget::itemActivated, this, Mensajes::manejador(this, &TformHistorial::bInsertarClick));
    connect(ui->bInsertar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformHistorial::bInsertarClick));
    connect(ui->bCopiar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformHistorial::bCopiarClick));
    connect(ui->bBorrar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformHistorial::bBorrarClick));
    connect(ui->bCerrar, &QPushButton::clicked, this, &QDialog::close);
    // No row is chosen yet, so this disables the three buttons. The constructor does not search;
    // the list stays empty until buscar() is called.
    mostrarElegida();
}

TformHistorial::~TformHistorial()
{
    delete ui;
}

void TformHistorial::buscar()
{
    // A search asked for directly, as by the check box, replaces the one still waiting on the
    // timer, which would only repeat it.
    m_espera.stop();
    const QString conexion = ui->opSoloActual->isChecked() ? m_historial->conexionActual() : QString();
    m_peticion = m_historial->almacen()->search(ui->txtBuscar->text(), conexion, kEntradasMostradas);
}

void TformHistorial::mostrar(quint64 peticion, const QVector<HistoryEntry> &entradas)
{
    // An answer to words the user has since changed is not shown.
    if (peticion != m_peticion)
        return;
    // The id must be read before m_entradas is replaced, because elegida() points into that
    // vector. It lets the same entry be chosen again in the new list.
    const qint64 anterior = elegida() ? elegida()->id : 0;
    m_entradas = entradas;
    const QLocale es(QLocale::Spanish);
    QList<QTreeWidgetItem *> filas;
    filas.reserve(entradas.size());
    QTreeWidgetItem *actual = nullptr;
    for (const HistoryEntry &e : entradas) {
        // Durations under 10 s get two decimals and longer ones get one, with a decimal comma:
        // 1234 ms is "1,23 s" and 12345 ms is "12,3 s". A negative row count leaves its cell
        // empty.
        auto *fila = new QTreeWidgetItem(
            {e.when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
             e.sheet.isEmpty() ? e.connection : e.connection + QStringLiteral(" · ") + e.sheet,
             es.toString(e.durationMs / 1000.0, 'f', e.durationMs < 10000 ? 2 : 1) + QStringLiteral(" s"),
             e.rows < 0 ? QString() : Ejecucion::numero(e.rows), e.ok ? QStringLiteral("✓") : QStringLiteral("✗"),
             primeraLinea(e.text)});
        fila->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        fila->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (!e.ok)
            fila->setToolTip(4, e.error);
        if (e.id == anterior)
            actual = fila;
        filas << fila;
    }
    ui->lista->clear();
    ui->lista->addTopLevelItems(filas);
    // When the entry chosen before is not in the new results, the first row is chosen.
    if (!actual && !filas.isEmpty())
        actual = filas.constFirst();
    ui->lista->setCurrentItem(actual);
    // Called directly as well, because with an empty list the current item stays null, no change
    // is signalled, and the old text would remain.
    mostrarElegida();
}

// Valid only while the rows keep the order in which mostrar() added them. The pointer is into
// m_entradas, so it must not be kept past the next answer.
const HistoryEntry *TformHistorial::elegida() const
{
    const int fila = ui->lista->currentItem() ? ui->lista->indexOfTopLevelItem(ui->lista->currentItem()) : -1;
    return fila >= 0 && fila < m_entradas.size() ? &m_entradas[fila] : nullptr;
}

QString TformHistorial::textoElegido() const
{
    const HistoryEntry *e = elegida();
    return e ? e->text : QString();
}

void TformHistorial::mostrarElegida()
{
    const HistoryEntry *e = elegida();
    const bool hay = e != nullptr;
    QString texto = hay ? e->text : QString();
    // The error is added to the pane only; textoElegido() returns the bare statement, so inserting
    // or copying never carries it along.
    if (hay && !e->ok)
        texto += QStringLiteral("\n\n-- Error: ") + e->error;
    ui->txtTexto->setPlainText(texto);
    ui->bInsertar->setEnabled(hay);
    ui->bCopiar->setEnabled(hay);
    ui->bBorrar->setEnabled(hay);
}

void TformHistorial::bInsertarClick()
{
    const QString texto = textoElegido();
    if (!texto.isEmpty())
        emit insertar(texto);
}

void TformHistorial::bCopiarClick()
{
    QGuiApplication::clipboard()->setText(textoElegido());
}

void TformHistorial::bBorrarClick()
{
    const HistoryEntry *e = elegida();
    if (!e)
        return;
    m_historial->almacen()->remove(e->id);
    // The row goes only when the answer to this new search reaches mostrar().
    buscar();
}
