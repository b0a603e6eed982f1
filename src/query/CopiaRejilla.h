#pragma once

#include <QModelIndexList>
#include <QString>

class QAbstractItemModel;

// The selected cells of a grid as tab-separated text, rows in order, each cell's
// whole value; a value holding a tab, a line break or a quote goes in quotes, as
// spreadsheets read it. With cabeceras, the columns' names come first.
QString textoParaCopiar(const QAbstractItemModel *modelo, QModelIndexList seleccion, bool cabeceras);
