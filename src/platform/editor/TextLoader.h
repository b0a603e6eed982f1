#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>

class SqlEditor;

// Loads a text file into an editor piece by piece from the event loop, so a large
// file never freezes the window and costs little more than the editor's own copy.
// The file reads as UTF-8 when its bytes are valid UTF-8, else as Windows-1252.
class TextLoader : public QObject
{
    Q_OBJECT
public:
    // Starts loading; throws "Cannot open file %s" when the file cannot be read.
    // With stopAtNul, a NUL byte ends the text.
    static TextLoader *start(SqlEditor *editor, const QString &path, bool stopAtNul);

    // Loads a small file at once; a large one keeps loading after this returns.
    static constexpr qint64 kPieceBytes = 8 * 1024 * 1024;

    void cancel();

signals:
    void progress(qint64 done, qint64 total);
    void finished();
    void failed(const QString &message);

private:
    TextLoader(SqlEditor *editor, const QString &path, QObject *parent);
    void prepare(bool stopAtNul);
    bool loadPiece(); // false once the file is in
    void step();

    QPointer<SqlEditor> m_editor;
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_done = 0;
    bool m_utf8 = true;
    bool m_cancelled = false;
};
