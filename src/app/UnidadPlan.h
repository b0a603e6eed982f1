#pragma once

#include "query/Plan.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace Ui {
class TformPlan;
}
class Explicacion;
class QTreeWidgetItem;

// The plan of a statement as a tree a DBA reads at a glance: one row per operation with
// its object, access, key, rows and cost (and, measured, its real rows, loops and time),
// the costly accesses coloured and the costliest path open; the server's own text in a
// second tab.
class TformPlan : public QWidget
{
    Q_OBJECT
public:
    explicit TformPlan(QWidget *parent = nullptr);
    ~TformPlan() override;

    // Shows what this sheet's plans do from now on; Cancelar and Esc stop the one read.
    void seguir(Explicacion *explicacion);
    void mostrar(const Plan &plan);

    // A plan larger than this opens only its costliest path.
    static constexpr int kAbrirTodoHasta = 300;

    Ui::TformPlan *ui;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *elemento(const NodoPlan &nodo) const;
    void ponerEstado(const QString &texto);

    QPointer<Explicacion> m_explicacion;
    QList<QMetaObject::Connection> m_enlaces;
};
