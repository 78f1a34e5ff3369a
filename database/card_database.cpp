#include "database/card_database.h"
#include "foundation/language/language.h"

#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "database/cards/notes.h"
#include "database/projects/project_settings.h"
#include "database/sql/query_runner.h"
#include "database/grid_pages/key_list.h"
#include "database/cards/record_operations.h"
#include "database/card_list/search_index.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

#include <QSqlRecord>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {

void info(const QString &text)
{
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vantix")
                                                                        : QCoreApplication::applicationName();
    ShowMessage({title, text, MbOk | MbIconInformation});
}

QString couldNotOpen()
{
    return TranslateText(QStringLiteral("Could not open the database"),
                         QStringLiteral("Kunde inte öppna databasen"));
}

// A new database starts with the grid setup a project starts with: the
// default labels, hidden columns and widths (50 pixels where none is given).
void SeedFieldSettings(DbConnection &connection)
{
    CardFields defaults;
    if (const TableInfo *data = connection.catalogue().table(QStringLiteral("Data")))
        for (const QString &column : data->columnNames())
            if (IndexOfPropName(column, defaults.fieldWidths) < 0)
                defaults.fieldWidths = SetPropValue(column, QStringLiteral("50"), defaults.fieldWidths);
    defaults.SaveFieldSettings(connection);
}

// SQLite files whose card list met a read error in this run: they get an
// integrity check when they are opened again.
QStringList &FilesWithReadErrors()
{
    static QStringList files;
    return files;
}

bool SameFragment(const SqlFragment &a, const SqlFragment &b)
{
    return a.text == b.text && a.values == b.values && a.error == b.error;
}

} // namespace

CardDatabase::CardDatabase()
{
    // A grid's title click sorts the list in the database, not in memory.
    m_cardList.setSortHandler([this](const QString &sortText) { SortCardList(sortText); });
    m_cardList.setReadErrorHandler(
        [this](const QSqlError &error, const QString &reason) { ReportListReadError(error, reason); });
    // Rows read again after a lock: another lock is told again.
    QObject::connect(&m_cardList, &PagedTableModel::unreadRowsRead, [this] { m_listReadErrorShown = false; });
}

void CardDatabase::ReportListReadError(const QSqlError &error, const QString &reason)
{
    // Once per list: the grid asks again for every row it lacks.
    if (!m_connection || m_listReadErrorShown)
        return;
    m_listReadErrorShown = true;
    const QString file = m_connection->details().databaseName;
    QString lines = ErrorLines(error, QStringLiteral("Vantix"));
    if (lines.isEmpty())
        lines = error.text();
    // A broken connection to the server is told as that, with the way back.
    // Only the connection itself says so: SQLite calls a row it cannot read
    // (a damaged file) a connection error too, and keeps its own reason.
    lines = reason.isEmpty() ? DbFailureReason(*m_connection, error, lines) : reason;
    info(TranslateText(QStringLiteral("The card list could not be read from the database %1."),
                       QStringLiteral("Kortlistan kunde inte läsas från databasen %1."))
             .arg(file) +
         QStringLiteral("\r\n\r\n") + lines);
    if (m_connection->dialect().kind() == DialectKind::Sqlite && !FilesWithReadErrors().contains(file))
        FilesWithReadErrors() << file;
}

void CardDatabase::CheckAfterReadError()
{
    const QString file = m_connection->details().databaseName;
    if (m_connection->dialect().kind() != DialectKind::Sqlite || !FilesWithReadErrors().contains(file))
        return;
    FilesWithReadErrors().removeAll(file);
    QSqlQuery q(m_connection->database());
    QStringList result;
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        result << q.lastError().text();
    while (q.next())
        result << q.value(0).toString();
    if (q.lastError().isValid() && result.isEmpty())
        result << q.lastError().text();
    info(TranslateText(QStringLiteral("Check of the database %1 after a read error:"),
                       QStringLiteral("Kontroll av databasen %1 efter ett läsfel:"))
             .arg(file) +
         QStringLiteral("\r\n\r\n") + result.join(QStringLiteral("\r\n")));
}

CardDatabase::~CardDatabase()
{
    CloseCardDatabase();
}

bool CardDatabase::setProject(const QString &projectFolder, const QString &projectName,
                              const QString &programFolder)
{
    m_projectFolder = projectFolder;
    m_projectName = projectName;
    m_programFolder = programFolder;
    const ProjectDatabaseSettings settings = ReadProjectDatabaseSettings(projectFolder);
    databaseName = settings.name;
    databaseUserId = settings.userId;
    databasePassword = settings.password;
    if (!settings.error.isEmpty()) {
        info(settings.error);
        return false;
    }
    return true;
}

bool CardDatabase::OpenCardDatabase(bool full)
{
    bool result = false;
    CloseCardDatabase();
    m_databaseIsMdb =
        DatabaseFileExtension(databaseName).compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0;
    m_fields.clearCaches();
    m_logTableExists = false;
    InvalidateRowCountCache();

    ProjectDatabase location;
    if (m_projectFolder.isEmpty()) {
        location.setting = databaseName;
        const QString ext = DatabaseFileExtension(databaseName).toLower();
        if (GetDatabaseKind(databaseName) == KindFile &&
            (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")))
            location.error = AccessDatabaseMustBeConverted(databaseName);
    } else
        location = LocateProjectDatabase(m_projectFolder, m_projectName, databaseName, m_programFolder);
    m_openedSetting = location.setting;
    if (!location.error.isEmpty()) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") + location.error);
        return false;
    }
    // A folder is no database (ODBC would call it an unknown data source).
    if (const QFileInfo named(location.setting);
        (named.isAbsolute() || location.setting.contains(QLatin1Char('/'))) && named.isDir()) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") +
             TranslateText(QStringLiteral("The database name %1 is a folder, not a database."),
                           QStringLiteral("Databasnamnet %1 är en mapp, inte en databas."))
                 .arg(location.setting));
        return false;
    }
    const ConnectionSpec details = BuildConnectionSpec(location.setting, databaseUserId, databasePassword);
    // Only a database the program creates itself gets the schema: an empty
    // file found as the project's database is not taken for a new one.
    if (details.type == SourceType::Sqlite && !m_projectFolder.isEmpty() && !location.create &&
        QFileInfo(details.databaseName).isFile() && QFileInfo(details.databaseName).size() == 0) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") +
             TranslateText(QStringLiteral("The database %1 is an empty file."),
                           QStringLiteral("Databasen %1 är en tom fil."))
                 .arg(details.databaseName));
        return false;
    }
    // SQLite would quietly make a new, empty file for a mistyped name: only
    // the project's own default database is ever created here.
    if (details.type == SourceType::Sqlite && !location.create && !QFileInfo::exists(details.databaseName)) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") +
             TranslateText(QStringLiteral("The database %1 does not exist."),
                           QStringLiteral("Databasen %1 finns inte."))
                 .arg(details.databaseName));
        return false;
    }
    QString error;
    m_connection = DbConnection::OpenForCards(details, &error);
    if (!m_connection) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") + error);
        return false;
    }
    const DialectKind kind = m_connection->dialect().kind();
    // A schema that could not be read (another connection holding the lock
    // past the wait) is no new database.
    m_connection->catalogue();
    if (!m_connection->catalogueError().isEmpty()) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") + m_connection->catalogueError());
        return false;
    }
    // A database without "Data" is new: it gets the whole schema. Tables
    // missing from an existing database are created by the table copy.
    if ((kind == DialectKind::Sqlite || kind == DialectKind::PostgreSql) &&
        !m_connection->tableExists(QStringLiteral("Data"))) {
        if (!EnsureCardSchema(*m_connection, &error)) {
            info(couldNotOpen() + QStringLiteral("\r\n\r\n") + error);
            return false;
        }
        SeedFieldSettings(*m_connection);
    }
    if (!m_connection->dialect().readOnly()) {
        int merged = 0;
        QString notesError;
        if (!EnsureUniqueNoteKeys(*m_connection, &merged, &notesError))
            info(TranslateText(QStringLiteral("The notes could not be given a unique key."),
                               QStringLiteral("Anteckningarna kunde inte få en unik nyckel.")) +
                 QStringLiteral("\r\n\r\n") + notesError);
        else if (merged > 0)
            info(TranslateText(QStringLiteral("%1 duplicate notes were merged; the newest text of each was kept."),
                               QStringLiteral("%1 dubbla anteckningar slogs ihop; den nyaste texten behölls."))
                     .arg(merged));
    }
    CheckAfterReadError();
    // The input rules of the card table's columns live in its "fields"
    // table; they follow the database through every reopen.
    OpenPropertiesTable(m_connection.get(), 1);
    if (full) {
        // A database made before the search index, or whose columns changed
        // under another program, gets it now; without it the search scans.
        EnsureSearchIndex(*m_connection);
        m_fields.LoadFieldSettings(*m_connection);
        result = RefreshCardList();
    } else {
        const auto data = m_connection->quotedTable(QStringLiteral("Data"));
        std::unique_ptr<QSqlQuery> q;
        result = data &&
                 OpenQuery(*m_connection, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 2").arg(*data), {}, {}},
                           q, true) &&
                 q->record().count() > 1;
    }
    if (!result)
        info(couldNotOpen());
    m_logTableExists = m_connection->isOpen() && m_connection->tableExists(QStringLiteral("log"));
    return result;
}

void CardDatabase::LetGoOfShownCards()
{
    if (m_modelsFilled) {
        m_cardList.clear();
        m_personCards.clear();
    }
    m_currentRow = 0;
    m_shown.Clear();
}

// Everything bound to the open connection (the two models here, the field
// input rules) is let go here and bound again by OpenCardDatabase, so a close,
// the same project reopened, another project or another connection leaves
// nothing working on the old connection.
void CardDatabase::CloseCardDatabase()
{
    // Emptied while their connection still exists, and only once: a model
    // emptied a second time after its connection went would reach the gone
    // driver.
    if (m_modelsFilled) {
        m_cardList.clear();
        m_personCards.clear();
        m_modelsFilled = false;
    }
    m_shown.Clear();
    if (m_connection)
        ClosePropertiesTable(*m_connection);
    m_connection.reset();
}

bool CardDatabase::ReadyForCommand()
{
    if (!m_connection)
        return false;
    if (m_connection->lost()) {
        info(ConnectionLostText());
        return false;
    }
    return m_connection->isOpen();
}

bool CardDatabase::CreateLogTable()
{
    if (m_logTableExists)
        return true;
    if (!m_connection)
        return false;
    if (!ExecuteSql(*m_connection, {CreateLogTableSql(m_connection->dialect()), {}, {}}, true)) {
        info(TranslateText(QStringLiteral("Failed to create the log table"),
                           QStringLiteral("Misslyckades att skapa log-tabell")) +
             QStringLiteral("\r\n\r\n") + LastQueryError());
        return false;
    }
    m_connection->refreshCatalogue();
    m_logTableExists = true;
    return true;
}

SqlNames CardDatabase::dataNames() const
{
    return SqlNames(m_connection->dialect(), m_connection->catalogue(), QStringLiteral("Data"));
}

QStringList CardDatabase::VisibleCardColumns()
{
    CardColumns columns;
    if (m_connection)
        if (const TableInfo *data = m_connection->catalogue().table(QStringLiteral("Data")))
            for (const ColumnInfo &c : data->columns)
                columns.push_back({c.name, c.fieldType, c.readOnly()});
    return m_fields.ListCardFields(columns, false, 0).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

bool CardDatabase::RefreshCardList()
{
    if (!m_connection)
        return false;
    const SqlNames names = dataNames();
    const SqlFragment group =
        BuildGroupCondition(names, listControls.groupIndex, listControls.groupText, archiveGroup);
    const SqlFragment where =
        BuildCardFilter(names, VisibleCardColumns(), listControls.filters, group, listControls.view,
                        [this](const QString &column) { return m_fields.GetFieldLabel(column); });
    return RunCardQuery(where);
}

CardListQuery CardDatabase::CardListStatement(const SqlFragment &where)
{
    CardListQuery query;
    if (!m_connection)
        return query;
    const SqlDialect &d = m_connection->dialect();
    const auto data = m_connection->quotedTable(QStringLiteral("Data"));
    const auto images = m_connection->quotedTable(QStringLiteral("Images"));
    const auto person = m_connection->quotedColumn(QStringLiteral("Data"), QStringLiteral("PersonID"));
    const auto key = m_connection->quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    const auto keyField = m_connection->columnName(QStringLiteral("Data"), QStringLiteral("CardID"));
    if (!data || !images || !person || !key || !keyField)
        return query;
    if (IndexOfItem(QString::fromLatin1(kPhotoExistsColumn), m_fields.systemHiddenFields) < 0)
        m_fields.systemHiddenFields = AppendItem(QString::fromLatin1(kPhotoExistsColumn),
                                                 m_fields.systemHiddenFields, QStringLiteral("\t"));
    const QString alias = d.quoteIdentifier(QStringLiteral("i"));
    query.columns =
        QStringLiteral("%1.*, %2.%3 AS %4")
            .arg(*data, alias, *person, d.quoteIdentifier(QString::fromLatin1(kPhotoExistsColumn)));
    query.from = QStringLiteral("%1 LEFT JOIN %2 %3 ON %1.%4 = %3.%4").arg(*data, *images, alias, *person);
    query.table = *data;
    query.key = *key;
    query.keyField = *keyField;
    query.condition = where;
    query.rules = userDbRules;
    const SqlFragment restriction = AddUserRuleFilter(where, userDbRules);
    if (!restriction.ok()) {
        query.where.text = QStringLiteral("(1 = 2)");
        query.refused = restriction.error;
    } else if (!restriction.isEmpty())
        query.where = {QLatin1Char('(') + restriction.text + QLatin1Char(')'), restriction.values, {}};
    else if (!showAllRecords)
        query.where.text = QStringLiteral("(1 = 2)");
    const QString sortField = m_fields.GetSortField().trimmed();
    if (!sortField.isEmpty()) {
        const auto column = m_connection->quotedColumn(QStringLiteral("Data"), sortField);
        const auto stored = m_connection->columnName(QStringLiteral("Data"), sortField);
        if (column && stored) {
            query.sortColumn = *column;
            query.sortField = *stored;
            query.sortIsText = dataNames().isTextColumn(*stored);
            query.descending =
                m_fields.sortText.trimmed().endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive);
        }
    }
    return query;
}

SqlFragment CardDatabase::CardQuerySql(const SqlFragment &where)
{
    const CardListQuery query = CardListStatement(where);
    if (query.from.isEmpty())
        return SqlFragment::Failed(couldNotOpen());
    return query.statement(m_connection->dialect());
}

SqlFragment CardDatabase::cardQueryRestriction() const
{
    const CardListQuery &shown = m_cardList.query();
    // Rows read under another user's rules are none of this user's cards.
    if (shown.from.isEmpty() || !SameFragment(shown.rules, userDbRules))
        return {QStringLiteral("(1 = 2)"), {}, {}};
    return shown.where;
}

bool CardDatabase::RunCardQuery(const SqlFragment &where)
{
    if (!m_connection)
        return false;
    const CardListQuery query = CardListStatement(where);
    if (!query.refused.isEmpty())
        info(query.refused);
    if (query.from.isEmpty())
        return false;
    m_modelsFilled = true;
    const int shownRow = m_currentRow;
    m_currentRow = 0;
    // Rows are read page by page as the grid shows them.
    m_listReadErrorShown = false;
    const bool ok = m_cardList.setQuery(*m_connection, query);
    if (!ok && m_cardList.rowCount() > 0)
        m_currentRow = shownRow; // the list was kept as it was
    if (!ok) {
        // What is read beside a list the lock refused waits the short wait:
        // a search refused over an empty list (a change of user) costs one
        // whole wait, not one for each read after it.
        if (m_connection->dialect().isBusyError(m_cardList.queryError().nativeErrorCode()))
            m_cardList.setRefusedBeside(true);
        ReportListReadError(m_cardList.queryError());
    }
    if (ok) {
        ShowCurrentPersonCards();
        return true;
    }
    // What held the list most likely holds the person's cards too: one
    // short wait for them, not a second whole one.
    ShortLockWait shortWait(*m_connection);
    ShowCurrentPersonCards();
    return false;
}

bool CardDatabase::SortCardList(const QString &sortText)
{
    if (!m_connection)
        return false;
    QVariant current;
    if (m_currentRow >= 0 && m_currentRow < m_cardList.rowCount())
        current = m_cardList.record(m_currentRow).value(m_cardList.query().keyField);
    const QString earlierSort = m_fields.sortText;
    m_fields.sortText = sortText.trimmed();
    // A list that shows no query's rows has none to sort; the order holds
    // for the next search.
    if (m_cardList.query().from.isEmpty())
        return false;
    const bool ok = RunCardQuery(m_cardList.query().condition);
    // Rows kept through a refused sort are in the earlier order, and so is
    // the next search.
    if (!ok)
        m_fields.sortText = earlierSort;
    if (ok && !current.isNull()) {
        // Row 0 is current after the reopen already.
        const int row = m_cardList.rowOfCard(current.toLongLong());
        if (row > 0) {
            m_currentRow = row;
            ShowCurrentPersonCards();
        }
    }
    return ok;
}

void CardDatabase::ShownReadsEnded()
{
    // Read again after a refusal: another lock is told again.
    if (m_shown.ShowingEnded())
        m_listReadErrorShown = false;
}

bool CardDatabase::RemoveGoneCards()
{
    const ShownCardReads::Removal removal = m_shown.RemoveGone(m_currentRow);
    m_currentRow = removal.currentRow;
    return removal.currentGone;
}

ShownCardReads::ShownAgain CardDatabase::ReadShownRowsAgain(const ShownCardReads::ShownRows &shown, bool shortWait)
{
    if (!isOpen()) {
        ShownCardReads::ShownAgain none;
        none.currentRow = m_currentRow;
        return none;
    }
    return tookShownAgain(
        m_shown.ReadShownAgain(*m_connection, m_personCards, userDbRules, shown, shortWait));
}

ShownCardReads::ShownAgain CardDatabase::RetryShownReads(const ShownCardReads::ShownRows &shown, bool held)
{
    // Nothing to read again without a database: the retry ends.
    if (!isOpen()) {
        ShownCardReads::ShownAgain none;
        none.currentRow = m_currentRow;
        none.done = true;
        return none;
    }
    return tookShownAgain(m_shown.Retry(*m_connection, m_personCards, userDbRules, shown, held));
}

ShownCardReads::ShownAgain CardDatabase::tookShownAgain(ShownCardReads::ShownAgain again)
{
    m_currentRow = again.currentRow;
    tookShowing(again.showing);
    return again;
}

void CardDatabase::tookShowing(const ShownCardReads::Showing &showing)
{
    // A lock told again by the showing: the list's next refusal is told too.
    if (showing.lockToldAgain)
        m_listReadErrorShown = false;
}

bool CardDatabase::ShowCurrentPersonCards()
{
    // Emptied at a close even when its read failed part-way.
    m_modelsFilled = m_modelsFilled || m_connection != nullptr;
    const bool ok = m_shown.ReadRowsPersonCards(m_connection.get(), m_personCards, m_currentRow, userDbRules);
    if (MainWindowServices *window = GetMainWindowServices())
        window->ShowCurrentCard();
    else
        ShownReadsEnded();
    return ok;
}

ShownCardReads::Showing CardDatabase::ShowCard(int personCardRow)
{
    ShownCardReads::Showing showing = m_shown.Show(*m_connection, m_personCards, personCardRow);
    tookShowing(showing);
    return showing;
}

bool CardDatabase::LocateCard(const QString &column, const QString &value)
{
    if (!m_connection || m_cardList.rowCount() == 0 || m_cardList.record().indexOf(column) < 0)
        return false;
    const CardListQuery &query = m_cardList.query();
    int row = -1;
    if (SameTextCI(column, query.keyField)) {
        bool number = false;
        const qint64 cardId = value.trimmed().toLongLong(&number);
        if (number)
            row = m_cardList.rowOfCard(cardId);
    } else if (const auto quoted = m_connection->quotedColumn(QStringLiteral("Data"), column)) {
        const QString qualified = query.table + QLatin1Char('.') + *quoted;
        row = m_cardList.firstRowWhere({m_connection->dialect().equalsIgnoringCase(qualified), {value}, {}});
    }
    if (row < 0)
        return false;
    m_currentRow = row;
    ShowCurrentPersonCards();
    return true;
}

DistinctValues CardDatabase::GetDistinctValues(const QString &column, const SqlFragment &where, bool ordered)
{
    DistinctValues answer;
    if (!m_connection)
        return answer;
    answer.databaseName = m_connection->details().databaseName;
    const auto data = m_connection->quotedTable(QStringLiteral("Data"));
    const auto quoted = m_connection->quotedColumn(QStringLiteral("Data"), column);
    const SqlFragment condition = AddUserRuleFilter(where, userDbRules);
    if (!data || !quoted || !condition.ok())
        return answer;
    SelectQuery query;
    query.distinct = true;
    query.columns = *quoted;
    query.from = *data;
    query.where = condition;
    if (ordered)
        query.orderDistinctBy(dataNames().sortColumn(column).value_or(*quoted));
    const auto failed = [&](const QSqlError &error) {
        answer.values.clear();
        answer.read = false;
        answer.error = error;
        answer.reason = DbFailureReason(*m_connection, error, DriverErrorText(error.text()));
        return answer;
    };
    QSqlQuery q(m_connection->database());
    if (!RunForward(q, query.render(m_connection->dialect())))
        return failed(q.lastError());
    DistinctTexts texts(answer.values);
    while (q.next())
        texts.add(q.value(0));
    if (q.lastError().isValid())
        return failed(q.lastError());
    return answer;
}

QString CardDatabase::FindFirstMatch(const QString &column, const QString &prefix)
{
    if (!m_connection)
        return {};
    const auto data = m_connection->quotedTable(QStringLiteral("Data"));
    const auto quoted = m_connection->quotedColumn(QStringLiteral("Data"), column);
    if (!data || !quoted)
        return {};
    const SqlFragment like{
        m_connection->dialect().likeIgnoringCase(*quoted), {prefix + QLatin1Char('%')}, {}};
    const SqlFragment condition = AddUserRuleFilter(like, userDbRules);
    if (!condition.ok())
        return {};
    SelectQuery query;
    query.columns = *quoted;
    query.from = *data;
    query.where = condition;
    query.orderBy = *quoted;
    query.limit = 1;
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(*m_connection, query.render(m_connection->dialect()), q, true) || !q->next())
        return {};
    return q->value(0).toString();
}

bool CardDatabase::ShowPersonCards(qint64 personId, QSqlError *error)
{
    if (!m_connection)
        return false;
    m_modelsFilled = true;
    return ShownCardReads::ReadPersonCards(*m_connection, m_personCards, personId, userDbRules, error);
}

} // namespace vantix::database
