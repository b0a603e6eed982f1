/********************************************************************************
** Form generated from reading UI file 'UnidadPeticionUsuario.ui'
**
** Created by: Qt User Interface Compiler version 6.4.2
**
** WARNING! All changes made in this file will be lost when recompiling UI file!
********************************************************************************/

#ifndef UI_UNIDADPETICIONUSUARIO_H
#define UI_UNIDADPETICIONUSUARIO_H

#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

// Builds a database login dialog on a QDialog supplied by the caller: a choice of three connection
// modes, a grid of connection fields, a remember option and the accept and cancel buttons. Some
// fields belong to different modes and share a grid cell, so the dialog class has to show and hide
// them as the mode changes; nothing here does that. setupUi creates and places the widgets, fixes
// the tab order, calls retranslateUi for the texts and then connects slots by name. Reading the
// input and connecting are left to the dialog's own code.
QT_BEGIN_NAMESPACE

class Ui_TformIncioSesion
{
public:
    QVBoxLayout *layoutDialogo;
    QGroupBox *GroupBox1;
    QVBoxLayout *layoutTipo;
    QRadioButton *opNativoOracle;
    QRadioButton *opNativoMySQL;
    QRadioButton *opODBC;
    QGridLayout *layoutDatos;
    QLabel *Label1;
    QLineEdit *txtUsuario;
    QLabel *Label2;
    QLineEdit *txtContrasena;
    // lServidor with txtServidor and lServicio with txtServicio are alternatives for the same grid
    // row. lODBC and lVersion likewise share one label cell further down.
    QLabel *lServidor;
    QLineEdit *txtServidor;
    QLabel *lServicio;
    QComboBox *txtServicio;
    QLabel *lbd;
    QLineEdit *txtBD;
    QLabel *lODBC;
    QLabel *lVersion;
    QHBoxLayout *filaODBC;
    QComboBox *txtODBC;
    QComboBox *txtProtocolo;
    QLabel *lPuerto;
    QLineEdit *txtPuerto;
    QLabel *Label5;
    QLineEdit *txtTipoBD;
    QCheckBox *opRecordar;
    QLabel *Label4;
    QFrame *Panel1;
    QHBoxLayout *filaBotones;
    QSpacerItem *espacio;
    QPushButton *bAceptar;
    QPushButton *bCancelar;

    // Needs a dialog without a layout: a QWidget accepts one top-level layout, so a second call on
    // the same dialog would fail to install the new one.
    void setupUi(QDialog *TformIncioSesion)
    {
        if (TformIncioSesion->objectName().isEmpty())
            TformIncioSesion->setObjectName("TformIncioSesion");
        TformIncioSesion->resize(320, 319);
        layoutDialogo = new QVBoxLayout(TformIncioSesion);
        layoutDialogo->setObjectName("layoutDialogo");
        GroupBox1 = new QGroupBox(TformIncioSesion);
        GroupBox1->setObjectName("GroupBox1");
        layoutTipo = new QVBoxLayout(GroupBox1);
        layoutTipo->setSpacing(2);
        layoutTipo->setObjectName("layoutTipo");
        // The three radio buttons exclude one another because they have the same parent,
        // GroupBox1. Giving one a different parent would let two be checked together. None is
        // checked here, so the dialog code must choose the initial mode.
        opNativoOracle = new QRadioButton(GroupBox1);
        opNativoOracle->setObjectName("opNativoOracle");

        layoutTipo->addWidget(opNativoOracle);

        opNativoMySQL = new QRadioButton(GroupBox1);
        opNativoMySQL->setObjectName("opNativoMySQL");

        layoutTipo->addWidget(opNativoMySQL);

        opODBC = new QRadioButton(GroupBox1);
        opODBC->setObjectName("opODBC");

        layoutTipo->addWidget(opODBC);


        layoutDialogo->addWidget(GroupBox1);

        layoutDatos = new QGridLayout();
        layoutDatos->setObjectName("layoutDatos");
        layoutDatos->setVerticalSpacing(3);
        Label1 = new QLabel(TformIncioSesion);
        Label1->setObjectName("Label1");
        Label1->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        // The numbers are row, column, row span and column span. Labels go in column 0 and their
        // inputs in column 1, so this label is in row 0 beside txtUsuario.
        layoutDatos->addWidget(Label1, 0, 0, 1, 1);

        txtUsuario = new QLineEdit(TformIncioSesion);
        txtUsuario->setObjectName("txtUsuario");

        layoutDatos->addWidget(txtUsuario, 0, 1, 1, 1);

        Label2 = new QLabel(TformIncioSesion);
        Label2->setObjectName("Label2");
        Label2->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        layoutDatos->addWidget(Label2, 1, 0, 1, 1);

        txtContrasena = new QLineEdit(TformIncioSesion);
        txtContrasena->setObjectName("txtContrasena");
        // Masks the characters on screen only; text() still returns what was typed.
        txtContrasena->setEchoMode(QLineEdit::Password);

        layoutDatos->addWidget(txtContrasena, 1, 1, 1, 1);

        lServidor = new QLabel(TformIncioSesion);
        lServidor->setObjectName("lServidor");
        lServidor->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        layoutDatos->addWidget(lServidor, 2, 0, 1, 1);

        txtServidor = new QLineEdit(TformIncioSesion);
        txtServidor->setObjectName("txtServidor");

        layoutDatos->addWidget(txtServidor, 2, 1, 1, 1);

        lServicio = new QLabel(TformIncioSesion);
        lServicio->setObjectName("lServicio");
        lServicio->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        // Row 2, column 0 already holds lServidor, and the next input goes on top of txtServidor
        // in column 1. QGridLayout allows this and draws both, so one pair has to be hidden for
        // the row to be readable. A hidden widget takes no room, so the row does not jump when
        // they are swapped.
        layoutDatos->addWidget(lServicio, 2, 0, 1, 1);

        txtServicio = new QComboBox(TformIncioSesion);
        txtServicio->setObjectName("txtServicio");
        // The user may type a value that is not in the list, so code should read currentText and
        // not rely on currentIndex. The list starts empty here.
        txtServicio->setEditable(true);

        layoutDatos->addWidget(txtServicio, 2, 1, 1, 1);

        lbd = new QLabel(TformIncioSesion);
        lbd->setObjectName("lbd");
        lbd->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        layoutDatos->addWidget(lbd, 3, 0, 1, 1);

        txtBD = new QLineEdit(TformIncioSesion);
        txtBD->setObjectName("txtBD");
        // Starts disabled and is skipped by the Tab key until code enables it. txtTipoBD, below,
        // starts the same way.
        txtBD->setEnabled(false);

        layoutDatos->addWidget(txtBD, 3, 1, 1, 1);

        lODBC = new QLabel(TformIncioSesion);
        lODBC->setObjectName("lODBC");
        lODBC->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        layoutDatos->addWidget(lODBC, 4, 0, 1, 1);

        lVersion = new QLabel(TformIncioSesion);
        lVersion->setObjectName("lVersion");
        lVersion->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        // Shares row 4, column 0 with lODBC, and matches the inputs of the row: lODBC names
        // txtODBC and lVersion names txtProtocolo.
        layoutDatos->addWidget(lVersion, 4, 0, 1, 1);

        // One grid cell has to hold four widgets, so they are put in a nested row layout. It has
        // no parent yet; addLayout further down hands it to the grid, which then owns it.
        filaODBC = new QHBoxLayout();
        filaODBC->setObjectName("filaODBC");
        txtODBC = new QComboBox(TformIncioSesion);
        // Five empty entries reserve indexes 0 to 4, and retranslateUi writes their texts by
        // index. Adding an entry takes a line here and a matching setItemText there, since setting
        // the text of a missing index has no effect.
        txtODBC->addItem(QString());
        txtODBC->addItem(QString());
        txtODBC->addItem(QString());
        txtODBC->addItem(QString());
        txtODBC->addItem(QString());
        txtODBC->setObjectName("txtODBC");
        txtODBC->setEditable(true);
        QSizePolicy sizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Stretch 1 gives the spare width of the row to txtODBC, because its neighbours have
        // stretch 0. When txtODBC is hidden, its stretch no longer counts and the visible widgets
        // share the width.
        sizePolicy.setHorizontalStretch(1);
        sizePolicy.setVerticalStretch(0);
        sizePolicy.setHeightForWidth(txtODBC->sizePolicy().hasHeightForWidth());
        txtODBC->setSizePolicy(sizePolicy);

        filaODBC->addWidget(txtODBC);

        txtProtocolo = new QComboBox(TformIncioSesion);
        txtProtocolo->addItem(QString());
        txtProtocolo->addItem(QString());
        txtProtocolo->addItem(QString());
        txtProtocolo->addItem(QString());
        txtProtocolo->setObjectName("txtProtocolo");
        txtProtocolo->setEditable(true);

        filaODBC->addWidget(txtProtocolo);

        lPuerto = new QLabel(TformIncioSesion);
        lPuerto->setObjectName("lPuerto");

        filaODBC->addWidget(lPuerto);

        txtPuerto = new QLineEdit(TformIncioSesion);
        txtPuerto->setObjectName("txtPuerto");
        // Limits the width to 60 pixels. 16777215 is Qt's QWIDGETSIZE_MAX, which leaves the height
        // unrestricted.
        txtPuerto->setMaximumSize(QSize(60, 16777215));

        filaODBC->addWidget(txtPuerto);


        layoutDatos->addLayout(filaODBC, 4, 1, 1, 1);

        Label5 = new QLabel(TformIncioSesion);
        Label5->setObjectName("Label5");
        Label5->setAlignment(Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter);

        layoutDatos->addWidget(Label5, 5, 0, 1, 1);

        txtTipoBD = new QLineEdit(TformIncioSesion);
        txtTipoBD->setObjectName("txtTipoBD");
        txtTipoBD->setEnabled(false);

        layoutDatos->addWidget(txtTipoBD, 5, 1, 1, 1);


        layoutDialogo->addLayout(layoutDatos);

        opRecordar = new QCheckBox(TformIncioSesion);
        opRecordar->setObjectName("opRecordar");

        layoutDialogo->addWidget(opRecordar);

        Label4 = new QLabel(TformIncioSesion);
        Label4->setObjectName("Label4");

        layoutDialogo->addWidget(Label4);

        Panel1 = new QFrame(TformIncioSesion);
        Panel1->setObjectName("Panel1");
        Panel1->setFrameShape(QFrame::HLine);
        Panel1->setFrameShadow(QFrame::Sunken);

        layoutDialogo->addWidget(Panel1);

        filaBotones = new QHBoxLayout();
        filaBotones->setObjectName("filaBotones");
        espacio = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);

        filaBotones->addItem(espacio);

        bAceptar = new QPushButton(TformIncioSesion);
        bAceptar->setObjectName("bAceptar");
        bAceptar->setAutoDefault(true);

        filaBotones->addWidget(bAceptar);

        bCancelar = new QPushButton(TformIncioSesion);
        bCancelar->setObjectName("bCancelar");
        // Auto-default buttons in a dialog become the default when they get the focus. Turning it
        // off here keeps bCancelar from taking that role from bAceptar.
        bCancelar->setAutoDefault(false);

        filaBotones->addWidget(bCancelar);


        layoutDialogo->addLayout(filaBotones);

        // Each call places its second widget directly after the first, so the pairs form a chain
        // and have to stay in this order. Tab goes from the user name through the fields to the
        // buttons and reaches the connection modes last. Disabled and hidden widgets are skipped,
        // so one chain serves every mode.
        QWidget::setTabOrder(txtUsuario, txtContrasena);
        QWidget::setTabOrder(txtContrasena, txtServidor);
        QWidget::setTabOrder(txtServidor, txtServicio);
        QWidget::setTabOrder(txtServicio, txtBD);
        QWidget::setTabOrder(txtBD, txtODBC);
        QWidget::setTabOrder(txtODBC, txtProtocolo);
        QWidget::setTabOrder(txtProtocolo, txtPuerto);
        QWidget::setTabOrder(txtPuerto, txtTipoBD);
        QWidget::setTabOrder(txtTipoBD, opRecordar);
        QWidget::setTabOrder(opRecordar, bAceptar);
        QWidget::setTabOrder(bAceptar, bCancelar);
        QWidget::setTabOrder(bCancelar, opNativoOracle);
        QWidget::setTabOrder(opNativoOracle, opNativoMySQL);
        QWidget::setTabOrder(opNativoMySQL, opODBC);

        retranslateUi(TformIncioSesion);

        // Makes Enter in a line edit press bAceptar. It relies on the button already being inside
        // the dialog, which keeps track of a single default button.
        bAceptar->setDefault(true);


        // Looks for dialog slots such as on_opODBC_clicked or on_bAceptar_clicked and connects
        // them to the widgets of that name, which is one way to hook up the mode switching.
        QMetaObject::connectSlotsByName(TformIncioSesion);
    } // setupUi

    // The context string in these calls repeats the class name with its exact spelling,
    // TformIncioSesion. Changing one without the other separates the form from its translations.
    void retranslateUi(QDialog *TformIncioSesion)
    {
        TformIncioSesion->setWindowTitle(QCoreApplication::translate("TformIncioSesion", "Inicio de sesi\303\263n", nullptr));
        GroupBox1->setTitle(QCoreApplication::translate("TformIncioSesion", "Tipo de conexi\303\263n ", nullptr));
        opNativoOracle->setText(QCoreApplication::translate("TformIncioSesion", "Conectar en modo nativo - ORACLE", nullptr));
        opNativoMySQL->setText(QCoreApplication::translate("TformIncioSesion", "Conectar en modo nativo - MySQL", nullptr));
        opODBC->setText(QCoreApplication::translate("TformIncioSesion", "Conectar mediante ODBC (requiere BDE y Driver ODBC)", nullptr));
        Label1->setText(QCoreApplication::translate("TformIncioSesion", "Usuario", nullptr));
        Label2->setText(QCoreApplication::translate("TformIncioSesion", "Contrase\303\261a", nullptr));
        lServidor->setText(QCoreApplication::translate("TformIncioSesion", "Servidor", nullptr));
#if QT_CONFIG(statustip)
        txtServidor->setStatusTip(QCoreApplication::translate("TformIncioSesion", "Nombre/IP del servidor de base de datos", nullptr));
#endif // QT_CONFIG(statustip)
        lServicio->setText(QCoreApplication::translate("TformIncioSesion", "Servicio", nullptr));
#if QT_CONFIG(statustip)
        txtServicio->setStatusTip(QCoreApplication::translate("TformIncioSesion", "Driver ODBC (ha de estar instalado previamenete)", nullptr));
#endif // QT_CONFIG(statustip)
        lbd->setText(QCoreApplication::translate("TformIncioSesion", "Base de datos", nullptr));
        lODBC->setText(QCoreApplication::translate("TformIncioSesion", "ODBC", nullptr));
        lVersion->setText(QCoreApplication::translate("TformIncioSesion", "Versi\303\263n", nullptr));
        // Overwrites entries 0 to 4 by position. If code has reordered or replaced the list, a
        // later language change writes these captions over whatever is at those indexes. The four
        // entries of txtProtocolo are handled the same way.
        txtODBC->setItemText(0, QCoreApplication::translate("TformIncioSesion", "MS Access", nullptr));
        txtODBC->setItemText(1, QCoreApplication::translate("TformIncioSesion", "MS SQL Server", nullptr));
        txtODBC->setItemText(2, QCoreApplication::translate("TformIncioSesion", "MySQL", nullptr));
        txtODBC->setItemText(3, QCoreApplication::translate("TformIncioSesion", "Oracle", nullptr));
        txtODBC->setItemText(4, QCoreApplication::translate("TformIncioSesion", "Paradox", nullptr));

#if QT_CONFIG(statustip)
        txtODBC->setStatusTip(QCoreApplication::translate("TformIncioSesion", "Driver ODBC (ha de estar instalado previamenete)", nullptr));
#endif // QT_CONFIG(statustip)
        txtProtocolo->setItemText(0, QCoreApplication::translate("TformIncioSesion", "mysql-4.1", nullptr));
        txtProtocolo->setItemText(1, QCoreApplication::translate("TformIncioSesion", "mysql-4.0", nullptr));
        txtProtocolo->setItemText(2, QCoreApplication::translate("TformIncioSesion", "mysql-3.23", nullptr));
        txtProtocolo->setItemText(3, QCoreApplication::translate("TformIncioSesion", "mysql-3.20", nullptr));

        lPuerto->setText(QCoreApplication::translate("TformIncioSesion", "Puerto", nullptr));
        Label5->setText(QCoreApplication::translate("TformIncioSesion", "Tipo", nullptr));
        opRecordar->setText(QCoreApplication::translate("TformIncioSesion", "Recordar esta configuraci\303\263n", nullptr));
        // Display text only: it tells the user that changes are committed at once, but nothing in
        // this class sets a commit mode. If the connection code changes that behaviour, this label
        // has to change too.
        Label4->setText(QCoreApplication::translate("TformIncioSesion", "Los cambios se guardar\303\241n directamente (autocommit)", nullptr));
        Label4->setStyleSheet(QCoreApplication::translate("TformIncioSesion", "color: #800000; font-weight: bold;", nullptr));
        bAceptar->setText(QCoreApplication::translate("TformIncioSesion", "&Aceptar", nullptr));
        bCancelar->setText(QCoreApplication::translate("TformIncioSesion", "&Cancelar", nullptr));
    } // retranslateUi

};

namespace Ui {
    // Empty wrapper that lets the dialog class use the name TformIncioSesion outside the Ui
    // namespace.
    class TformIncioSesion: public Ui_TformIncioSesion {};
} // namespace Ui

QT_END_NAMESPACE

#endif // UI_UNIDADPETICIONUSUARIO_H
