// Typing in a long line: the editor lays out again and lexes again only what changed,
// and after any change every character stands where a fresh layout of the same text
// puts it, in the style a fresh lexing gives it.
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include "platform/editor/SqlEditor.h"

namespace {

QByteArray lineaDeVolcado(qsizetype bytes)
{
    QByteArray linea = "\tINSERT INTO pedidos (id, cliente, nota) VALUES ";
    for (int n = 0; linea.size() < bytes; ++n)
        linea += "(" + QByteArray::number(n) + ", 'cliente " + QByteArray::number(n) + "', "
                 + (n % 3 ? "NULL" : "'revisar el envío'") + "), ";
    return linea + ";\nSELECT 1;\n";
}

// Shown and painted, as the window shows it: painting is what styles the text. Without
// SQL colours the line is one style, as the memo viewer shows a value.
bool preparar(SqlEditor &editor, bool sql)
{
    editor.setSqlLook(sql);
    editor.setDialect(SqlLexer::Dialect::MySql);
    // No caret and no caret line, for the images. Set once: each of these lays every line
    // out again from nothing.
    editor.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, QsciScintillaBase::CARETSTYLE_INVISIBLE);
    editor.SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLE, 0UL);
    editor.resize(900, 400);
    editor.show();
    return QTest::qWaitForWindowExposed(&editor);
}

// Where the characters of the first line stand, from its start, every few characters.
QList<int> posiciones(SqlEditor &editor, int paso)
{
    const long fin = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL);
    const long desplazado = editor.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
    const auto x = [&](long pos) {
        return int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos) + desplazado);
    };
    QList<int> puntos;
    for (long pos = 0; pos < fin;) {
        puntos << x(pos);
        const long siguiente = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, static_cast<unsigned long>(pos), long(paso));
        pos = siguiente > pos && siguiente < fin ? siguiente : fin;
    }
    puntos << x(fin);
    return puntos;
}

// Both editors painted at the same place of the first line, around pos, with the same
// selection ending there; nothing here makes the layout start again from nothing.
bool pintaIgual(SqlEditor &uno, SqlEditor &otro, long pos)
{
    QImage imagenes[2];
    SqlEditor *editores[] = {&uno, &otro};
    for (int i = 0; i < 2; ++i) {
        SqlEditor &editor = *editores[i];
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(std::max(0L, pos - 40)), pos);
        const long x = editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)
                       + editor.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
        editor.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, static_cast<unsigned long>(std::max(0L, x - 400)));
        editor.repaint();
        imagenes[i] = editor.viewport()->grab().toImage();
    }
    return imagenes[0] == imagenes[1];
}

} // namespace

class PruebaLineasLargas : public QObject
{
    Q_OBJECT

private slots:
    // Random pieces typed and deleted anywhere in a 40 KB line that starts with a tab:
    // texts, comments, non-ASCII letters, line breaks; near the end a tab goes in after
    // the place of the changes (where a tab falls changes its width), and last a quote
    // that makes the rest of the line a text.
    void cambiosAlAzar_data()
    {
        QTest::addColumn<bool>("sql");
        QTest::newRow("colores SQL") << true;
        QTest::newRow("texto llano") << false;
    }
    void cambiosAlAzar()
    {
        QFETCH(bool, sql);
        SqlEditor editor;
        QVERIFY(preparar(editor, sql));
        editor.setBytes(lineaDeVolcado(40 * 1024));
        editor.repaint();
        // Whole texts, comments and quoted names: the rest of the line keeps its styles, so
        // its layout is the old one moved.
        const QByteArray piezas[] = {"x", "'texto'", "\"t\"", "/* nota */", "`nombre`", " ", "ñ", "€", "(", ")",
                                     "12", "SELECT", "\n"};
        const auto sinMarcas = [](const QByteArray &trozo) {
            return std::none_of(trozo.begin(), trozo.end(), [](char c) { return QByteArrayView("'\"`/*-#\\").contains(c); });
        };
        QRandomGenerator azar(20261215);
        for (int cambio = 1; cambio <= 300; ++cambio) {
            const long finLinea = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL);
            const long pos = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE,
                                                  static_cast<unsigned long>(azar.bounded(int(finLinea) + 1) + 1));
            if (cambio == 280) {
                editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(finLinea - 10), "\t");
            } else if (cambio == 299) {
                editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos), "'");
            } else if (azar.bounded(3) < 2) {
                // A line break now and then, so the line keeps its length.
                const int cuantas = cambio % 40 ? int(std::size(piezas)) - 1 : int(std::size(piezas));
                editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos),
                                     piezas[azar.bounded(cuantas)].constData());
            } else {
                long fin = pos;
                for (int n = 1 + azar.bounded(6); n > 0 && fin < finLinea; --n)
                    fin = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(fin));
                // Nothing that opens or closes a text or a comment goes.
                if (sinMarcas(editor.bytes().sliced(pos, fin - pos).toByteArray()))
                    editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(pos), fin - pos);
            }
            editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
            editor.repaint();
            if (cambio % 25 == 0) {
                QVERIFY(editor.SendScintilla(QsciScintillaBase::SCI_LINELENGTH, 0UL) > 8192);
                // A new editor lays the same text out from nothing.
                SqlEditor nuevo;
                QVERIFY(preparar(nuevo, sql));
                nuevo.setBytes(editor.bytes());
                nuevo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
                nuevo.repaint();
                const QList<int> vistas = posiciones(editor, 37);
                const QList<int> frescas = posiciones(nuevo, 37);
                QCOMPARE(vistas.size(), frescas.size());
                for (int i = 0; i < vistas.size(); ++i)
                    QVERIFY2(std::abs(vistas[i] - frescas[i]) <= 1,
                             qPrintable(QStringLiteral("cambio %1, punto %2: %3 frente a %4")
                                            .arg(cambio).arg(i).arg(vistas[i]).arg(frescas[i])));
                // And it paints the same: the same place of the line, with a selection that
                // ends inside the long run, without the caret.
                QVERIFY2(pintaIgual(editor, nuevo, pos), qPrintable(QStringLiteral("cambio %1: otra imagen").arg(cambio)));
                // The line's end too: a quote typed earlier restyles it without a character of
                // it changing.
                const long finAhora = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL);
                QVERIFY2(pintaIgual(editor, nuevo, finAhora),
                         qPrintable(QStringLiteral("cambio %1: otra imagen al final de la línea").arg(cambio)));
                // Every character styled so far has the style a lexing of the whole text gives.
                if (!sql)
                    continue;
                nuevo.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
                const long estilado = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
                QVERIFY(estilado >= editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL));
                for (long p = 0; p < estilado; ++p) {
                    const long visto = editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(p));
                    const long fresco = nuevo.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(p));
                    if (visto != fresco)
                        QFAIL(qPrintable(QStringLiteral("cambio %1, posición %2: estilo %3 frente a %4")
                                             .arg(cambio).arg(p).arg(visto).arg(fresco)));
                }
            }
        }
    }
};

QTEST_MAIN(PruebaLineasLargas)
#include "tst_lineas_largas.moc"
