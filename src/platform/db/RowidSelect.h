#pragma once

#include <QString>
#include <QStringList>

// An Oracle query of one table, rewritten to read each row's ROWID as one more column at
// the end, so its rows can be told apart: "SELECT a, b FROM t x WHERE …" goes as
// "SELECT a, b, x.ROWID FROM t x WHERE …", and "SELECT * FROM t" as "SELECT t.*, t.ROWID
// FROM t". Only a plain query qualifies: one table, no join, no grouping, no set
// operation, every column a column of the table. Comments and quoted texts are skipped.
struct RowidSelect
{
    // The text to send; empty when the statement does not qualify.
    QString text;
    QString schema; // as Oracle names it: unquoted names in capitals
    QString table;
    // The table's column behind each column of the result; empty for "*" (the result's
    // names are the columns').
    QStringList columns;
    // Why it does not qualify, in the user's words; empty for what is not a query at all.
    QString whyNot;
};

RowidSelect withRowid(const QString &statement);
