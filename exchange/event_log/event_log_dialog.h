#pragma once

#include <QDialog>
#include <QIcon>
#include <QSqlError>
#include <QStyledItemDelegate>

class QTableView;

namespace vantix::database {
class DbConnection;
} // namespace vantix::database

// The log viewer: the record events of table "Log", newest first, read only.
// Its texts are Swedish in every language.
namespace vantix::exchange {

class EventLogModel;

// The log that could not be read: what and where, then why in the
// program's words (the lock, the lost server), else the driver's.
QString EventLogReadFailureText(database::DbConnection &connection, const QSqlError &error);
// Its first sentence alone: what could not be read, and where.
QString EventLogNotReadSentence(database::DbConnection &connection);

// "Ny person" ... "Skriv ut" for the codes 1 to 6; any other code gives "".
QString CardEventName(int code);
// The picture of an event code; an empty icon for a code without one.
QIcon CardEventIcon(int code);

// The event column: the event's icon, then its name.
class EventLogEventDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

class EventLogDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EventLogDialog(QWidget *parent = nullptr);
    // Opens the log (its rows are read as they are shown); false, after
    // the failure was told once, when the log cannot be read.
    bool load(database::DbConnection &connection);

    QTableView *grid() const { return m_grid; }
    EventLogModel *model() const { return m_model; }

private:
    void applyColumns();

    EventLogModel *m_model;
    QTableView *m_grid;
};

// Shows the log of the card database modally; a missing "Log" table or a
// failing query shows the error instead.
void ShowEventLog(database::DbConnection &connection);

} // namespace vantix::exchange
