#pragma once

#include "database/sql/sql_query.h"

#include <QDialog>
#include <QSqlQueryModel>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTableView;

// The person-match dialog: "is the incoming card one of these persons?"
// (page New: "Ny kund" or "Nytt tillstånd") and "are these one person?"
// (page Same: Ja / Nej / Avbryt). The grid lists the latest card of each
// candidate.
namespace vantix::database {

class CardFields;
class DbConnection;

// "PersonID" and the columns, the latest card of each listed person.
SqlFragment PersonCandidatesSql(DbConnection &connection, const QStringList &columns, const QString &personIds);

class TdlgNewPersonMatch : public QDialog
{
public:
    enum class Page { New, Same };
    TdlgNewPersonMatch(DbConnection &connection, CardFields &fields, const QString &personIds, Page page,
                       QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QComboBox *resultCombo() const { return m_result; }
    int candidateRows() const { return m_model.rowCount(); }
    // The PersonID of the grid's selected row; -1 without one.
    qint64 selectedPersonId() const;
    // The button pressed: QDialog::Accepted for OK/Ja, 2 for Nej, Rejected for Avbryt.
    static constexpr int NoResult = 2;

private:
    QSqlQueryModel m_model;
    QTableView *m_grid = nullptr;
    QComboBox *m_result = nullptr;
    QStackedWidget *m_pages = nullptr;
};

// OK with "Nytt tillstånd" gives the selected PersonID, OK with "Ny kund"
// -1; false on Cancel (choice unchanged).
bool ChooseMatchingPerson(DbConnection &connection, CardFields &fields, const QString &personIds, qint64 &choice);
// "Ja" gives the selected PersonID, "Nej" -1 (both true); false on Cancel.
bool ConfirmSamePerson(DbConnection &connection, CardFields &fields, const QString &personIds, qint64 &choice);

} // namespace vantix::database
