#pragma once

#include "platform/db/SqlTokens.h"

#include <Qsci/qscilexersql.h>

// SQL highlighting with the keywords of the server the editor talks to.
class SqlLexer : public QsciLexerSQL
{
    Q_OBJECT
public:
    using Dialect = SqlDialect;

    explicit SqlLexer(QObject *parent = nullptr);

    Dialect dialect() const { return m_dialect; }
    void setDialect(Dialect dialect);

    const char *keywords(int set) const override;
    // The keywords of a dialect, in lower case, as the lexer highlights them.
    static const char *keywordList(Dialect dialect);

private:
    Dialect m_dialect = Dialect::Common;
};
