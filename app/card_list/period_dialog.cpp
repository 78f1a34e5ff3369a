/*
 * Builds the period picker as a modal dialog with five tabs in the order of PeriodPage, so the tab
 * index read back in view() is the page. fill() writes a PeriodView into every page's edit and
 * selects its page, and view() reads them all back. confirm() keeps the dialog open unless
 * PeriodOfView accepts the shown page. Each "..." button opens a database picker and writes the
 * choice back in the text form that page parses. AskPeriod ties these together: it detects the
 * page from the current dates, runs the dialog and turns the accepted view back into two dates.
 */
#include "app/card_list/period_dialog.h"

#include "database/dates/date_dialog.h"
#include "foundation/dates/date_time_value.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

// Gives the label an object name so it can be found by that name.
QLabel *Label(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit *Edit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QToolButton *PickButton(const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

} // namespace

// A function-local static shared by every dialog. It is read only in the constructor, so a change
// affects dialogs built afterwards, not one already open.
bool &PeriodPickerLight()
{
    static bool light = false;
    return light;
}

PeriodDialog::PeriodDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgGetPeriod"));
    setWindowTitle(QStringLiteral("Period"));
    auto *layout = new QVBoxLayout(this);
    auto *back = new QWidget(this);
    back->setObjectName(QStringLiteral("paBack"));
    if (PeriodPickerLight()) {
        back->setAutoFillBackground(true);
        back->setBackgroundRole(QPalette::Base);
    }
    auto *backLayout = new QVBoxLayout(back);
    m_pages = new QTabWidget(back);
    m_pages->setObjectName(QStringLiteral("pcPeriodType"));
    backLayout->addWidget(m_pages);
    layout->addWidget(back);

    // The interval tab must be added first and the year tab second, with month, week and day added
    // after them through addEditPage. view() casts the tab index straight to PeriodPage, so
    // reordering these addTab calls would make the dialog misread its pages.
    auto *interval = new QWidget(m_pages);
    auto *intervalGrid = new QGridLayout(interval);
    m_from = Edit("edFrom", interval);
    m_to = Edit("edTom", interval);
    auto *fromButton = PickButton("btFrom", interval);
    auto *toButton = PickButton("btTom", interval);
    intervalGrid->addWidget(Label("laFrom", QStringLiteral("From"), interval), 0, 0);
    intervalGrid->addWidget(m_from, 0, 1);
    intervalGrid->addWidget(fromButton, 0, 2);
    intervalGrid->addWidget(Label("laTom", QStringLiteral("Tom"), interval), 1, 0);
    intervalGrid->addWidget(m_to, 1, 1);
    intervalGrid->addWidget(toButton, 1, 2);
    m_pages->addTab(interval, QStringLiteral("Intervall"));

    auto *yearPage = new QWidget(m_pages);
    auto *yearGrid = new QGridLayout(yearPage);
    m_year = new QSpinBox(yearPage);
    m_year->setObjectName(QStringLiteral("edYear"));
    // 0 is allowed here, but PeriodOfView refuses years below 1. A year left at 0 therefore makes
    // confirm() show its message.
    m_year->setRange(0, 9999);
    // Without group separators, cleanText() gives "2024" rather than a grouped form that toInt in
    // PeriodOfView would fail to read.
    m_year->setGroupSeparatorShown(false);
    yearGrid->addWidget(Label("laYear", QStringLiteral("Ange år"), yearPage), 0, 0);
    yearGrid->addWidget(m_year, 0, 1);
    m_pages->addTab(yearPage, QStringLiteral("År"));

    // These are filled through addEditPage's reference parameter before the connections below use
    // them.
    QToolButton *monthButton = nullptr;
    QToolButton *weekButton = nullptr;
    QToolButton *dayButton = nullptr;
    m_month = addEditPage(QStringLiteral("Månad"), "laMonth", QStringLiteral("Ange månad"), "edMonth", "btMonth",
                          monthButton);
    m_week = addEditPage(QStringLiteral("Vecka"), "laWeek", QStringLiteral("Ange vecka"), "edWeek", "btWeek",
                         weekButton);
    m_day = addEditPage(QStringLiteral("Dag"), "laDay", QStringLiteral("Ange dag"), "edDay", "btDay", dayButton);

    // confirm() is handed to the button row as its check, so an unreadable page keeps the dialog
    // open.
    layout->addWidget(OkCancelButtons(this, [this] { return confirm(); }));
    connect(fromButton, &QToolButton::clicked, this, [this] { pickDate(m_from); });
    connect(toButton, &QToolButton::clicked, this, [this] { pickDate(m_to); });
    connect(dayButton, &QToolButton::clicked, this, [this] { pickDate(m_day); });
    connect(monthButton, &QToolButton::clicked, this, [this] { pickMonth(); });
    connect(weekButton, &QToolButton::clicked, this, [this] { pickWeek(); });

    TranslateForm(this, {}, true);
}

QLineEdit *PeriodDialog::addEditPage(const QString &title, const char *labelName, const QString &caption,
                                      const char *editName, const char *buttonName, QToolButton *&button)
{
    auto *page = new QWidget(m_pages);
    auto *grid = new QGridLayout(page);
    auto *edit = Edit(editName, page);
    button = PickButton(buttonName, page);
    grid->addWidget(Label(labelName, caption, page), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(button, 0, 2);
    m_pages->addTab(page, title);
    return edit;
}

// Every page gets its text, not only the shown one, so switching tabs shows the detected or
// current values. A year that is not a number becomes 0.
void PeriodDialog::fill(const PeriodView &view)
{
    m_from->setText(view.from);
    m_to->setText(view.to);
    m_year->setValue(view.year.toInt());
    m_month->setText(view.month);
    m_week->setText(view.week);
    m_day->setText(view.day);
    m_pages->setCurrentIndex(view.page);
}

// Reads all pages and takes the page from the current tab index.
PeriodView PeriodDialog::view() const
{
    PeriodView view;
    view.page = PeriodPage(m_pages->currentIndex());
    view.from = m_from->text();
    view.to = m_to->text();
    view.year = m_year->cleanText();
    view.month = m_month->text();
    view.week = m_week->text();
    view.day = m_day->text();
    return view;
}

// The dates computed here are thrown away; this only checks that the shown page yields a period.
// The same message is shown whichever page failed, the year page included.
bool PeriodDialog::confirm()
{
    QString from;
    QString to;
    if (PeriodOfView(view(), from, to))
        return true;
    ShowMessageBox(TranslateText(QStringLiteral("Enter the period as a year and a number joined by \"-\"."),
                                 QStringLiteral("Ange perioden som ett år och ett nummer med \"-\" emellan.")),
                   MbIconInformation, MbOk);
    return false;
}

// On a pick, the chosen value is read from database::PickedDate after PickDate returns true, and
// written back as "yyyy-MM-dd".
void PeriodDialog::pickDate(QLineEdit *edit)
{
    if (database::PickDate(edit->text()))
        edit->setText(IsoDateText(DateOfValue(database::PickedDate)));
}

// When the edit is not "a-b", the month picker starts on today's year and month. A pick of 2024
// and 3 writes "2024-03": the month is zero-padded, the year is not.
void PeriodDialog::pickMonth()
{
    int year = 0;
    int month = 0;
    if (!SplitPeriodNumbers(m_month->text(), year, month)) {
        year = QDate::currentDate().year();
        month = QDate::currentDate().month();
    }
    if (database::PickMonth(year, month))
        m_month->setText(QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
}

// The fallback gets today's week from DetectPeriodPage with empty dates, whose week text is
// "year-week", and splits it back into numbers. WeekText then writes the picked week zero-padded.
void PeriodDialog::pickWeek()
{
    int year = 0;
    int week = 0;
    if (!SplitPeriodNumbers(m_week->text(), year, week)) {
        const PeriodView today = DetectPeriodPage({}, {}, QDate::currentDate());
        SplitPeriodNumbers(today.week, year, week);
    }
    if (database::PickWeek(year, week))
        m_week->setText(WeekText(year, week));
}

// from and to are both input and output: the dialog opens on the page they match. They are
// overwritten only when the accepted view gives a period.
bool AskPeriod(QString &from, QString &to)
{
    PeriodDialog dialog;
    dialog.fill(DetectPeriodPage(from, to, QDate::currentDate()));
    // Cancel returns before anything is written, leaving both dates as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return PeriodOfView(dialog.view(), from, to);
}

} // namespace vantix::app
