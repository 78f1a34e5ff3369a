#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The one place that knows how each engine writes SQL. Every statement the
// program builds asks the dialect of its connection; no other code writes
// engine-specific text.
namespace vantix::database {

enum class DialectKind { Sqlite, PostgreSql, SqlServer, MdbTools };

class SqlDialect
{
public:
    virtual ~SqlDialect() = default;
    virtual DialectKind kind() const = 0;
    virtual QString name() const = 0;

    // One identifier (no splitting at dots), quoted so that any text is a name.
    virtual QString quoteIdentifier(const QString &name) const = 0;
    // "a.b" quoted part by part.
    QString quoteQualified(const QString &name) const;

    // Row limits: a prefix after SELECT [DISTINCT] and/or a suffix.
    virtual QString limitPrefix(int rows) const;
    virtual QString limitSuffix(int rows) const;
    // One ORDER BY term in which NULL sorts below every value (as SQLite
    // and SQL Server sort it), so that an order and its reverse agree.
    virtual QString orderTerm(const QString &expression, bool descending) const;
    // The rows of one page of an ordered statement, appended after ORDER BY.
    virtual QString pageSuffix(int rows, qint64 offset) const;
    // A whole query text (a user's own SELECT) as a subquery: the number of
    // its rows, and `rows` of its rows from `offset` on in the order it gives
    // them. Empty where the engine takes no subquery.
    virtual QString countRowsOfSql(const QString &query) const;
    virtual QString pageOfRowsSql(const QString &query, int rows, qint64 offset) const;
    // As pageOfRowsSql, with each text cut to its first `length` characters
    // and each binary value to its first `length` bytes, other values as
    // they are; `types` are the query's columns as its driver reads them.
    // Empty where the engine cannot say it.
    virtual QString pageOfBeginningsSql(const QString &, const QList<QMetaType> &, int, int, qint64) const
    {
        return {};
    }
    // An aggregate that joins the values of a whole-number expression, in
    // the order given (ORDER BY terms), into one text of numbers separated
    // by commas, NULL for no rows; empty where reading the values row by
    // row costs no more.
    virtual QString orderedNumberList(const QString &, const QString &) const { return {}; }
    // String concatenation of SQL expressions.
    virtual QString concat(const QStringList &expressions) const;
    // The expression folded to lower case, Å Ä Ö included.
    virtual QString lowerExpr(const QString &expression) const;
    virtual QString upperExpr(const QString &expression) const;
    // "expression equals one bound value", ignoring case.
    virtual QString equalsIgnoringCase(const QString &expression) const;
    // "expression op one bound text" for op "<" or ">", case folded as
    // equalsIgnoringCase folds it and ordered as textSortExpr orders; for
    // text columns.
    virtual QString compareIgnoringCase(const QString &expression, const QString &op) const;
    // A text column as the lists a user sees sort it: case ignored, a-z then
    // å ä ö (SQLite's NORDIC order), so that texts differing only in case
    // tie. Text columns only: other types refuse a collation.
    virtual QString textSortExpr(const QString &expression) const { return expression; }
    // The server's collation that orders texts so by itself (the connection
    // found it in the database), or none: textSortExpr then folds case in
    // its expression. Engines whose order needs no such collation ignore it.
    virtual void setCaseFreeCollation(const QString &collation) { Q_UNUSED(collation); }
    // "expression LIKE one bound pattern", ignoring case; any column type.
    // "%" and "_" are wildcards; every other character, "\" included,
    // stands for itself on every engine.
    QString likeIgnoringCase(const QString &expression) const { return likeExpr(expression) + noEscapeClause(); }
    // The same for a pattern made by EscapeLikePattern: "%" and "_" there
    // are literal.
    QString likeEscapedIgnoringCase(const QString &expression) const
    {
        return likeExpr(expression) + QStringLiteral(" ESCAPE '\\'");
    }
    // One condition, with the one bound value wordStartValue() makes, that
    // holds when the term starts the text of one of the expressions or a
    // word in it (after a blank), ignoring case: what likeIgnoringCase with
    // "term%" or "% term%" on each expression finds, in one test per row
    // instead of two per expression. Empty where the engine has no such
    // condition for the term; the caller then writes the LIKEs.
    virtual QString wordStartSearch(const QStringList &expressions, const QString &term) const;
    virtual QVariant wordStartValue(const QString &term) const { return term; }
    // "expression equals one bound value", matching case exactly.
    virtual QString equalsMatchingCase(const QString &expression) const;
    // The expression as text, NULL as the empty text (for concatenation).
    virtual QString textOrEmptyExpr(const QString &expression) const;
    // The expression as text, NULL kept (dates as yyyy-mm-dd).
    virtual QString textExpr(const QString &expression) const;
    // True when a date column holds no date: NULL, empty, 0 or the zero
    // date 1899-12-30 that older files and imports store for "none".
    QString dateIsEmptyExpr(const QString &expression) const;
    // True when the text of the expression is a whole number.
    virtual QString isIntegerExpr(const QString &expression) const = 0;

    // Column types for DDL.
    virtual QString counterPrimaryKey() const = 0;
    virtual QString textType(int size) const = 0;
    virtual QString memoType() const = 0;
    virtual QString blobType() const = 0;
    virtual QString integerType() const { return QStringLiteral("INTEGER"); }
    // The type a text is cast to for the largest whole number.
    virtual QString bigIntType() const { return QStringLiteral("BIGINT"); }
    virtual QString smallIntType() const { return QStringLiteral("SMALLINT"); }
    virtual QString booleanType() const = 0;
    virtual QString dateType() const { return QStringLiteral("DATE"); }
    virtual QString dateTimeType() const = 0;
    // Statements that change one text column; empty when the engine has none.
    virtual QString addTextColumnSql(const QString &table, const QString &column, int size) const;
    virtual QString alterTextColumnSql(const QString &table, const QString &column, int size) const;
    virtual QString dropColumnSql(const QString &table, const QString &column) const;

    virtual QString floatType() const { return QStringLiteral("DOUBLE PRECISION"); }
    virtual QString decimalType() const { return QStringLiteral("NUMERIC(19,4)"); }
    virtual QString timeType() const { return QStringLiteral("TIME"); }
    // The column type of this engine for a field type code (field_types.h)
    // and a text size; every code gets a type.
    QString columnType(int fieldType, int size) const;
    // Adds one column of a given type.
    virtual QString addColumnSql(const QString &table, const QString &column, const QString &type) const;

    // Savepoints around one row of a bulk change.
    virtual QString savepointSql(const QString &name) const;
    virtual QString releaseSavepointSql(const QString &name) const;
    virtual QString rollbackToSavepointSql(const QString &name) const;
    // After rows were inserted with explicit counter values: the statement
    // that moves the counter past them; empty when the engine does it.
    virtual QString resetCounterSql(const QString &table, const QString &column) const;
    // Rewrites the database file to its smallest size; empty when the
    // engine needs no such command.
    virtual QString compactSql() const { return {}; }

    // Values as they are bound on this engine.
    virtual QVariant dateValue(const QDate &date) const;
    virtual QVariant dateTimeValue(const QDateTime &dateTime) const;
    virtual QVariant booleanValue(bool value) const { return QVariant(value ? 1 : 0); }

    // The statement that opens a transaction; empty to use the driver's.
    virtual QString beginTransactionSql(bool forWriting) const;
    // The statement that commits one; empty to use the driver's.
    virtual QString commitTransactionSql() const { return {}; }
    // Appended to an INSERT to read back the new row's key column; empty
    // when the driver's last insert id serves.
    virtual QString returningClause(const QString &quotedColumn) const;

    // Appended to an INSERT so that a row whose unique key (target: the
    // key's columns and, for a partial index, its WHERE) exists already is
    // left alone and the insert affects no row; empty where the engine has
    // no such clause (the insert then fails on the key).
    virtual QString insertOrIgnoreSuffix(const QString &target) const
    {
        Q_UNUSED(target);
        return {};
    }
    // Counts the indexes of one bound name; empty when the engine cannot tell.
    virtual QString indexExistsSql() const { return {}; }

    // Whether the connection may only read.
    virtual bool readOnly() const { return false; }
    // One row, one boolean: whether this login may read, add and remove
    // the rows of the table whose quoted name is bound to each "?"; empty where
    // the engine keeps no rights per table.
    virtual QString tableWritableSql() const { return {}; }

    // True when a statement failed because another connection held the
    // database's lock past the wait (SQLite's busy timeout, PostgreSQL's
    // lock_timeout).
    virtual bool isBusyError(const QString &nativeErrorCode) const
    {
        Q_UNUSED(nativeErrorCode);
        return false;
    }
    // True when the login lacks the rights to what a statement did.
    virtual bool isRightsError(const QString &nativeErrorCode) const
    {
        Q_UNUSED(nativeErrorCode);
        return false;
    }
    // True when a statement failed because the database's disk is full.
    virtual bool isFullError(const QString &nativeErrorCode) const
    {
        Q_UNUSED(nativeErrorCode);
        return false;
    }
    // Appended to a SELECT inside a write transaction to lock the rows it
    // reads until the transaction ends; empty where the write transaction
    // has locked the whole database already (SQLite's BEGIN IMMEDIATE).
    virtual QString lockRowsSuffix() const { return {}; }

protected:
    // "expression LIKE ?" with the engine's case folding, no escape clause.
    virtual QString likeExpr(const QString &expression) const = 0;
    // What a LIKE needs to have no escape character (PostgreSQL's default
    // escape is a backslash).
    virtual QString noEscapeClause() const { return {}; }
};

std::unique_ptr<SqlDialect> MakeDialect(DialectKind kind);

// The collation PostgreSQL orders and compares texts by: ICU's Swedish one,
// present only on a server built with ICU.
inline constexpr char kPostgreSqlTextCollation[] = "sv-x-icu";
// The same order with case ignored (ICU's second strength), so that texts
// differing only in case are equal to it: a collation of the database's
// own, made where the connection may (PostgreSQL 12 and later, with ICU).
// PostgreSQL's LIKE refuses such a collation: only ORDER BY terms name it.
inline constexpr char kPostgreSqlCaseFreeCollation[] = "vantix-sv-ci";
inline constexpr char kPostgreSqlCaseFreeLocale[] = "sv-u-ks-level2";

// A text searched for literally by LIKE: "%", "_" and the escape character
// escaped for likeEscapedIgnoringCase().
QString EscapeLikePattern(const QString &text);

} // namespace vantix::database
