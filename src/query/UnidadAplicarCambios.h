#pragma once

#include <QDialog>

namespace Ui {
class TformAplicarCambios;
}

// The statements that will carry the grid's changes, exactly as they will be sent,
// before anything is sent; "Aplicar" sends them in one transaction.
class TformAplicarCambios : public QDialog
{
    Q_OBJECT
public:
    explicit TformAplicarCambios(QWidget *parent = nullptr);
    ~TformAplicarCambios() override;

    // sentencias: how many; ligados: whether values go bound to markers.
    void mostrar(const QString &texto, int sentencias, bool ligados, int dialecto);
    QString texto() const;

    Ui::TformAplicarCambios *ui;
};
