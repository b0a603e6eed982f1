#include "TextLoader.h"

#include "SqlEditor.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

#include <QTimer>

#include <cstring>

TextLoader::TextLoader(SqlEditor *editor, const QString &path, QObject *parent)
    : QObject(parent), m_editor(editor), m_file(path)
{
}

TextLoader *TextLoader::start(SqlEditor *editor, const QString &path, bool stopAtNul)
{
    auto *loader = new TextLoader(editor, path, editor);
    if (path.isEmpty() || !loader->m_file.open(QIODevice::ReadOnly)) {
        delete loader;
        throw FileError(QStringLiteral("Cannot open file %1").arg(path));
    }
    loader->prepare(stopAtNul);
    editor->beginLoading(loader->m_size);
    // A file that fits in one piece is in when this returns.
    if (!loader->loadPiece()) {
        editor->endLoading();
        QTimer::singleShot(0, loader, [loader] {
            emit loader->finished();
            loader->deleteLater();
        });
        return loader;
    }
    editor->setReadOnly(true);
    QTimer::singleShot(0, loader, &TextLoader::step);
    return loader;
}

void TextLoader::prepare(bool stopAtNul)
{
    // One look at the whole file decides its encoding; the mapping goes before the
    // editor fills, so the file's pages and the editor's copy are not held together.
    m_size = m_file.size();
    if (m_size == 0)
        return;
    uchar *data = m_file.map(0, m_size);
    QByteArray whole;
    QByteArrayView view;
    if (data) {
        view = QByteArrayView(reinterpret_cast<const char *>(data), m_size);
    } else {
        whole = m_file.readAll();
        view = whole;
    }
    if (stopAtNul) {
        if (const void *nul = std::memchr(view.data(), 0, size_t(view.size()))) {
            m_size = static_cast<const char *>(nul) - view.data();
            view = view.first(m_size);
        }
    }
    m_utf8 = TextCodec::isUtf8(view);
    if (data)
        m_file.unmap(data);
}

bool TextLoader::loadPiece()
{
    if (!m_editor || m_done >= m_size)
        return false;
    qint64 length = std::min(kPieceBytes, m_size - m_done);
    uchar *data = m_file.map(m_done, length);
    QByteArray copy;
    if (!data) {
        m_file.seek(m_done);
        copy = m_file.read(length);
        data = reinterpret_cast<uchar *>(copy.data());
        length = copy.size();
        if (length == 0) {
            m_done = m_size;
            return false;
        }
    }
    QByteArrayView piece(reinterpret_cast<const char *>(data), length);
    // A piece ends on a whole UTF-8 character.
    if (m_utf8 && m_done + length < m_size) {
        qsizetype end = piece.size();
        while (end > 0 && (static_cast<unsigned char>(piece[end - 1]) & 0xC0) == 0x80)
            --end;
        if (end > 0 && static_cast<unsigned char>(piece[end - 1]) >= 0xC0)
            --end;
        if (end > 0)
            piece = piece.first(end);
    }
    if (m_utf8) {
        m_editor->appendBytes(piece);
    } else {
        QByteArray utf8;
        utf8.reserve(piece.size() * 2);
        TextCodec::appendWindows1252AsUtf8(utf8, piece);
        m_editor->appendBytes(utf8);
    }
    m_done += piece.size();
    if (copy.isEmpty())
        m_file.unmap(data);
    return m_done < m_size;
}

void TextLoader::step()
{
    if (m_cancelled || !m_editor) {
        deleteLater();
        return;
    }
    const bool more = loadPiece();
    emit progress(m_done, m_size);
    if (more) {
        QTimer::singleShot(0, this, &TextLoader::step);
        return;
    }
    if (m_editor) {
        m_editor->endLoading();
        m_editor->setReadOnly(false);
    }
    emit finished();
    deleteLater();
}

void TextLoader::cancel()
{
    m_cancelled = true;
    if (m_editor) {
        m_editor->endLoading();
        m_editor->setReadOnly(false);
    }
}
