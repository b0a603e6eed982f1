#include "SqlEditor.h"

#include <QFontDatabase>

SqlEditor::SqlEditor(QWidget *parent) : QsciScintilla(parent), m_lexer(new SqlLexer(this))
{
    setUtf8(true);
    setEolMode(EolWindows);
    setWrapMode(WrapNone);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);
    m_lexer->setDefaultFont(fixed);
    m_lexer->setFont(fixed);
    setTabWidth(4);
    connect(this, &QsciScintilla::linesChanged, this, &SqlEditor::updateMarginWidth);
    setSqlLook(true);
}

void SqlEditor::setSqlLook(bool on)
{
    m_sqlLook = on;
    setLexer(on ? m_lexer : nullptr);
    if (!on) {
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setMarginWidth(0, 0);
        setMarginLineNumbers(0, false);
    } else {
        setMarginLineNumbers(0, true);
        updateMarginWidth();
    }
    setMarginWidth(1, 0);
    setCaretLineVisible(on);
    setCaretLineBackgroundColor(QColor(0xE8, 0xF0, 0xFF));
    setBraceMatching(on ? SloppyBraceMatch : NoBraceMatch);
}

void SqlEditor::setDialect(SqlLexer::Dialect dialect)
{
    if (dialect == m_lexer->dialect())
        return;
    m_lexer->setDialect(dialect);
    // The keyword lists reach the editor when the lexer is set.
    if (m_sqlLook)
        setLexer(m_lexer);
}

SqlLexer::Dialect SqlEditor::dialect() const
{
    return m_lexer->dialect();
}

void SqlEditor::updateMarginWidth()
{
    if (m_sqlLook)
        setMarginWidth(0, QStringLiteral("0%1").arg(lines()));
}

QByteArrayView SqlEditor::bytes() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const auto *data = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(data, length);
}

int SqlEditor::lineCount() const
{
    const QByteArrayView text = bytes();
    if (text.isEmpty())
        return 0;
    const char last = text.back();
    return lines() - (last == '\n' || last == '\r' ? 1 : 0);
}

QString SqlEditor::lineText(int line) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (start < 0 || end <= start)
        return {};
    return QString::fromUtf8(bytes().sliced(start, end - start));
}

int SqlEditor::selectionStartLine() const
{
    int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom >= 0)
        return lineFrom;
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return line;
}

QString SqlEditor::plainText() const
{
    QString text = QString::fromUtf8(bytes());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void SqlEditor::setBytes(QByteArrayView utf8)
{
    beginUndoAction();
    SendScintilla(SCI_CLEARALL);
    appendBytes(utf8);
    endUndoAction();
}

void SqlEditor::appendBytes(QByteArrayView utf8)
{
    if (!utf8.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
}

void SqlEditor::beginLoading(qsizetype expectedBytes)
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(expectedBytes + 1));
}

void SqlEditor::endLoading()
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setCursorPosition(0, 0);
}
