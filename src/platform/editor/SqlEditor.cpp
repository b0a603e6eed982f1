#include "SqlEditor.h"

#include <bit>
#include <cstring>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>

namespace {

// QScintilla's accessibility interface counts the characters from the start of the
// text on every caret move, which takes a second deep into a large file. Without an
// assistive tool listening, the editor gets a plain editable-text interface.
QAccessibleInterface *plainAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("SqlEditor") || !object->isWidgetType() || QAccessible::isActive())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
}

} // namespace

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
    static const bool factoryInstalled = (QAccessible::installFactory(plainAccessible), true);
    Q_UNUSED(factoryInstalled);
    // Modification notifications go unsent: QScintilla answers each insert or delete by
    // counting the characters before it, so typing deep into a large file would crawl.
    // The line-number margin follows the text when the view updates instead.
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    // The caret line's layout is kept while the other lines on screen are painted, so a
    // key typed in a long line lays out again only what changed (by default one slot
    // serves every line, and painting the next line throws the caret line's away).
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &SqlEditor::updateMarginWidth);
    // A line that grows long under the caret (typed, pasted) is met here.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this] {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        fitPositionCache(SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)))));
    });
    setSqlLook(true);
}

void SqlEditor::setSqlLook(bool on)
{
    m_sqlLook = on;
    setLexer(on ? m_lexer : nullptr);
    // setLexer() turns folding on, and the editor shows no fold margin: the SQL lexer's
    // folding would walk back and forth to the nearest ';' on every key, the whole of a
    // long line. The property stays with the document's lexer state.
    SendScintilla(SCI_SETPROPERTY, "fold", "0");
    if (!on) {
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setMarginWidth(0, 0);
        setMarginLineNumbers(0, false);
    } else {
        setMarginLineNumbers(0, true);
        m_marginDigits = 0;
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
    // The new keywords restyle only what is shown, however long the text.
    if (m_sqlLook)
        applyLexerToDocument();
}

SqlLexer::Dialect SqlEditor::dialect() const
{
    return m_lexer->dialect();
}

void SqlEditor::updateMarginWidth()
{
    if (!m_sqlLook)
        return;
    // Room for the last line's number, at least three digits, and a digit's space
    // between the numbers and the text.
    const int digits = std::max(3, int(QString::number(lines()).size()));
    if (digits != m_marginDigits) {
        m_marginDigits = digits;
        setMarginWidth(0, QString(digits + 1, u'0'));
    }
}

QByteArrayView SqlEditor::bytes() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const auto *data = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(data, length);
}

QByteArrayView SqlEditor::bytesAt(qsizetype from, qsizetype length) const
{
    const auto *data = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(length)));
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

QString SqlEditor::lineWithBreak(int line) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long length = SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line));
    if (start < 0 || length <= 0)
        return {};
    return QString::fromUtf8(bytesAt(start, length));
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

void LineLengths::add(QByteArrayView piece)
{
    const char *p = piece.data();
    const char *end = p + piece.size();
    while (p < end) {
        const auto *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) {
            m_current += end - p;
            return;
        }
        m_longest = std::max(m_longest, m_current + (eol - p));
        m_current = 0;
        p = eol + 1;
    }
}

void SqlEditor::fitPositionCache(qint64 lineBytes)
{
    // About one piece for every four bytes, in powers of two: each change empties the cache.
    constexpr qint64 kDefault = 1024;
    constexpr qint64 kMost = 1 << 20;
    const qint64 wanted = std::clamp<qint64>(std::bit_ceil(quint64(std::max<qint64>(lineBytes / 4, 1))), kDefault, kMost);
    if (wanted <= m_positionCache)
        return;
    m_positionCache = int(wanted);
    SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(wanted));
}

void SqlEditor::leaveRoomToType(qint64 bytes)
{
    // A text put in whole leaves the document no room after it: the first keys would
    // copy all of it into a larger buffer. A sixteenth more is reserved now, while the
    // buffer is empty.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(bytes + bytes / 16));
}

void SqlEditor::setBytes(QByteArrayView utf8)
{
    LineLengths lines;
    lines.add(utf8);
    fitPositionCache(lines.longest());
    beginUndoAction();
    SendScintilla(SCI_CLEARALL);
    leaveRoomToType(utf8.size());
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
    endUndoAction();
}

void SqlEditor::readView(int *line, int *index, int *firstLine, int *xOffset) const
{
    getCursorPosition(line, index);
    *firstLine = static_cast<int>(const_cast<SqlEditor *>(this)->SendScintilla(SCI_GETFIRSTVISIBLELINE));
    *xOffset = static_cast<int>(const_cast<SqlEditor *>(this)->SendScintilla(SCI_GETXOFFSET));
}

void SqlEditor::placeView(int line, int index, int firstLine, int xOffset)
{
    setCursorPosition(line, index);
    // Placing the caret scrolls to it as the view stands now, which before the window is
    // laid out is a sliver: the scroll goes back to what was left.
    if (firstLine >= 0)
        SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine));
    SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(std::max(0, xOffset)));
}

void SqlEditor::loadBytes(QByteArrayView utf8)
{
    LineLengths lines;
    lines.add(utf8);
    fitPositionCache(lines.longest());
    // Scintilla takes no text while read-only; a viewer is loaded all the same.
    const bool soloLectura = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    leaveRoomToType(utf8.size());
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setReadOnly(soloLectura);
    setModified(false);
    setCursorPosition(0, 0);
}

void *SqlEditor::createLoader(qint64 expectedBytes)
{
    const bool styled = m_sqlLook && expectedBytes <= kHighlightBytes;
    // The document grows as it fills: allocating it whole here would stall the window.
    return reinterpret_cast<void *>(
        SendScintilla(SCI_CREATELOADER, 0UL, static_cast<long>(styled ? SC_DOCUMENTOPTION_DEFAULT
                                                                          : SC_DOCUMENTOPTION_STYLES_NONE)));
}

void SqlEditor::adoptDocument(void *document, qint64 longestLine)
{
    fitPositionCache(longestLine);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    // The view holds its own reference now.
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    // What a document carries itself starts at Scintilla's defaults.
    setUtf8(true);
    setEolMode(EolWindows);
    setTabWidth(4);
    applyLexerToDocument();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setCursorPosition(0, 0);
    updateMarginWidth();
}

// The lexer's language, keywords and properties for the current document, without
// restyling it whole as QsciScintilla::setLexer() does: Scintilla styles what is
// shown when it is shown.
void SqlEditor::applyLexerToDocument()
{
    // A text without styles has nothing to highlight: lexing it would only cost time.
    const bool styled = !(SendScintilla(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE);
    if (!m_sqlLook || !styled) {
        SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_CONTAINER));
        return;
    }
    SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, m_lexer->lexer());
    constexpr int kKeywordSets = 9;
    for (int set = 0; set < kKeywordSets; ++set) {
        const char *words = m_lexer->keywords(set + 1);
        SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(set), words ? words : "");
    }
    m_lexer->refreshProperties();
}

void SqlEditor::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuEditor"));
    const bool escribible = !isReadOnly();
    const auto entrada = [&](const QString &texto, const QKeySequence &teclas, bool activa, auto accion) {
        QAction *a = menu.addAction(texto, this, accion);
        a->setShortcut(teclas);
        a->setShortcutVisibleInContextMenu(true);
        a->setEnabled(activa);
    };
    entrada(QStringLiteral("&Deshacer"), QKeySequence::Undo, escribible && isUndoAvailable(), [this] { undo(); });
    entrada(QStringLiteral("&Rehacer"), QKeySequence(Qt::CTRL | Qt::Key_Y), escribible && isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    entrada(QStringLiteral("Cor&tar"), QKeySequence::Cut, escribible && hasSelectedText(), [this] { cut(); });
    entrada(QStringLiteral("&Copiar"), QKeySequence::Copy, hasSelectedText(), [this] { copy(); });
    entrada(QStringLiteral("&Pegar"), QKeySequence::Paste, escribible, [this] { paste(); });
    entrada(QStringLiteral("&Borrar"), QKeySequence::Delete, escribible && hasSelectedText(), [this] { removeSelectedText(); });
    menu.addSeparator();
    entrada(QStringLiteral("&Seleccionar todo"), QKeySequence(), length() > 0, [this] { selectAll(); });
    menu.exec(event->globalPos());
}
