#include "CopiaRejilla.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <map>
#include <set>

namespace {

QString celda(const QString &valor)
{
    if (!valor.contains(u'\t') && !valor.contains(u'\n') && !valor.contains(u'\r') && !valor.contains(u'"'))
        return valor;
    QString doblado = valor;
    doblado.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doblado + u'"';
}

} // namespace

QString textoParaCopiar(const QAbstractItemModel *modelo, QModelIndexList seleccion, bool cabeceras)
{
    if (!modelo || seleccion.isEmpty())
        return {};
    // Every selected row shows the same columns, the union of those selected.
    std::set<int> columnas;
    std::map<int, std::set<int>> filas;
    for (const QModelIndex &i : seleccion) {
        columnas.insert(i.column());
        filas[i.row()].insert(i.column());
    }
    QStringList lineas;
    if (cabeceras) {
        QStringList nombres;
        for (int c : columnas)
            nombres << celda(modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        lineas << nombres.join(u'\t');
    }
    for (const auto &[fila, seleccionadas] : filas) {
        QStringList valores;
        for (int c : columnas)
            valores << (seleccionadas.count(c) ? celda(modelo->index(fila, c).data(Qt::EditRole).toString()) : QString());
        lineas << valores.join(u'\t');
    }
    return lineas.join(u'\n') + u'\n';
}
