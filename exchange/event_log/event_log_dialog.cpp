#include "exchange/event_log/event_log_dialog.h"

#include "database/connection/db_connection.h"
#include "database/card_list/grid_columns.h"
#include "database/sql/query_runner.h"
#include "database/sql/sql_dialect.h"
#include "foundation/messages/message_boxes.h"
#include "resources/icons/program_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

constexpr int kIconLeft = 4;
constexpr int kIconTop = 2;
constexpr int kTextLeft = 18;
constexpr int kIconSize = 12;

} // namespace

QString CardEventName(int code)
{
    static const QStringList names{QStringLiteral("Ny person"),    QStringLiteral("Nytt kort"),
                                   QStringLiteral("Ändring"),      QStringLiteral("Ta bort kort"),
                                   QStringLiteral("Ta bort person"), QStringLiteral("Skriv ut")};
    return code >= 1 && code <= names.size() ? names[code - 1] : QString();
}

QIcon CardEventIcon(int code)
{
    static const QStringList icons{QStringLiteral("new-person"),   QStringLiteral("new-card"),
                                   QStringLiteral("changed"),      QStringLiteral("card-deleted"),
                                   QStringLiteral("person-deleted"), QStringLiteral("printed")};
    if (code < 1 || code > icons.size())
        return {};
    return ProgramIcon(QStringLiteral("event-log/") + icons[code - 1]);
}

QString EventLogEventDelegate::displayText(const QVariant &value, const QLocale &) const
{
    bool ok = false;
    const int code = value.toInt(&ok);
    return ok ? CardEventName(code) : QString();
}

void EventLogEventDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const bool current = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, current ? palette.highlight() : palette.base());
    const int code = index.data(Qt::EditRole).toInt();
    const QIcon icon = CardEventIcon(code);
    if (!icon.isNull())
        icon.paint(painter, QRect(option.rect.left() + kIconLeft, option.rect.top() + kIconTop, kIconSize, kIconSize));
    painter->setPen(current ? palette.highlightedText().color() : palette.text().color());
    const QRect text = option.rect.adjusted(kTextLeft, kIconTop, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, displayText(index.data(), {}));
    painter->restore();
}

EventLogDialog::EventLogDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgLog"));
    setWindowTitle(QStringLiteral("Logg"));
    resize(560, 420);
    auto *layout = new QVBoxLayout(this);
    m_source = new QSqlQueryModel(this);
    m_model = new database::GridDataModel(this);
    m_model->setSourceModel(m_source);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dgLog"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(QStringLiteral("Stäng"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
}

bool EventLogDialog::load(database::DbConnection &connection)
{
    const auto table = connection.tableName(QStringLiteral("Log"));
    const auto id = table ? connection.columnName(*table, QStringLiteral("LogID")) : std::nullopt;
    database::SelectQuery select;
    // A database without the table still runs the query, so its error is shown.
    select.from = connection.dialect().quoteIdentifier(table.value_or(QStringLiteral("Log")));
    select.orderBy = connection.dialect().quoteIdentifier(id.value_or(QStringLiteral("LogID"))) + QStringLiteral(" DESC");
    std::unique_ptr<QSqlQuery> query;
    if (!database::OpenQuery(connection, select.render(connection.dialect()), query))
        return false;
    m_source->setQuery(std::move(*query));
    while (m_source->canFetchMore())
        m_source->fetchMore();
    database::ApplyGridColumnSettings(QStringLiteral("Event=100;LogDate=110;LogUser=120;CardID=110"),
                                      QStringLiteral("Event=Händelse;LogDate=Datum;LogUser=Användare;CardID=KortID;"
                                                     "Client=Kundnr"),
                                      QStringLiteral("LogID;Client"), 50, m_model, m_grid);
    const int eventColumn = m_model->fieldColumn(QStringLiteral("Event"));
    if (eventColumn >= 0)
        m_grid->setItemDelegateForColumn(eventColumn, new EventLogEventDelegate(m_grid));
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    return true;
}

void ShowEventLog(database::DbConnection &connection)
{
    EventLogDialog dialog(QApplication::activeWindow());
    if (dialog.load(connection))
        dialog.exec();
}

} // namespace vantix::exchange
