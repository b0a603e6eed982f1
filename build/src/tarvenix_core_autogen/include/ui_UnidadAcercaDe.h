/********************************************************************************
** Form generated from reading UI file 'UnidadAcercaDe.ui'
**
** Created by: Qt User Interface Compiler version 6.4.2
**
** WARNING! All changes made in this file will be lost when recompiling UI file!
********************************************************************************/

#ifndef UI_UNIDADACERCADE_H
#define UI_UNIDADACERCADE_H

#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

// Lays out an about box on a QDialog supplied by the caller: heading, version line, text area, web
// row and a centred button, stacked in one vertical layout. setupUi creates the widgets, stores
// them in the public pointers and calls retranslateUi, which fills in the texts and can be run
// again after a language change. The pointers are unset until setupUi has run. Qt's parent
// ownership deletes the widgets with the dialog, so nothing here frees them.
QT_BEGIN_NAMESPACE

class Ui_TformAcercaDe
{
public:
    QVBoxLayout *layout;
    QLabel *Label1;
    QLabel *Label3;
    QPlainTextEdit *mm;
    QHBoxLayout *filaWeb;
    QLabel *Label2;
    QLabel *LWEB;
    QFrame *Bevel1;
    QHBoxLayout *filaBoton;
    QSpacerItem *espacio;
    QPushButton *Button1;
    QSpacerItem *espacio2;

    void setupUi(QDialog *TformAcercaDe)
    {
        if (TformAcercaDe->objectName().isEmpty())
            TformAcercaDe->setObjectName("TformAcercaDe");
        TformAcercaDe->resize(347, 211);
        layout = new QVBoxLayout(TformAcercaDe);
        layout->setObjectName("layout");
        Label1 = new QLabel(TformAcercaDe);
        Label1->setObjectName("Label1");
        QFont font;
        font.setFamilies({QString::fromUtf8("Arial")});
        font.setPointSize(12);
        font.setBold(true);
        Label1->setFont(font);

        layout->addWidget(Label1);

        Label3 = new QLabel(TformAcercaDe);
        Label3->setObjectName("Label3");

        layout->addWidget(Label3);

        mm = new QPlainTextEdit(TformAcercaDe);
        mm->setObjectName("mm");
        // Read-only alone would still let the user focus the box and select text; disabling it
        // blocks that too. Code can still fill it with setPlainText, and this class leaves it
        // empty.
        mm->setEnabled(false);
        mm->setReadOnly(true);

        layout->addWidget(mm);

        filaWeb = new QHBoxLayout();
        filaWeb->setObjectName("filaWeb");
        Label2 = new QLabel(TformAcercaDe);
        Label2->setObjectName("Label2");

        filaWeb->addWidget(Label2);

        LWEB = new QLabel(TformAcercaDe);
        LWEB->setObjectName("LWEB");
        // The hand cursor changes only the look. A QLabel has no clicked signal, so reacting to a
        // click takes an event handler or link text, and this class sets no text on the label.
        LWEB->setCursor(QCursor(Qt::PointingHandCursor));
        LWEB->setAlignment(Qt::AlignRight|Qt::AlignVCenter);

        filaWeb->addWidget(LWEB);


        layout->addLayout(filaWeb);

        Bevel1 = new QFrame(TformAcercaDe);
        Bevel1->setObjectName("Bevel1");
        Bevel1->setFrameShape(QFrame::HLine);
        Bevel1->setFrameShadow(QFrame::Sunken);

        layout->addWidget(Bevel1);

        filaBoton = new QHBoxLayout();
        filaBoton->setObjectName("filaBoton");
        // Expanding spacers on both sides of the button share the spare width equally, which keeps
        // it centred as the dialog grows.
        espacio = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);

        filaBoton->addItem(espacio);

        Button1 = new QPushButton(TformAcercaDe);
        Button1->setObjectName("Button1");
        Button1->setCursor(QCursor(Qt::PointingHandCursor));

        filaBoton->addWidget(Button1);

        espacio2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);

        filaBoton->addItem(espacio2);


        layout->addLayout(filaBoton);


        retranslateUi(TformAcercaDe);

        Button1->setDefault(true);


        // Connects slots of the dialog named like on_Button1_clicked by object name, so it has to
        // follow the setObjectName calls. Renaming a widget breaks such a link without a compile
        // error.
        QMetaObject::connectSlotsByName(TformAcercaDe);
    } // setupUi

    void retranslateUi(QDialog *TformAcercaDe)
    {
        TformAcercaDe->setWindowTitle(QCoreApplication::translate("TformAcercaDe", "Acerca de...", nullptr));
        Label1->setStyleSheet(QCoreApplication::translate("TformAcercaDe", "color: blue;", nullptr));
        Label1->setText(QCoreApplication::translate("TformAcercaDe", "Tarvenix Administraci\303\263n Bases de Datos", nullptr));
        Label3->setText(QCoreApplication::translate("TformAcercaDe", "Versi\303\263n 1.0 (14/12/2026)", nullptr));
        Label2->setText(QCoreApplication::translate("TformAcercaDe", "M\303\241s informaci\303\263n y nuevas versiones en:", nullptr));
        LWEB->setStyleSheet(QCoreApplication::translate("TformAcercaDe", "color: blue;", nullptr));
        Button1->setText(QCoreApplication::translate("TformAcercaDe", "&Aceptar", nullptr));
    } // retranslateUi

};

namespace Ui {
    // The empty subclass lets a dialog class outside Ui carry the same name.
    class TformAcercaDe: public Ui_TformAcercaDe {};
} // namespace Ui

QT_END_NAMESPACE

#endif // UI_UNIDADACERCADE_H
