/*
 * Builds and runs the person-match dialog. PersonCandidatesSql turns a list of PersonIDs and field
 * names into a query for the latest card of each person, and the dialog shows the rows in a
 * single-selection grid headed by the fields' labels. A stacked widget shows one of two button
 * rows depending on the page. ChooseMatchingPerson and ConfirmSamePerson each run the dialog
 * modally and map the button pressed, and the selected row, to a PersonID or -1.
 */
#include "database/cards/person_match_dialog.h"

#include "database/fields/card_fields.h"
#include "database/connection/db_connection.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace vantix::database {

// PersonID is always the first column, which selectedPersonId relies on; columns the table lacks,
// and duplicates, are left out without notice.
SqlFragment PersonCandidatesSql(DbConnection &connection, const QStringList &columns, const QString &personIds)
{
    const auto data = connection.quotedTable(QStringLiteral("Data"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("PersonID"));
    const auto cardId = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    if (!data || !person || !cardId)
        return SqlFragment::Failed(QStringLiteral("Data"));
    QStringList list{*person};
    for (const QString &column : columns)
        if (const auto quoted = connection.quotedColumn(QStringLiteral("Data"), column); quoted && !list.contains(*quoted))
            list << *quoted;
    QStringList marks;
    QVariantList values;
    // Only items that parse as integers become placeholders; for example, the items 12, abc and 7
    // give "?, ?" bound to 12 and 7.
    for (const QString &item : SplitItems(personIds)) {
        bool ok = false;
        const qint64 id = item.trimmed().toLongLong(&ok);
        if (ok) {
            marks << QStringLiteral("?");
            values << id;
        }
    }
    // With no usable ID the fragment fails, and the dialog opens with an empty grid.
    if (marks.isEmpty())
        return SqlFragment::Failed(QStringLiteral("PersonID"));
    const QString latest = connection.dialect().quoteIdentifier(QStringLiteral("latest"));
    // The subquery takes the largest CardID of each person under the alias "latest", so each
    // candidate appears once, by its latest card, ordered by CardID.
    return {QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) AND %5 IN (SELECT MAX(%6.%5) FROM %2 %6 GROUP BY %6.%3) "
                           "ORDER BY %5")
                .arg(list.join(QStringLiteral(", ")), *data, *person, marks.join(QStringLiteral(", ")), *cardId, latest),
            values,
            {}};
}

TdlgNewPersonMatch::TdlgNewPersonMatch(DbConnection &connection, CardFields &fields, const QString &personIds,
                                       Page page, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(page == Page::New ? TranslateText(QStringLiteral("The client exists already? Save this card as."),
                                                     QStringLiteral("Kunden finns redan? Spara detta kort som."))
                                     : TranslateText(QStringLiteral("Is this the same person?"),
                                                     QStringLiteral("Är detta samma person?")));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_grid = new QTableView(this);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid, 1);

    // The New page lists the client fields; the Same page lists the visible permit fields.
    const QString columnList = page == Page::New ? fields.ListClientFields(connection, true, false, true)
                                                 : fields.ListVisiblePermitFields(connection, true, false);
    const SqlFragment sql = PersonCandidatesSql(connection, SplitItems(columnList), personIds);
    // A failed fragment, prepare or exec leaves the model empty, and the dialog still opens.
    if (sql.ok()) {
        QSqlQuery q(connection.database());
        q.prepare(sql.text);
        for (const QVariant &v : sql.values)
            q.addBindValue(v);
        if (q.exec())
            m_model.setQuery(std::move(q));
    }
    // The fields' titles, as the card list shows them, not their column names.
    const QSqlRecord columns = m_model.record();
    for (int i = 0; i < columns.count(); ++i)
        m_model.setHeaderData(i, Qt::Horizontal, fields.GetFieldLabel(columns.fieldName(i)));
    m_grid->setModel(&m_model);
    // Same preselects the last row, the largest CardID; New preselects the first.
    if (m_model.rowCount() > 0)
        m_grid->selectRow(page == Page::Same ? m_model.rowCount() - 1 : 0);

    m_pages = new QStackedWidget(this);
    auto *newPage = new QWidget(m_pages);
    auto *newRow = new QHBoxLayout(newPage);
    newRow->addWidget(new QLabel(TranslateText(QStringLiteral("Save as"), QStringLiteral("Spara som")), newPage));
    m_result = new QComboBox(newPage);
    m_result->addItem(style()->standardIcon(QStyle::SP_FileIcon),
                      TranslateText(QStringLiteral("New client"), QStringLiteral("Ny kund")));
    m_result->addItem(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                      TranslateText(QStringLiteral("New permit"), QStringLiteral("Nytt tillstånd")));
    newRow->addWidget(m_result, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), newPage);
    ok->setDefault(true);
    auto *cancel = new QPushButton(TranslateText(QStringLiteral("Cancel"), QStringLiteral("Avbryt")), newPage);
    newRow->addWidget(ok);
    newRow->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *samePage = new QWidget(m_pages);
    auto *sameRow = new QHBoxLayout(samePage);
    sameRow->addStretch();
    auto *yes = new QPushButton(TranslateText(QStringLiteral("Yes"), QStringLiteral("Ja")), samePage);
    yes->setDefault(page == Page::Same);
    auto *no = new QPushButton(TranslateText(QStringLiteral("No"), QStringLiteral("Nej")), samePage);
    // Takes the caption from the first Cancel button, so both read alike in either language.
    auto *cancel2 = new QPushButton(cancel->text(), samePage); // a translated caption carries over
    sameRow->addWidget(yes);
    sameRow->addWidget(no);
    sameRow->addWidget(cancel2);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    // No closes with NoResult, which differs from both Accepted and Rejected.
    connect(no, &QPushButton::clicked, this, [this] { done(NoResult); });
    connect(cancel2, &QPushButton::clicked, this, &QDialog::reject);

    m_pages->addWidget(newPage);
    m_pages->addWidget(samePage);
    // Index 0 is the New row and index 1 the Same row, in the order they were added.
    m_pages->setCurrentIndex(page == Page::New ? 0 : 1);
    layout->addWidget(m_pages);
}

qint64 TdlgNewPersonMatch::selectedPersonId() const
{
    // Without a selection model or a selected row, the result is -1.
    const QModelIndexList rows = m_grid->selectionModel() ? m_grid->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty())
        return -1;
    // Column 0 holds the PersonID, as PersonCandidatesSql places it.
    return m_model.record(rows.first().row()).value(0).toLongLong();
}

bool ChooseMatchingPerson(DbConnection &connection, CardFields &fields, const QString &personIds, qint64 &choice)
{
    TdlgNewPersonMatch dialog(connection, fields, personIds, TdlgNewPersonMatch::Page::New);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Combo index 1 is "New permit" and takes the selected person, which is -1 with no row
    // selected; index 0, "New client", gives -1.
    choice = dialog.resultCombo()->currentIndex() == 1 ? dialog.selectedPersonId() : -1;
    return true;
}

bool ConfirmSamePerson(DbConnection &connection, CardFields &fields, const QString &personIds, qint64 &choice)
{
    TdlgNewPersonMatch dialog(connection, fields, personIds, TdlgNewPersonMatch::Page::Same);
    // There are three outcomes: Yes gives the selected PersonID, No gives -1, and anything else
    // gives false and leaves choice unchanged.
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        choice = dialog.selectedPersonId();
        return true;
    }
    if (result == TdlgNewPersonMatch::NoResult) {
        choice = -1;
        return true;
    }
    return false;
}

} // namespace vantix::database
