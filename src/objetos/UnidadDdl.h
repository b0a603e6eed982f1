#pragma once

#include <QWidget>

namespace Ui {
class TformDdl;
}

// An object's DDL, read-only and highlighted; it can be copied or opened in a new SQL sheet.
class TformDdl : public QWidget
{
    Q_OBJECT
public:
    explicit TformDdl(QWidget *parent = nullptr);
    ~TformDdl() override;

    void mostrar(const QString &objeto, const QString &texto, bool reconstruido, int dialecto);
    QString texto() const;

signals:
    void abrirEnPestana(const QString &texto);

private:
    Ui::TformDdl *ui;
};
