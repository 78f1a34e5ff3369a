#include "database/sql/sql_dialect.h"

#include "database/sql/field_types.h"

namespace vantix::database {

QString SqlDialect::quoteQualified(const QString &name) const
{
    if (name.isEmpty())
        return {};
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = quoteIdentifier(part);
    return parts.join(QLatin1Char('.'));
}

QString SqlDialect::limitPrefix(int) const
{
    return {};
}

QString SqlDialect::limitSuffix(int rows) const
{
    return rows > 0 ? QStringLiteral(" LIMIT %1").arg(rows) : QString();
}

QString SqlDialect::orderTerm(const QString &expression, bool descending) const
{
    return expression + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

QString SqlDialect::pageSuffix(int rows, qint64 offset) const
{
    return QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(offset);
}

// The text ends on a line of its own: a query whose last line is a "--"
// comment would otherwise swallow the closing parenthesis.
QString SqlDialect::countRowsOfSql(const QString &query) const
{
    return QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) AS %2")
        .arg(query, quoteIdentifier(QStringLiteral("q")));
}

QString SqlDialect::pageOfRowsSql(const QString &query, int rows, qint64 offset) const
{
    return QStringLiteral("SELECT * FROM (\n%1\n) AS %2").arg(query, quoteIdentifier(QStringLiteral("q"))) +
           pageSuffix(rows, offset);
}

QString SqlDialect::concat(const QStringList &expressions) const
{
    return expressions.join(QStringLiteral(" || "));
}

QString SqlDialect::lowerExpr(const QString &expression) const
{
    return QStringLiteral("lower(%1)").arg(expression);
}

QString SqlDialect::upperExpr(const QString &expression) const
{
    return QStringLiteral("upper(%1)").arg(expression);
}

QString SqlDialect::equalsIgnoringCase(const QString &expression) const
{
    return QStringLiteral("%1 = ?").arg(expression);
}

QString SqlDialect::compareIgnoringCase(const QString &expression, const QString &op) const
{
    return QStringLiteral("%1 %2 ?").arg(expression, op);
}

QString SqlDialect::textExpr(const QString &expression) const
{
    return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
}

QString SqlDialect::dateIsEmptyExpr(const QString &expression) const
{
    const QString text = textExpr(expression);
    return QStringLiteral("(%1 IS NULL OR %2 IN ('', '0') OR %2 LIKE '1899-12-30%')").arg(expression, text);
}

QString SqlDialect::addTextColumnSql(const QString &table, const QString &column, int size) const
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(quoteIdentifier(table), quoteIdentifier(column), size > 0 ? textType(size) : memoType());
}

QString SqlDialect::alterTextColumnSql(const QString &, const QString &, int) const
{
    return {};
}

QString SqlDialect::dropColumnSql(const QString &table, const QString &column) const
{
    return QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
        .arg(quoteIdentifier(table), quoteIdentifier(column));
}

QVariant SqlDialect::dateValue(const QDate &date) const
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

QVariant SqlDialect::dateTimeValue(const QDateTime &dateTime) const
{
    return dateTime.isValid() ? QVariant(dateTime) : QVariant(QMetaType(QMetaType::QDateTime));
}

QString SqlDialect::columnType(int fieldType, int size) const
{
    switch (fieldType) {
    case FtString:
    case FtWideString:
        return size > 0 ? textType(size) : memoType();
    case FtMemo:
    case FtFmtMemo:
        return memoType();
    case FtSmallint:
        return smallIntType();
    case FtInteger:
    case FtWord:
    case FtAutoInc:
        return integerType();
    case FtLargeInt:
        return bigIntType();
    case FtBoolean:
        return booleanType();
    case FtFloat:
        return floatType();
    case FtCurrency:
    case FtBCD:
        return decimalType();
    case FtDate:
        return dateType();
    case FtTime:
        return timeType();
    case FtDateTime:
        return dateTimeType();
    case FtBytes:
    case FtVarBytes:
    case FtBlob:
    case FtGraphic:
        return blobType();
    default:
        return memoType();
    }
}

QString SqlDialect::addColumnSql(const QString &table, const QString &column, const QString &type) const
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(quoteIdentifier(table), quoteIdentifier(column), type);
}

QString SqlDialect::wordStartSearch(const QStringList &, const QString &) const
{
    return {};
}

QString SqlDialect::equalsMatchingCase(const QString &expression) const
{
    return QStringLiteral("%1 = ?").arg(expression);
}

QString SqlDialect::textOrEmptyExpr(const QString &expression) const
{
    return QStringLiteral("COALESCE(CAST(%1 AS TEXT), '')").arg(expression);
}

QString EscapeLikePattern(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString SqlDialect::savepointSql(const QString &name) const
{
    return QStringLiteral("SAVEPOINT %1").arg(quoteIdentifier(name));
}

QString SqlDialect::releaseSavepointSql(const QString &name) const
{
    return QStringLiteral("RELEASE SAVEPOINT %1").arg(quoteIdentifier(name));
}

QString SqlDialect::rollbackToSavepointSql(const QString &name) const
{
    return QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(quoteIdentifier(name));
}

QString SqlDialect::resetCounterSql(const QString &, const QString &) const
{
    return {};
}

QString SqlDialect::beginTransactionSql(bool) const
{
    return {};
}

QString SqlDialect::returningClause(const QString &quotedColumn) const
{
    return QStringLiteral(" RETURNING %1").arg(quotedColumn);
}

namespace {

QString quoteDoubled(const QString &name, QChar open, QChar close)
{
    QString inner = name;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

class SqliteDialect final : public SqlDialect
{
public:
    DialectKind kind() const override { return DialectKind::Sqlite; }
    QString name() const override { return QStringLiteral("SQLite"); }
    QString quoteIdentifier(const QString &n) const override { return quoteDoubled(n, '"', '"'); }
    // The query's columns are named by their places, so that any names do;
    // a value keeps its own kind row by row.
    QString pageOfBeginningsSql(const QString &query, const QList<QMetaType> &types, int length, int rows,
                                qint64 offset) const override
    {
        if (types.isEmpty() || length <= 0)
            return {};
        QStringList names;
        QStringList shown;
        for (qsizetype c = 0; c < types.size(); ++c) {
            const QString name = quoteIdentifier(QString::number(c + 1));
            names << name;
            shown << QStringLiteral("CASE WHEN typeof(%1) IN ('text', 'blob') AND length(%1) > %2 "
                                    "THEN substr(%1, 1, %2) ELSE %1 END")
                         .arg(name)
                         .arg(length);
        }
        return QStringLiteral("WITH %1(%2) AS (\n%3\n) SELECT %4 FROM %1")
                   .arg(quoteIdentifier(QStringLiteral("q")), names.join(QStringLiteral(", ")), query,
                        shown.join(QStringLiteral(", "))) +
               pageSuffix(rows, offset);
    }
    // The NORDIC collation and the like() function are registered on every
    // connection and fold Å Ä Ö as well as A-Z.
    QString equalsIgnoringCase(const QString &e) const override
    {
        return QStringLiteral("%1 = ? COLLATE NORDIC").arg(e);
    }
    QString compareIgnoringCase(const QString &e, const QString &op) const override
    {
        return QStringLiteral("%1 %2 ? COLLATE NORDIC").arg(e, op);
    }
    // SQLite's LIKE has no escape character unless one is named.
    QString likeExpr(const QString &e) const override { return QStringLiteral("%1 LIKE ?").arg(e); }
    // The program's own function, with the LIKE's wildcards and folding.
    QString wordStartSearch(const QStringList &e, const QString &) const override
    {
        return e.isEmpty() ? QString() : QStringLiteral("nordic_search(?, %1)").arg(e.join(QStringLiteral(", ")));
    }
    // SQLITE_BUSY and SQLITE_LOCKED.
    bool isBusyError(const QString &code) const override
    {
        return code == QLatin1String("5") || code == QLatin1String("6");
    }
    // SQLITE_FULL.
    bool isFullError(const QString &code) const override { return code == QLatin1String("13"); }
    QString insertOrIgnoreSuffix(const QString &target) const override
    {
        return QStringLiteral(" ON CONFLICT %1 DO NOTHING").arg(target);
    }
    QString indexExistsSql() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
    }
    // A writer takes the file's write lock before it reads what it changes.
    QString beginTransactionSql(bool forWriting) const override
    {
        return forWriting ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    }
    // The driver's commit drops the error's code, and with it whether a
    // reader on another connection held the file past the busy wait.
    QString commitTransactionSql() const override { return QStringLiteral("COMMIT"); }
    QString isIntegerExpr(const QString &e) const override
    {
        return QStringLiteral("(CAST(%1 AS TEXT) GLOB '[0-9]*' AND NOT CAST(%1 AS TEXT) GLOB '*[^0-9]*')")
            .arg(e);
    }
    QString counterPrimaryKey() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    QString floatType() const override { return QStringLiteral("REAL"); }
    // Text columns compare by the NORDIC collation unless told otherwise.
    QString equalsMatchingCase(const QString &e) const override
    {
        return QStringLiteral("%1 = ? COLLATE BINARY").arg(e);
    }
    QString compactSql() const override { return QStringLiteral("VACUUM"); }
    QString textType(int size) const override
    {
        return QStringLiteral("NVARCHAR(%1) COLLATE NORDIC").arg(size);
    }
    QString memoType() const override { return QStringLiteral("NTEXT COLLATE NORDIC"); }
    QString blobType() const override { return QStringLiteral("BLOB"); }
    QString booleanType() const override { return QStringLiteral("BIT"); }
    QString dateTimeType() const override { return QStringLiteral("DATETIME"); }
    // Dates are kept as one canonical text so that they compare as text.
    QVariant dateValue(const QDate &d) const override
    {
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd")))
                           : QVariant(QMetaType(QMetaType::QString));
    }
    QVariant dateTimeValue(const QDateTime &dt) const override
    {
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            : QVariant(QMetaType(QMetaType::QString));
    }
};

class PostgreSqlDialect final : public SqlDialect
{
public:
    DialectKind kind() const override { return DialectKind::PostgreSql; }
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString quoteIdentifier(const QString &n) const override { return quoteDoubled(n, '"', '"'); }
    // A column the driver reads as text is cut as its text, which is what
    // the driver would have read.
    QString pageOfBeginningsSql(const QString &query, const QList<QMetaType> &types, int length, int rows,
                                qint64 offset) const override
    {
        if (types.isEmpty() || length <= 0)
            return {};
        QStringList names;
        QStringList shown;
        for (qsizetype c = 0; c < types.size(); ++c) {
            const QString name = quoteIdentifier(QString::number(c + 1));
            names << name;
            if (types[c].id() == QMetaType::QString)
                shown << QStringLiteral("substr(CAST(%1 AS text), 1, %2)").arg(name).arg(length);
            else if (types[c].id() == QMetaType::QByteArray)
                shown << QStringLiteral("substr(%1, 1, %2)").arg(name).arg(length);
            else
                shown << name;
        }
        return QStringLiteral("SELECT %1 FROM (\n%2\n) AS %3(%4)")
                   .arg(shown.join(QStringLiteral(", ")), query, quoteIdentifier(QStringLiteral("q")),
                        names.join(QStringLiteral(", "))) +
               pageSuffix(rows, offset);
    }
    // Cast so that a value typed for a number or date column compares too.
    QString equalsIgnoringCase(const QString &e) const override
    {
        return QStringLiteral("lower(CAST(%1 AS text)) = lower(?)").arg(e);
    }
    // Text ordered with case folded, as equality compares it, in the order
    // of the lists.
    QString compareIgnoringCase(const QString &e, const QString &op) const override
    {
        return QStringLiteral("lower(CAST(%1 AS text) COLLATE \"%2\") %3 lower(?)")
            .arg(e, QLatin1String(kPostgreSqlTextCollation), op);
    }
    // The server's own collation (often C.UTF-8) orders by character code.
    // ICU's Swedish one orders å ä ö after z, but it is deterministic: texts
    // differing only in case would not tie ("a" before "A"). The database's
    // case-free collation ties them as NORDIC ties them, and the key after
    // decides. Without it the texts are folded with lower() under ICU's
    // collation (which folds Å Ä Ö too): the same order, at about a third
    // more of the sort's time. compareIgnoringCase compares in this order.
    QString textSortExpr(const QString &e) const override
    {
        if (!m_caseFreeCollation.isEmpty())
            return QStringLiteral("%1 COLLATE %2").arg(e, quoteIdentifier(m_caseFreeCollation));
        return QStringLiteral("lower(%1 COLLATE \"%2\")").arg(e, QLatin1String(kPostgreSqlTextCollation));
    }
    void setCaseFreeCollation(const QString &collation) override { m_caseFreeCollation = collation; }
    QString likeExpr(const QString &e) const override { return QStringLiteral("CAST(%1 AS text) ILIKE ?").arg(e); }
    QString noEscapeClause() const override { return QStringLiteral(" ESCAPE ''"); }
    // One ILIKE over the texts joined as " a<tab> b<tab> c" (NULLs left
    // out): " term" occurs there exactly where it occurs in " a", " b" or
    // " c", since a term holds no tab or blank. A wildcard could reach
    // across texts, an empty term would match cards whose texts are all
    // NULL: those keep the LIKEs.
    QString wordStartSearch(const QStringList &e, const QString &term) const override
    {
        if (e.isEmpty() || term.isEmpty() || term.contains(QLatin1Char('%')) ||
            term.contains(QLatin1Char('_')) || term.contains(QLatin1Char(' ')) || term.contains(QLatin1Char('\t')))
            return {};
        QStringList texts;
        for (const QString &expression : e)
            texts << QStringLiteral("CAST(%1 AS text)").arg(expression);
        return QStringLiteral("(' ' || concat_ws(E'\\t ', %1)) ILIKE ? ESCAPE ''")
            .arg(texts.join(QStringLiteral(", ")));
    }
    QVariant wordStartValue(const QString &term) const override
    {
        return QStringLiteral("% ") + term + QLatin1Char('%');
    }
    // A hundred thousand rows cost the driver more, one by one, than the
    // server's sort and text.
    QString orderedNumberList(const QString &e, const QString &orderBy) const override
    {
        return QStringLiteral("string_agg(CAST(%1 AS text), ',' ORDER BY %2)").arg(e, orderBy);
    }
    QString insertOrIgnoreSuffix(const QString &target) const override
    {
        return QStringLiteral(" ON CONFLICT %1 DO NOTHING").arg(target);
    }
    // lock_not_available: the connection's lock_timeout ran out.
    bool isBusyError(const QString &code) const override { return code == QLatin1String("55P03"); }
    // Several rights in one call would hold when any one of them is held.
    QString tableWritableSql() const override
    {
        return QStringLiteral("SELECT has_table_privilege(CAST(? AS text), 'SELECT') AND "
                              "has_table_privilege(CAST(? AS text), 'INSERT') AND "
                              "has_table_privilege(CAST(? AS text), 'DELETE')");
    }
    // insufficient_privilege.
    bool isRightsError(const QString &code) const override { return code == QLatin1String("42501"); }
    // disk_full.
    bool isFullError(const QString &code) const override { return code == QLatin1String("53100"); }
    QString lockRowsSuffix() const override { return QStringLiteral(" FOR UPDATE"); }
    QString indexExistsSql() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?");
    }
    // PostgreSQL puts NULL above every value unless told.
    QString orderTerm(const QString &e, bool descending) const override
    {
        return e + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    QString isIntegerExpr(const QString &e) const override
    {
        return QStringLiteral("(CAST(%1 AS text) ~ '^[+-]?[0-9]+$')").arg(e);
    }
    QString counterPrimaryKey() const override
    {
        return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QString textType(int size) const override { return QStringLiteral("VARCHAR(%1)").arg(size); }
    QString memoType() const override { return QStringLiteral("TEXT"); }
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    QString booleanType() const override { return QStringLiteral("BOOLEAN"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP"); }
    QString alterTextColumnSql(const QString &t, const QString &c, int size) const override
    {
        return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
            .arg(quoteIdentifier(t), quoteIdentifier(c), size > 0 ? textType(size) : memoType());
    }
    QVariant booleanValue(bool value) const override { return QVariant(value); }
    QString resetCounterSql(const QString &t, const QString &c) const override
    {
        // The names are checked by the caller; as text literals their
        // quotes are doubled.
        QString quotedTable = quoteIdentifier(t);
        quotedTable.replace(QLatin1Char('\''), QStringLiteral("''"));
        QString column = c;
        column.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                              "COALESCE((SELECT MAX(%3) FROM %4), 0) + 1, false)")
            .arg(quotedTable, column, quoteIdentifier(c), quoteIdentifier(t));
    }

private:
    QString m_caseFreeCollation;
};

class SqlServerDialect final : public SqlDialect
{
public:
    DialectKind kind() const override { return DialectKind::SqlServer; }
    QString name() const override { return QStringLiteral("SQL Server"); }
    QString quoteIdentifier(const QString &n) const override { return quoteDoubled(n, '[', ']'); }
    QString limitPrefix(int rows) const override
    {
        return rows > 0 ? QStringLiteral("TOP %1 ").arg(rows) : QString();
    }
    QString limitSuffix(int) const override { return {}; }
    QString pageSuffix(int rows, qint64 offset) const override
    {
        return QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(rows);
    }
    // OFFSET needs an ORDER BY; ordering by a constant keeps the rows as the
    // subquery gives them.
    QString pageOfRowsSql(const QString &query, int rows, qint64 offset) const override
    {
        return QStringLiteral("SELECT * FROM (\n%1\n) AS %2 ORDER BY (SELECT NULL)")
                   .arg(query, quoteIdentifier(QStringLiteral("q"))) +
               pageSuffix(rows, offset);
    }
    QString concat(const QStringList &e) const override { return e.join(QStringLiteral(" + ")); }
    QString lowerExpr(const QString &e) const override { return QStringLiteral("LOWER(%1)").arg(e); }
    QString upperExpr(const QString &e) const override { return QStringLiteral("UPPER(%1)").arg(e); }
    // The server's case-insensitive collation decides "=" and LIKE; LIKE
    // has no escape character unless one is named.
    QString likeExpr(const QString &e) const override { return QStringLiteral("%1 LIKE ?").arg(e); }
    QString isIntegerExpr(const QString &e) const override
    {
        return QStringLiteral("(TRY_CAST(%1 AS int) IS NOT NULL)").arg(e);
    }
    QString counterPrimaryKey() const override { return QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY"); }
    QString returningClause(const QString &) const override { return {}; }
    QString textType(int size) const override { return QStringLiteral("NVARCHAR(%1)").arg(size); }
    QString memoType() const override { return QStringLiteral("NVARCHAR(MAX)"); }
    QString blobType() const override { return QStringLiteral("VARBINARY(MAX)"); }
    QString integerType() const override { return QStringLiteral("INT"); }
    QString booleanType() const override { return QStringLiteral("BIT"); }
    QString dateTimeType() const override { return QStringLiteral("DATETIME2"); }
    QString floatType() const override { return QStringLiteral("FLOAT"); }
    QString textOrEmptyExpr(const QString &e) const override
    {
        return QStringLiteral("COALESCE(CAST(%1 AS NVARCHAR(MAX)), '')").arg(e);
    }
    QString textExpr(const QString &e) const override { return QStringLiteral("CAST(%1 AS NVARCHAR(MAX))").arg(e); }
    QString addColumnSql(const QString &t, const QString &c, const QString &type) const override
    {
        return QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(quoteIdentifier(t), quoteIdentifier(c), type);
    }
    QString savepointSql(const QString &n) const override
    {
        return QStringLiteral("SAVE TRANSACTION %1").arg(quoteIdentifier(n));
    }
    QString releaseSavepointSql(const QString &) const override { return {}; }
    QString rollbackToSavepointSql(const QString &n) const override
    {
        return QStringLiteral("ROLLBACK TRANSACTION %1").arg(quoteIdentifier(n));
    }
    QString addTextColumnSql(const QString &t, const QString &c, int size) const override
    {
        return QStringLiteral("ALTER TABLE %1 ADD %2 %3")
            .arg(quoteIdentifier(t), quoteIdentifier(c), size > 0 ? textType(size) : memoType());
    }
    QString alterTextColumnSql(const QString &t, const QString &c, int size) const override
    {
        return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3")
            .arg(quoteIdentifier(t), quoteIdentifier(c), size > 0 ? textType(size) : memoType());
    }
};

// Access files read through mdbtools: plain SELECTs of one table only.
class MdbToolsDialect final : public SqlDialect
{
public:
    DialectKind kind() const override { return DialectKind::MdbTools; }
    QString name() const override { return QStringLiteral("Access (mdbtools)"); }
    QString quoteIdentifier(const QString &n) const override { return quoteDoubled(n, '[', ']'); }
    QString limitPrefix(int rows) const override
    {
        return rows > 0 ? QStringLiteral("TOP %1 ").arg(rows) : QString();
    }
    QString limitSuffix(int) const override { return {}; }
    // mdbtools' SQL has no subqueries.
    QString countRowsOfSql(const QString &) const override { return {}; }
    QString pageOfRowsSql(const QString &, int, qint64) const override { return {}; }
    QString concat(const QStringList &e) const override { return e.join(QStringLiteral(" & ")); }
    QString lowerExpr(const QString &e) const override { return QStringLiteral("LCASE(%1)").arg(e); }
    QString upperExpr(const QString &e) const override { return QStringLiteral("UCASE(%1)").arg(e); }
    QString likeExpr(const QString &e) const override { return QStringLiteral("%1 LIKE ?").arg(e); }
    QString isIntegerExpr(const QString &e) const override { return QStringLiteral("IsNumeric(%1)").arg(e); }
    QString counterPrimaryKey() const override { return QStringLiteral("COUNTER PRIMARY KEY"); }
    QString textType(int size) const override { return QStringLiteral("TEXT(%1)").arg(size); }
    QString memoType() const override { return QStringLiteral("MEMO"); }
    QString blobType() const override { return QStringLiteral("LONGBINARY"); }
    QString booleanType() const override { return QStringLiteral("YESNO"); }
    QString returningClause(const QString &) const override { return {}; }
    QString dateTimeType() const override { return QStringLiteral("DATETIME"); }
    QString addTextColumnSql(const QString &, const QString &, int) const override { return {}; }
    QString dropColumnSql(const QString &, const QString &) const override { return {}; }
    bool readOnly() const override { return true; }
};

} // namespace

std::unique_ptr<SqlDialect> MakeDialect(DialectKind kind)
{
    switch (kind) {
    case DialectKind::Sqlite:
        return std::make_unique<SqliteDialect>();
    case DialectKind::PostgreSql:
        return std::make_unique<PostgreSqlDialect>();
    case DialectKind::SqlServer:
        return std::make_unique<SqlServerDialect>();
    case DialectKind::MdbTools:
        return std::make_unique<MdbToolsDialect>();
    }
    return std::make_unique<SqliteDialect>();
}

} // namespace vantix::database
