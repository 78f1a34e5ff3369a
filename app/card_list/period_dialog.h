#pragma once

#include "app/card_list/period_picker.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

// The period picker: an interval, a year, a month, a week or a day.
namespace vantix::app {

// Set by the main window: the picker's back panel takes the window colour.
bool &PeriodPickerLight();

class PeriodDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PeriodDialog(QWidget *parent = nullptr);

    void fill(const PeriodView &view);
    PeriodView view() const;
    // The OK check: the shown page's text must give a period.
    bool confirm();

    void pickDate(QLineEdit *edit);
    void pickMonth();
    void pickWeek();

    QTabWidget *pages() const { return m_pages; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QSpinBox *yearBox() const { return m_year; }
    QLineEdit *monthEdit() const { return m_month; }
    QLineEdit *weekEdit() const { return m_week; }
    QLineEdit *dayEdit() const { return m_day; }

private:
    // A page of one edit with a "..." button.
    QLineEdit *addEditPage(const QString &title, const char *labelName, const QString &caption,
                           const char *editName, const char *buttonName, QToolButton *&button);

    QTabWidget *m_pages;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QSpinBox *m_year;
    QLineEdit *m_month;
    QLineEdit *m_week;
    QLineEdit *m_day;
};

// True on OK with both dates replaced; Cancel leaves them.
bool AskPeriod(QString &from, QString &to);

} // namespace vantix::app
