#pragma once

#include <QDialog>

namespace Ui {
class TformScript;
}

// Runs a MySQL script file, or the text shown in the window, over the native
// MySQL connection. Its choices live in the section "Script" of the settings file.
class TformScript : public QDialog
{
    Q_OBJECT
public:
    explicit TformScript(QWidget *parent = nullptr);
    ~TformScript() override;

    Ui::TformScript *ui;

    void FormCreate();
    void FormClose();
    void bSeleccionarClick();
    void opVisualizarClick();
    void bEjecutarClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    bool m_guardado = false;
};
