/*
 * A dialog about the program with a link to its web page; it owns ui, made in the constructor and
 * deleted in the destructor.
 */
#pragma once

#include <QDialog>

namespace Ui {
class TformAcercaDe;
}

class TformAcercaDe : public QDialog
{
    Q_OBJECT
public:
    explicit TformAcercaDe(QWidget *parent = nullptr);
    ~TformAcercaDe() override;

    // Where the maker publishes news and new versions.
    static QString direccionWeb();

    void LWEBClick();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TformAcercaDe *ui;
};
