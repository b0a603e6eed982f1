/*
 * Serves the SQL highlighter with word lists and reading rules that follow one stored dialect.
 * setDialect() records the choice and switches the MySQL-only rules on or off, while keywords()
 * answers from the same stored value whenever the list is asked for. The lists are constant
 * strings, so changing dialect copies nothing and just changes which pointer is handed out.
 */
#include "SqlLexer.h"

namespace {

// Keywords are given in lower case, as the lexer compares them.
const char *const kCommon =
    "add all alter and any as asc between by case check column commit constraint create cross current_date "
    "current_time current_timestamp database default delete desc distinct drop else end escape exists false "
    "foreign from full grant group having in index inner insert intersect into is join key left like limit not "
    "null on or order outer primary procedure references revoke right rollback select set table then to true "
    "union unique update user using values view when where with";

// The pieces of a list are joined by the compiler with nothing between them, so each piece but the
// last needs its closing space. Without it, "cascade " and "case" would become the single word
// "cascadecase" and neither would be highlighted.
const char *const kMySql =
    "add all alter analyze and as asc auto_increment before begin between bigint binary blob both by call cascade "
    "case change char character check collate column commit condition constraint continue convert create cross "
    "current_date current_time current_timestamp current_user cursor database databases date datetime dec decimal "
    "declare default definer delayed delete delimiter desc describe deterministic distinct distinctrow div double "
    "drop dual each else elseif enclosed end engine enum escaped exists exit explain false fetch float for force "
    "foreign from fulltext function grant group having high_priority if ignore in index infile inner inout insert "
    "int integer interval into is iterate join key keys kill leading leave left like limit lines load localtime "
    "lock long longblob longtext loop low_priority match mediumblob mediumint mediumtext mod modifies natural not "
    "null numeric on optimize option optionally or order out outer outfile precision primary procedure purge range "
    "read reads real references regexp release rename repeat replace require restrict return returns revoke right "
    "rlike rollback schema schemas select separator set show signal smallint spatial sql sql_calc_found_rows start "
    "starting straight_join table tables terminated text then time timestamp tinyblob tinyint tinytext to trailing "
    "transaction trigger true truncate undo union unique unlock unsigned update usage use using utc_date utc_time "
    "utc_timestamp values varbinary varchar varying view when where while with write xor year zerofill";

const char *const kOracle =
    "access add all alter and any as asc audit begin between blob by char check clob cluster column comment commit "
    "compress connect constraint create current cursor date decimal declare default delete desc distinct drop "
    "else elsif end exception exclusive exists exit file float for from function grant group having identified "
    "if immediate in increment index initial insert integer intersect into is level like lock long loop maxextents "
    "minus mlslabel mode modify noaudit nocompress not nowait null number nvarchar2 of offline on online option or "
    "order package pctfree prior privileges procedure public raise raw rename resource return revoke role rollback "
    "row rowid rownum rows select session set share size smallint start successful synonym sysdate table "
    "tablespace temporary then timestamp to trigger type uid union unique update user using validate values "
    "varchar varchar2 view when whenever where while with";

} // namespace

SqlLexer::SqlLexer(QObject *parent) : QsciLexerSQL(parent)
{
    setFoldComments(true);
}

// Can be called again at any time: both switches are set from a comparison, so leaving MySQL turns
// them off as surely as choosing it turns them on.
void SqlLexer::setDialect(Dialect dialect)
{
    m_dialect = dialect;
    // MySQL reads "#" as a comment and a backslash inside quotes as an escape.
    setHashComments(dialect == Dialect::MySql);
    setBackslashEscapes(dialect == Dialect::MySql);
    // Announces the lexer's properties again, after both switches hold their new values.
    refreshProperties();
}

// Set 1 holds the dialect's own words; other set numbers keep what the base class gives. The
// pointer leads to constant text, so the caller must not free it and it stays valid after the
// lexer is gone.
const char *SqlLexer::keywords(int set) const
{
    return set == 1 ? keywordList(m_dialect) : QsciLexerSQL::keywords(set);
}

const char *SqlLexer::keywordList(Dialect dialect)
{
    switch (dialect) {
    case Dialect::MySql:
        return kMySql;
    case Dialect::Oracle:
        return kOracle;
    // Common leaves the switch for the return below it, which also gives a value outside the named
    // dialects a usable list rather than a null pointer.
    case Dialect::Common:
        break;
    }
    return kCommon;
}
