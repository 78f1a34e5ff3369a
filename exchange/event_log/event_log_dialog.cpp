/*
 * Builds the read-only log viewer: the failure texts, names and icons for the six card event
 * codes, a delegate that draws the event column, and the dialog. ShowEventLog makes the dialog
 * over the active window and runs it only when load succeeds. load opens the model first, because
 * applyColumns plans the columns from the field names that open read. It then puts the delegate on
 * the Event column.
 */
#include "exchange/event_log/event_log_dialog.h"

#include "database/card_list/grid_columns.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "exchange/event_log/event_log_model.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "resources/icons/program_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// Pixel places inside an event cell: a 12 by 12 icon at 4 across and 2 down, and the text from 18
// across, clear of the icon.
constexpr int kIconLeft = 4;
constexpr int kIconTop = 2;
constexpr int kTextLeft = 18;
constexpr int kIconSize = 12;

} // namespace

QString EventLogReadFailureText(database::DbConnection &connection, const QSqlError &error)
{
    // The first sentence is the same one that load gives the model as its unread subject.
    return database::ReadFailureText(connection, EventLogNotReadSentence(connection), error);
}

QString EventLogNotReadSentence(database::DbConnection &connection)
{
    return TranslateText(QStringLiteral("The log could not be read from the database %1."),
                         QStringLiteral("Loggen kunde inte läsas från databasen %1."))
        .arg(connection.details().databaseName);
}

QString CardEventName(int code)
{
    static const QStringList names{QStringLiteral("Ny person"),    QStringLiteral("Nytt kort"),
                                   QStringLiteral("Ändring"),      QStringLiteral("Ta bort kort"),
                                   QStringLiteral("Ta bort person"), QStringLiteral("Skriv ut")};
    // Codes are 1-based: code 3 gives names[2], "Ändring", while 0, 7 or a negative code gives an
    // empty string.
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
    // A value that converts to an int is taken as a code, so a code outside 1 to 6 shows as an
    // empty cell.
    bool ok = false;
    const int code = value.toInt(&ok);
    if (ok)
        return CardEventName(code);
    // A row that could not be read says so here too, as in its other columns.
    const QString text = value.toString();
    return text == database::PagedTableModel::NotReadText() ? text : QString();
}

void EventLogEventDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const bool current = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    // save and restore keep the pen set below from reaching cells drawn later with the same
    // painter.
    painter->save();
    painter->fillRect(option.rect, current ? palette.highlight() : palette.base());
    // The icon comes from the edit-role value, and the text from displayText on the display-role
    // value.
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
    m_model = new EventLogModel(this);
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
    // The subject is set before open, so it is in place for every page the model reads afterwards.
    m_model->setUnreadSubject(EventLogNotReadSentence(connection));
    if (!m_model->open(connection)) {
        // The failure is shown here, once, so the caller only needs to skip exec when this returns
        // false.
        ShowMessage({ApplicationTitle(), EventLogReadFailureText(connection, m_model->readError()), MbIconWarning});
        return false;
    }
    applyColumns();
    const int eventColumn = m_model->fieldColumn(QStringLiteral("Event"));
    // Parented to the grid, the delegate is deleted with it; a table without an Event column gets
    // no delegate.
    if (eventColumn >= 0)
        m_grid->setItemDelegateForColumn(eventColumn, new EventLogEventDelegate(m_grid));
    // An empty log is left with no row selected.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    return true;
}

void EventLogDialog::applyColumns()
{
    // Plans the columns from the field names that open read and from fixed lists, such as the
    // width Event=100 and the caption Event=Händelse.
    const auto plan = database::PlanGridColumnLayout(
        m_model->fieldNames(), QStringLiteral("Event=100;LogDate=110;LogUser=120;CardID=110"),
        QStringLiteral("Event=Händelse;LogDate=Datum;LogUser=Användare;CardID=KortID;Client=Kundnr"),
        QStringLiteral("LogID;Client"), 50, {});
    QHeaderView *header = m_grid->horizontalHeader();
    for (int visual = 0; visual < int(plan.size()); ++visual) {
        const database::GridColumnLayout &column = plan[size_t(visual)];
        const int logical = m_model->fieldColumn(column.field);
        if (logical < 0)
            continue;
        // Each planned column is moved to its plan position in turn; visualIndex is asked anew
        // each time because earlier moves shift the sections.
        header->moveSection(header->visualIndex(logical), visual);
        // An empty label keeps the header text the model already has.
        if (!column.label.isEmpty())
            m_model->setHeaderData(logical, Qt::Horizontal, column.label);
        if (column.visible) {
            header->showSection(logical);
            header->resizeSection(logical, column.width);
        } else {
            header->hideSection(logical);
        }
    }
}

void ShowEventLog(database::DbConnection &connection)
{
    // The dialog lives on the stack, and exec runs only after a successful load, since a failed
    // load has already shown its message.
    EventLogDialog dialog(QApplication::activeWindow());
    if (dialog.load(connection))
        dialog.exec();
}

} // namespace vantix::exchange
