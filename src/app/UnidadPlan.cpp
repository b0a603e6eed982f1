/*
 * Turns a parsed plan into a tree of operations with a status line, and follows one Explicacion at
 * a time. seguir() subscribes to its signals: the start clears the window and raises it, success
 * hands the plan to mostrar(), and failure puts the message in the status line. mostrar() builds
 * the items recursively through elemento(), then decides how much of the tree to open. The tree
 * items keep the order of the plan's nodes, which lets the costliest path be walked in both
 * structures at once.
 */
#include "UnidadPlan.h"

#include "ui_UnidadPlan.h"

#include "query/Ejecucion.h"
#include "query/Explicacion.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>

namespace {

// Column numbers of the tree, in display order. Tiempo must stay last, since the colouring loop in
// elemento() runs from 0 to Tiempo.
enum Columna { Operacion, Objeto, Acceso, Clave, Filas, Coste, FilasReales, Bucles, Tiempo };

// A negative value means there is no figure and leaves the cell empty. Whole values go through
// Ejecucion::numero; others get two decimals in Spanish style, so 12.5 reads "12,50".
QString cifra(double valor)
{
    if (valor < 0)
        return {};
    // The bound stays under the qint64 maximum (about 9.22e18), beyond which the conversion would
    // be undefined.
    if (valor == std::floor(valor) && valor < 9.0e18)
        return Ejecucion::numero(qint64(valor));
    static const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    return espanol.toString(valor, 'f', 2);
}

// The child the costliest path goes through.
QTreeWidgetItem *masCaro(QTreeWidgetItem *padre, const NodoPlan &nodo, const NodoPlan **hijo)
{
    int mejor = -1;
    for (int i = 0; i < int(nodo.hijos.size()); ++i) {
        // Strictly greater, so a tie keeps the first child: costs 5, 9, 9 choose index 1.
        if (mejor < 0 || nodo.hijos[i].gasto() > nodo.hijos[mejor].gasto())
            mejor = i;
    }
    // A leaf ends the caller's walk; *hijo is left untouched.
    if (mejor < 0)
        return nullptr;
    *hijo = &nodo.hijos[mejor];
    // The same index serves both sides because elemento() adds one item per child, in order.
    return padre->child(mejor);
}

} // namespace

TformPlan::TformPlan(QWidget *parent) : QWidget(parent, Qt::Window), ui(new Ui::TformPlan)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formPlan"));
    const QFont fija = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui->txtSentencia->setFont(fija);
    ui->txtTexto->setFont(fija);
    connect(ui->btnCancelar, &QPushButton::clicked, this, [this] {
        if (m_explicacion)
            m_explicacion->cancelar();
    });
}

TformPlan::~TformPlan()
{
    delete ui;
}

void TformPlan::seguir(Explicacion *explicacion)
{
    // Following the same object again would connect its signals twice.
    if (explicacion == m_explicacion)
        return;
    // Drops the links to the previous object, so a plan still being read there cannot write into
    // this window.
    for (const QMetaObject::Connection &enlace : std::exchange(m_enlaces, {}))
        disconnect(enlace);
    m_explicacion = explicacion;
    m_enlaces << connect(explicacion, &Explicacion::empezado, this, [this](const QString &sentencia, bool ejecutando) {
        ui->txtSentencia->setPlainText(sentencia);
        ui->arbol->clear();
        ui->txtTexto->clear();
        ponerEstado(ejecutando ? QStringLiteral("Ejecutando la sentencia para medir su plan… (Esc cancela)")
                               : QStringLiteral("Leyendo el plan…"));
        ui->btnCancelar->setEnabled(true);
        show();
        raise();
        activateWindow();
    });
    m_enlaces << connect(explicacion, &Explicacion::listo, this, [this](const Plan &plan) {
        ui->btnCancelar->setEnabled(false);
        mostrar(plan);
    });
    m_enlaces << connect(explicacion, &Explicacion::fallido, this, [this](const QString &mensaje) {
        ui->btnCancelar->setEnabled(false);
        ponerEstado(mensaje);
    });
}

// Builds the item for a node and, by recursion, its whole subtree. The item has no parent yet: the
// caller must hand it to a tree or to another item, which then owns it.
QTreeWidgetItem *TformPlan::elemento(const NodoPlan &nodo) const
{
    auto *e = new QTreeWidgetItem;
    e->setText(Operacion, nodo.operacion);
    e->setText(Objeto, nodo.objeto);
    e->setText(Acceso, nodo.acceso);
    e->setText(Clave, nodo.clave);
    e->setText(Filas, cifra(nodo.filas));
    e->setText(Coste, cifra(nodo.coste));
    e->setText(FilasReales, cifra(nodo.filasReales));
    e->setText(Bucles, cifra(nodo.bucles));
    e->setText(Tiempo, cifra(nodo.tiempoMs));
    for (int c : {Filas, Coste, FilasReales, Bucles, Tiempo})
        e->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    if (!nodo.otros.isEmpty())
        e->setToolTip(Operacion, nodo.otros.join(u'\n'));
    const NodoPlan::Peso peso = nodo.peso();
    // Only the costlier weights are coloured, across the whole row; the tooltip on the access
    // column says why.
    if (peso != NodoPlan::Peso::Barato) {
        const QColor fondo = peso == NodoPlan::Peso::Caro ? QColor(255, 199, 199) : QColor(255, 236, 189);
        for (int c = 0; c <= Tiempo; ++c)
            e->setBackground(c, fondo);
        e->setToolTip(Acceso, peso == NodoPlan::Peso::Caro ? QStringLiteral("Recorre entera una tabla grande")
                                                           : QStringLiteral("Recorre una tabla o un índice enteros"));
    }
    QList<QTreeWidgetItem *> hijos;
    hijos.reserve(qsizetype(nodo.hijos.size()));
    for (const NodoPlan &h : nodo.hijos)
        hijos << elemento(h);
    e->addChildren(hijos);
    return e;
}

void TformPlan::mostrar(const Plan &plan)
{
    // Painting is held back until the tree is filled and opened, and must be switched on again
    // below.
    ui->arbol->setUpdatesEnabled(false);
    ui->arbol->clear();
    QList<QTreeWidgetItem *> raices;
    int total = 0;
    for (const NodoPlan &r : plan.raices) {
        raices << elemento(r);
        total += r.cuenta();
    }
    // Items go into the tree before they are expanded: setExpanded() does nothing on an item
    // without a view.
    ui->arbol->addTopLevelItems(raices);
    // The count covers the nodes of every root: 300 operations still open in full, 301 open just
    // the path.
    if (total <= kAbrirTodoHasta) {
        ui->arbol->expandAll();
        for (int c = 0; c < ui->arbol->columnCount(); ++c)
            ui->arbol->resizeColumnToContents(c);
    } else {
        // The costliest path open, the rest closed: a large plan reads from where it hurts.
        for (int i = 0; i < int(plan.raices.size()); ++i) {
            const NodoPlan *nodo = &plan.raices[i];
            QTreeWidgetItem *e = raices[i];
            // Item and node step down together, one level per turn, until masCaro() finds no
            // children.
            while (e) {
                e->setExpanded(true);
                e = masCaro(e, *nodo, &nodo);
            }
        }
        ui->arbol->setColumnWidth(Operacion, 360);
    }
    ui->arbol->setUpdatesEnabled(true);
    ui->txtTexto->setPlainText(plan.texto);
    ponerEstado(total == 1 ? QStringLiteral("1 operación") : QStringLiteral("%1 operaciones").arg(Ejecucion::numero(total)));
}

void TformPlan::ponerEstado(const QString &texto)
{
    ui->lblEstado->setText(texto);
}

void TformPlan::keyPressEvent(QKeyEvent *event)
{
    // Esc is consumed only while a plan is being read; otherwise it follows the usual handling of
    // the widget.
    if (event->key() == Qt::Key_Escape && m_explicacion && m_explicacion->explicando()) {
        m_explicacion->cancelar();
        return;
    }
    QWidget::keyPressEvent(event);
}
