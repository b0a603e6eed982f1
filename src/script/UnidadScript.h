#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

class TextLoader;

namespace Ui {
class TformScript;
}

// Runs a MySQL script file, or the text shown in the window, over the native
// MySQL connection. Its choices live in the section "Script" of the settings file.
// A run goes on in the background: the window shows its progress and can stop it.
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
    void bCancelarClick();

    bool ejecutando() const { return m_ejecutando; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void enMarcha(bool ejecutando);
    void alProgresar(qint64 leidos, qint64 total, qint64 hechas, qint64 sentencias);
    void alTerminar(const std::function<void()> &aviso);
    // The preview shows the file that "Fichero" names, whatever named it last.
    void cargarVista();

    bool m_guardado = false;
    bool m_ejecutando = false;
    bool m_cerrarAlTerminar = false;
    QPointer<TextLoader> m_carga;
};
