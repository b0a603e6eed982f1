#pragma once

#include <QByteArray>

#include <vector>

// Splits a MySQL script into statements at "GO" words, in one pass over its
// UTF-8 text: comments dropped, whitespace between tokens folded to one space,
// quoted texts kept as they are (their line breaks as CR LF), empty statements dropped.
namespace ScriptSplitter {

std::vector<QByteArray> split(const QByteArray &script);

} // namespace ScriptSplitter
