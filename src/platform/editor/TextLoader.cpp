#include "TextLoader.h"

#include "SqlEditor.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstring>
#include <new>

// Scintilla's interface for filling a document away from the window's thread
// (SCI_CREATELOADER); its layout is Scintilla's. Outside the unnamed namespace, so
// the compiler cannot assume it has no implementation and call a pure function.
class ScintillaDocumentLoader
{
public:
    virtual int Release() = 0;
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0;
    virtual void *ConvertToDocument() = 0;

protected:
    ~ScintillaDocumentLoader() = default;
};

namespace {

constexpr int kLoaderOk = 0;

QString cannotOpen(const QString &path)
{
    return QStringLiteral("Cannot open file %1").arg(path);
}

QString noMemory(const QString &path)
{
    return QStringLiteral("No hay memoria suficiente para abrir %1").arg(path);
}
constexpr qint64 kPieceBytes = 4 * 1024 * 1024;

// The bytes before the first NUL when that ends the text.
QByteArrayView textPart(QByteArrayView bytes, bool stopAtNul)
{
    if (stopAtNul) {
        if (const void *nul = std::memchr(bytes.data(), 0, size_t(bytes.size())))
            return bytes.first(static_cast<const char *>(nul) - bytes.data());
    }
    return bytes;
}

} // namespace

struct TextLoader::Shared
{
    ScintillaDocumentLoader *loader = nullptr; // filled by the thread, released by the window after it
    qint64 total = 0;
    LineLengths lines; // filled by the thread, read by the window after it
};

namespace {

// Bytes at the end of a piece that begin a UTF-8 character the piece does not finish.
qsizetype unfinishedTail(QByteArrayView piece)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, piece.size()); ++back) {
        const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Reads the text part of the file by pieces: how long it is and whether it is UTF-8.
// Reading rather than mapping keeps the file's pages out of the program's memory.
bool scan(QFile &file, bool stopAtNul, qint64 &length, const BackgroundTask::Context &task)
{
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    QByteArray pending;
    bool utf8 = true;
    length = 0;
    while (!task.cancelled()) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got <= 0)
            break;
        const QByteArrayView read = textPart(QByteArrayView(piece).first(got), stopAtNul);
        length += read.size();
        if (utf8) {
            pending += read;
            const qsizetype tail = unfinishedTail(pending);
            utf8 = TextCodec::isUtf8(QByteArrayView(pending).chopped(tail));
            pending = pending.right(tail);
        }
        if (read.size() < got)
            break;
    }
    return utf8 && pending.isEmpty();
}

} // namespace

// On the loading thread: the file's text into the new document; a message on failure.
QString TextLoader::fill(Shared &shared, const BackgroundTask::Context &task, const QString &path, bool stopAtNul,
                         const std::function<void(qint64)> &progress)
{
    QFile file(path);
    qint64 length = 0;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return cannotOpen(path);
    const bool utf8 = scan(file, stopAtNul, length, task);
    if (!file.seek(0))
        return cannotOpen(path);
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    QByteArray converted;
    QElapsedTimer clock;
    clock.start();
    for (qint64 at = 0; at < length && !task.cancelled();) {
        const qint64 got = file.read(piece.data(), std::min<qint64>(piece.size(), length - at));
        if (got <= 0)
            return cannotOpen(path);
        QByteArrayView text = QByteArrayView(piece).first(got);
        if (!utf8) {
            converted.clear();
            TextCodec::appendWindows1252AsUtf8(converted, text);
            text = converted;
        }
        if (shared.loader->AddData(text.data(), text.size()) != kLoaderOk)
            return noMemory(path);
        shared.lines.add(text);
        at += got;
        if (clock.elapsed() >= 50) {
            clock.restart();
            progress(at);
        }
    }
    return {};
}

TextLoader::TextLoader(SqlEditor *editor, QObject *parent) : QObject(parent), m_editor(editor)
{
}

TextLoader::~TextLoader()
{
    stopThread();
}

TextLoader *TextLoader::start(SqlEditor *editor, const QString &path, bool stopAtNul)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw FileError(cannotOpen(path));
    auto *loader = new TextLoader(editor, editor);
    const qint64 size = file.size();
    if (size <= kAtOnceBytes) {
        loader->loadAtOnce(file, stopAtNul);
        QTimer::singleShot(0, loader, [loader] {
            if (!loader->m_cancelled)
                emit loader->finished();
            loader->deleteLater();
        });
        return loader;
    }
    file.close();
    loader->startThread(path, stopAtNul, size);
    return loader;
}

void TextLoader::loadAtOnce(QFile &file, bool stopAtNul)
{
    const QByteArray bytes = file.readAll();
    const QByteArrayView text = textPart(bytes, stopAtNul);
    // One step the user can undo: Ctrl+Z brings back the text the file replaced.
    if (TextCodec::isUtf8(text)) {
        m_editor->setBytes(text);
    } else {
        QByteArray utf8;
        utf8.reserve(text.size() * 2);
        TextCodec::appendWindows1252AsUtf8(utf8, text);
        m_editor->setBytes(utf8);
    }
    m_editor->setCursorPosition(0, 0);
}

void TextLoader::startThread(const QString &path, bool stopAtNul, qint64 size)
{
    m_shared = std::make_shared<Shared>();
    m_shared->total = size;
    m_shared->loader = static_cast<ScintillaDocumentLoader *>(m_editor->createLoader(size));
    m_editor->setReadOnly(true);
    m_loading = true;
    // Replies come through the task, which this loader outlives.
    m_task.start(QStringLiteral("abrir ") + path, [shared = m_shared, path, stopAtNul, self = this](const BackgroundTask::Context &task) {
        const auto progress = [&task, self, total = shared->total](qint64 done) {
            task.reply([self, done, total] { emit self->progress(done, total); });
        };
        // Nothing may leave the thread: a failure becomes the message ended() reports.
        QString error;
        try {
            error = fill(*shared, task, path, stopAtNul, progress);
        } catch (const std::bad_alloc &) {
            error = noMemory(path);
        } catch (...) {
            error = cannotOpen(path);
        }
        task.reply([self, error] { self->ended(error); });
    });
}

void TextLoader::ended(const QString &error)
{
    // A load cancelled after its thread had already said how it ended has nothing left.
    if (m_cancelled)
        return;
    m_task.wait();
    m_loading = false;
    ScintillaDocumentLoader *loader = std::exchange(m_shared->loader, nullptr);
    if (!error.isEmpty() || !m_editor) {
        loader->Release();
        if (m_editor)
            m_editor->setReadOnly(false);
        if (!error.isEmpty())
            emit failed(error);
    } else {
        emit progress(m_shared->total, m_shared->total);
        m_editor->adoptDocument(loader->ConvertToDocument(), m_shared->lines.longest());
        emit finished();
    }
    deleteLater();
}

void TextLoader::cancel()
{
    m_cancelled = true;
    if (!m_shared)
        return;
    stopThread();
    if (m_editor)
        m_editor->setReadOnly(false);
    deleteLater();
}

void TextLoader::stopThread()
{
    m_loading = false;
    if (!m_shared)
        return;
    m_task.cancel();
    m_task.wait();
    if (ScintillaDocumentLoader *loader = std::exchange(m_shared->loader, nullptr))
        loader->Release();
}
