#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Splits a MySQL script into statements at "GO" words, in one pass over its
// UTF-8 text: comments dropped, whitespace between tokens folded to one space,
// quoted texts kept as they are (their line breaks as CR LF), empty statements dropped.
namespace ScriptSplitter {

// The statements, held in one buffer.
class Statements
{
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    QByteArrayView operator[](qsizetype i) const
    {
        const qsizetype start = m_starts[size_t(i)];
        return QByteArrayView(m_text.constData() + start, m_ends[size_t(i)] - start);
    }

private:
    friend class Builder;
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
};

Statements split(const QByteArray &script);

} // namespace ScriptSplitter
