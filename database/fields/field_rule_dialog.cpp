/*
 * Converts a field's rule text (a property string) and its data text into a FieldRuleState and
 * back, and supplies the modal dialog that edits them. ReadFieldRule parses the rule, or forces
 * the type from a fixed-field restriction through FixedFieldInputType. BuildFieldRule writes back
 * only the properties that belong to the chosen type, plus the common ones. FieldRuleDialog::fill
 * must run before exec: it reads the state, applies the restriction's limits and pushes the state
 * into the widgets; state() reads every widget back, and confirm() guards a change away from the
 * memo type. EditFieldProperties chains these steps and writes the results into its reference
 * arguments only when OK is pressed.
 */
#include "database/fields/field_rule_dialog.h"

#include "database/dates/date_dialog.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "database/fields/property_icons.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/controls/radio_group.h"
#include "foundation/text/text_case.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantix::database {

namespace {

// Captions of the ten rule types, in type-number order, so row i of the type list stands for type
// i.
const char *const kTypeCaptions[] = {"Normal",  "Personnummer", "Rullmeny", "Datum",     "Räknare",
                                     "Flerval", "Förvald text", "Slumptal", "Kryssryta", "Memo"};
// Explanation shown at the top of each of the ten option pages, indexed by type; type 9 has no
// text.
const char *const kPageTexts[] = {
    "Det här fältet kommer att användas som ett normalt skrivfält.",
    "Det här fältet kommer att användas som ett personnummerfält och kommer att kontrolleras så att inga "
    "felaktiga personnummer används.",
    "Det här fältet kommer att användas som en rullmeny",
    "Fältet kommer att användas som ett datumfält där du enkelt kan välja datum. En kontroll att det som "
    "skrivs är ett riktigt datum kommer också att ske.",
    "Fältet kommer att öka värdet för varje nytt kort som skapas.",
    "Det här fältet kommer att användas som ett flervalfält. Markera vilket som skall vara förvalt.",
    "En förvald text kommer att skrivas i detta fält",
    "Ett slumptal kommer att skapas.",
    "Det här fältet kommer att användas som en kryssruta.",
    ""};

// Parses the trimmed text as a whole number; value is assigned even when parsing fails, so callers
// must go by the return value. For example " 12 " gives 12 and true, while "12a" gives false.
bool dialogWholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// Splits memo text into one value per line and drops a single trailing empty line, so a final
// newline adds no value: "Ja\nNej\n" gives two lines, and an empty text gives none.
QStringList memoLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Formats a date with the short date format of the current format settings.
QString dialogShortDate(DateTimeValue value)
{
    return FormatDateTime(CurrentFormat().shortDateFormat, value);
}

} // namespace

// Maps a fixed-field restriction to the input type it forces: 1 gives the counter type (4); 2, 3
// and 5 give the date type (3); any other value gives normal (0).
int FixedFieldInputType(int restriction)
{
    switch (restriction) {
    case 1:
        return 4;
    case 2:
    case 3:
    case 5:
        return 3;
    default:
        return 0;
    }
}

// With no restriction, the type comes from the "Type" property and is kept only when it parses as
// 0 to 9; otherwise s.type keeps its FieldRuleState default. With a restriction, the rule's own
// Type is ignored. Only the properties of the chosen type are read, plus Case, Required and
// HideContent.
FieldRuleState ReadFieldRule(const QString &rule, const QString &data, int restriction)
{
    FieldRuleState s;
    if (restriction <= 0) {
        int type = 0;
        if (dialogWholeNumber(GetPropValue(QStringLiteral("Type"), rule), type) && type >= 0 && type <= 9)
            s.type = type;
    } else {
        s.type = FixedFieldInputType(restriction);
    }
    // Shared by the radio and random cases; each of their fields is overwritten only when its
    // property parses as a number, so a missing or bad value keeps the struct default.
    int number = 0;
    switch (s.type) {
    case 1:
        s.pnrNoSep = GetPropValue(QStringLiteral("PnrNoSep"), rule) == QLatin1String("1");
        s.pnr12Dig = GetPropValue(QStringLiteral("Pnr12Dig"), rule) == QLatin1String("1");
        break;
    case 2:
        s.onlyExisting = PropValueIs(QStringLiteral("ComboType"), QStringLiteral("OnlyExisting"), rule);
        s.listValues = data;
        break;
    case 3: {
        // DateType is compared case-insensitively and stored in canonical spelling, so "today"
        // becomes "Today"; any unknown or missing value becomes "None".
        const QString type = GetPropValue(QStringLiteral("DateType"), rule);
        s.dateType = QStringLiteral("None");
        for (const char *known : {"Today", "Last", "Plus"})
            if (SameTextCI(type, QLatin1String(known)))
                s.dateType = QLatin1String(known);
        // Kept as written, so that a days rule ("d10") is seen and survives OK.
        const QString plus = GetPropValue(QStringLiteral("DatePlus"), rule).trimmed();
        if (!plus.isEmpty())
            s.datePlus = plus;
        // For the "Last" choice the data holds the last entered date; it is reformatted as a short
        // date only when it parses, otherwise lastDate keeps its default.
        if (s.dateType == QLatin1String("Last"))
            if (const auto date = LocaleStrToDate(data.trimmed()))
                s.lastDate = dialogShortDate(date.value);
        break;
    }
    case 4:
        s.counterCheck = GetPropValue(QStringLiteral("CounterCheck"), rule) == QLatin1String("1");
        s.nextNumber = data;
        s.counterDisabled = GetPropValue(QStringLiteral("CounterDisabled"), rule) == QLatin1String("1");
        break;
    case 5:
        s.radioValues = data;
        if (dialogWholeNumber(GetPropValue(QStringLiteral("RadioDefault"), rule), number))
            s.radioDefault = number;
        break;
    case 6:
        s.defaultText = data;
        break;
    case 7:
        if (dialogWholeNumber(GetPropValue(QStringLiteral("RandomCount"), rule), number))
            s.randomCount = number;
        break;
    case 8: {
        s.checkChecked = GetPropValue(QStringLiteral("CheckChecked"), rule);
        s.checkUnChecked = GetPropValue(QStringLiteral("CheckUnChecked"), rule);
        const QString state = GetPropValue(QStringLiteral("CheckState"), rule);
        // "1" maps to 1 and "0" to 0; anything else, including a missing property, gives -1,
        // meaning no preset state.
        s.checkState = state == QLatin1String("1") ? 1 : state == QLatin1String("0") ? 0 : -1;
        break;
    }
    default:
        break;
    }
    // The Case property selects the combo index: Upper 1, Lower 2, Auto 3, and anything else 0
    // (normal).
    const QString caseText = GetPropValue(QStringLiteral("Case"), rule);
    s.caseIndex = SameTextCI(caseText, QStringLiteral("Upper"))   ? 1
                  : SameTextCI(caseText, QStringLiteral("Lower")) ? 2
                  : SameTextCI(caseText, QStringLiteral("Auto"))  ? 3
                                                                  : 0;
    s.required = GetPropValue(QStringLiteral("Required"), rule) == QLatin1String("1");
    s.hideContent = GetPropValue(QStringLiteral("HideContent"), rule) == QLatin1String("1");
    return s;
}

// Inverse of ReadFieldRule: both rule and data start empty, and only the properties that matter
// for s.type are written. Type 0 writes no Type property, so a normal field with no common options
// yields an empty rule and empty data.
QString BuildFieldRule(const FieldRuleState &s, QString &data)
{
    QString rule;
    data.clear();
    // Each call returns a new rule text with the property set, so the properties build up in the
    // order the calls are made.
    auto put = [&rule](const char *name, const QString &value) {
        rule = SetPropValue(QLatin1String(name), value, rule);
    };
    if (s.type > 0)
        put("Type", QString::number(s.type));
    switch (s.type) {
    case 1:
        if (s.pnrNoSep)
            put("PnrNoSep", QStringLiteral("1"));
        if (s.pnr12Dig)
            put("Pnr12Dig", QStringLiteral("1"));
        break;
    case 2:
        // ComboType is always written, as "FieldValues" when the list is not restricted to
        // existing values.
        put("ComboType", s.onlyExisting ? QStringLiteral("OnlyExisting") : QStringLiteral("FieldValues"));
        data = s.listValues;
        break;
    case 3:
        // DateType is always written; DatePlus only for "Plus" and the data only for "Last", so
        // text left in the other choice's widgets is dropped.
        put("DateType", s.dateType);
        if (s.dateType == QLatin1String("Plus"))
            put("DatePlus", s.datePlus);
        if (s.dateType == QLatin1String("Last"))
            data = s.lastDate;
        break;
    case 4:
        if (s.counterCheck)
            put("CounterCheck", QStringLiteral("1"));
        // CounterDisabled is always written as 1 or 0, while CounterCheck appears only when set;
        // ReadFieldRule treats a missing value as false, so both round-trip.
        put("CounterDisabled", s.counterDisabled ? QStringLiteral("1") : QStringLiteral("0"));
        data = s.nextNumber;
        break;
    case 5:
        // An index of -1 means no preset choice and leaves the property out, which reads back as
        // the default.
        if (s.radioDefault >= 0)
            put("RadioDefault", QString::number(s.radioDefault));
        data = s.radioValues;
        break;
    case 6:
        data = s.defaultText;
        break;
    case 7:
        put("RandomCount", QString::number(s.randomCount));
        break;
    case 8:
        put("CheckChecked", s.checkChecked);
        put("CheckUnChecked", s.checkUnChecked);
        // The indeterminate state (-1) is left out and is read back as -1.
        if (s.checkState >= 0)
            put("CheckState", QString::number(s.checkState));
        break;
    default:
        break;
    }
    // A caseIndex of 0 or outside 1..3 writes nothing; for example 2 writes Case=Lower.
    if (s.caseIndex >= 1 && s.caseIndex <= 3)
        put("Case", QStringList{QStringLiteral("Upper"), QStringLiteral("Lower"), QStringLiteral("Auto")}.at(
                        s.caseIndex - 1));
    if (s.required)
        put("Required", QStringLiteral("1"));
    if (s.hideContent)
        put("HideContent", QStringLiteral("1"));
    return rule;
}

// Builds the full layout: caption and size on top, the type list on the left, the stacked option
// pages on the right, and the case and flag controls and the buttons below. Every widget starts
// with a default value, because state() reads all of them whatever type is chosen.
FieldRuleDialog::FieldRuleDialog(int restriction, QWidget *parent)
    : QDialog(parent)
    , m_restriction(restriction)
{
    setObjectName(QStringLiteral("dlgProperties"));
    setWindowTitle(QStringLiteral("Datafält"));
    auto *grid = new QGridLayout(this);

    auto *top = new QFormLayout;
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("edCaption"));
    top->addRow(QStringLiteral("Ledtext"), m_caption);
    m_sizeLabel = new QLabel(QStringLiteral("Fältstorlek"), this);
    m_sizeLabel->setObjectName(QStringLiteral("laSize"));
    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("udSize"));
    // The -1 lower bound lets fill show a size below zero, which marks the size as not editable.
    m_size->setRange(-1, 255);
    m_size->setValue(20);
    top->addRow(m_sizeLabel, m_size);
    grid->addLayout(top, 0, 0, 1, 2);

    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("lbTypes"));
    for (const char *caption : kTypeCaptions)
        new QListWidgetItem(RuleTypeIcon(m_types->count()), QString::fromUtf8(caption), m_types);
    grid->addWidget(m_types, 1, 0);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcOptions"));
    grid->addWidget(m_pages, 1, 1);
    QList<QVBoxLayout *> pageLayouts;
    // One page per type; the page index equals the type number, so typeChosen and setState select
    // a page by the same number as the list row.
    for (int i = 0; i < 10; ++i) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("tsType%1").arg(i));
        auto *layout = new QVBoxLayout(page);
        auto *text = new QLabel(QString::fromUtf8(kPageTexts[i]), page);
        text->setObjectName(QStringLiteral("laType%1").arg(i));
        text->setWordWrap(true);
        layout->addWidget(text);
        pageLayouts << layout;
        m_pages->addWidget(page);
    }
    // parentOf gives the page widget of a type; named sets an object name and returns the same
    // pointer, so creation and naming fit in one expression.
    auto parentOf = [&](int page) { return m_pages->widget(page); };
    auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    // 1
    m_pnrNoSep = named(new QCheckBox(QStringLiteral("Utan skiljetecken"), parentOf(1)), "ckPnrNoSep");
    m_pnr12 = named(new QCheckBox(QStringLiteral("Tolvsiffrigt personnr."), parentOf(1)), "ckPnr12Dig");
    pageLayouts[1]->addWidget(m_pnrNoSep);
    pageLayouts[1]->addWidget(m_pnr12);
    // 2
    m_auto = named(new QRadioButton(QStringLiteral("Automatiskt"), parentOf(2)), "rbFieldValues");
    m_fixed = named(new QRadioButton(QStringLiteral("Fasta värden"), parentOf(2)), "rbOnlyExisting");
    m_auto->setChecked(true);
    m_fetch = named(new QPushButton(QStringLiteral("Hämta"), parentOf(2)), "btFetch");
    m_listValues = named(new QPlainTextEdit(parentOf(2)), "meListValues");
    for (QWidget *w : {static_cast<QWidget *>(m_auto), static_cast<QWidget *>(m_fixed),
                       static_cast<QWidget *>(m_fetch), static_cast<QWidget *>(m_listValues)})
        pageLayouts[2]->addWidget(w);
    // 3
    pageLayouts[3]->addWidget(new QLabel(QStringLiteral("Vid nytt kort föreslå datum"), parentOf(3)));
    m_dateNone = named(new QRadioButton(QStringLiteral("Ingenting"), parentOf(3)), "rbDateNone");
    m_dateToday = named(new QRadioButton(QStringLiteral("Dagens"), parentOf(3)), "rbDateToday");
    m_dateLast = named(new QRadioButton(QStringLiteral("Senast inslagna"), parentOf(3)), "rbDateLast");
    m_lastDate = named(new QPushButton(parentOf(3)), "btLastDate");
    m_lastDate->setFlat(true);
    m_datePlusChoice = named(new QRadioButton(QStringLiteral("Dagens +"), parentOf(3)), "rbDatePlus");
    // Default month count shown for the "Dagens +" choice until a rule sets it.
    m_datePlus = named(new QLineEdit(QStringLiteral("36"), parentOf(3)), "edDatePlus");
    m_months = named(new QLabel(QStringLiteral("månader"), parentOf(3)), "laMonths");
    m_dateNone->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(m_dateNone), static_cast<QWidget *>(m_dateToday),
                       static_cast<QWidget *>(m_dateLast), static_cast<QWidget *>(m_lastDate),
                       static_cast<QWidget *>(m_datePlusChoice), static_cast<QWidget *>(m_datePlus),
                       static_cast<QWidget *>(m_months)})
        pageLayouts[3]->addWidget(w);
    // 4
    pageLayouts[4]->addWidget(new QLabel(QStringLiteral("Nästa nummer"), parentOf(4)));
    m_next = named(new QLineEdit(QStringLiteral("0"), parentOf(4)), "edNextNumber");
    m_counterCheck = named(new QCheckBox(QStringLiteral("Kontrollera att nummer är unikt"), parentOf(4)),
                           "ckCounterCheck");
    m_counterDisabled =
        named(new QCheckBox(QStringLiteral("Manuell (dubbelklick)"), parentOf(4)), "ckCounterDisabled");
    auto *findMax = named(new QPushButton(QStringLiteral("Leta upp högsta +1"), parentOf(4)), "btFindMax");
    for (QWidget *w : {static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_counterCheck),
                       static_cast<QWidget *>(m_counterDisabled), static_cast<QWidget *>(findMax)})
        pageLayouts[4]->addWidget(w);
    // 5
    pageLayouts[5]->addWidget(new QLabel(QStringLiteral("Värden"), parentOf(5)));
    m_radioValues = named(new QPlainTextEdit(parentOf(5)), "meRadioValues");
    // The default-value group starts with the same two items as the memo text set just below, so
    // the two agree before any rule is loaded.
    m_radioDefault = named(new RadioGroup(parentOf(5)), "rgDefault");
    m_radioDefault->setTitle(QStringLiteral("Förvalt värde"));
    m_radioDefault->setItems({QStringLiteral("Ja"), QStringLiteral("Nej")});
    m_radioValues->setPlainText(QStringLiteral("Ja\nNej"));
    auto *noDefault = named(new QPushButton(QStringLiteral("Ingenting"), parentOf(5)), "paNoDefault");
    noDefault->setFlat(true);
    for (QWidget *w : {static_cast<QWidget *>(m_radioValues), static_cast<QWidget *>(m_radioDefault),
                       static_cast<QWidget *>(noDefault)})
        pageLayouts[5]->addWidget(w);
    // 6
    pageLayouts[6]->addWidget(new QLabel(QStringLiteral("Förvald text"), parentOf(6)));
    m_defaultText = named(new QLineEdit(parentOf(6)), "edDefaultText");
    pageLayouts[6]->addWidget(m_defaultText);
    // 7
    pageLayouts[7]->addWidget(new QLabel(QStringLiteral("Antal siffror"), parentOf(7)));
    m_random = named(new QSpinBox(parentOf(7)), "udRandomCount");
    m_random->setRange(1, 20);
    m_random->setValue(4);
    pageLayouts[7]->addWidget(m_random);
    // 8
    pageLayouts[8]->addWidget(new QLabel(QStringLiteral("Ikryssat värde"), parentOf(8)));
    m_checked = named(new QLineEdit(QStringLiteral("1"), parentOf(8)), "edCheckChecked");
    pageLayouts[8]->addWidget(m_checked);
    pageLayouts[8]->addWidget(new QLabel(QStringLiteral("Okryssat värde"), parentOf(8)));
    m_unchecked = named(new QLineEdit(parentOf(8)), "edCheckUnChecked");
    pageLayouts[8]->addWidget(m_unchecked);
    m_checkState = named(new QCheckBox(QStringLiteral("Förvalt"), parentOf(8)), "ckCheckState");
    // Tristate, so that the partial state can mean no preset value; state() maps it to -1.
    m_checkState->setTristate(true);
    m_checkState->setCheckState(Qt::PartiallyChecked);
    pageLayouts[8]->addWidget(m_checkState);
    for (QVBoxLayout *layout : pageLayouts)
        layout->addStretch();

    auto *bottom = new QFormLayout;
    m_case = new QComboBox(this);
    m_case->setObjectName(QStringLiteral("cbCase"));
    m_case->addItem(QStringLiteral("Normal"));
    m_case->addItem(PropertyIcon(kCaseUpperIcon), QStringLiteral("Versaler"));
    m_case->addItem(PropertyIcon(kCaseLowerIcon), QStringLiteral("Gemener"));
    m_case->addItem(PropertyIcon(kCaseAutoIcon), QStringLiteral("Auto"));
    bottom->addRow(QStringLiteral("Skiftläge"), m_case);
    m_required = new QCheckBox(QStringLiteral("Fältet måste fyllas i"), this);
    m_required->setObjectName(QStringLiteral("ckRequired"));
    m_hidden = new QCheckBox(QStringLiteral("Dölj innehåll"), this);
    m_hidden->setObjectName(QStringLiteral("ckHideContent"));
    bottom->addRow(m_required);
    bottom->addRow(m_hidden);
    grid->addLayout(bottom, 2, 0, 1, 2);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    grid->addWidget(buttons, 3, 0, 1, 2);
    // OK closes the dialog only when confirm() agrees; Cancel closes it directly.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (confirm())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_types, &QListWidget::currentRowChanged, this, &FieldRuleDialog::typeChosen);
    connect(m_fixed, &QRadioButton::toggled, this, &FieldRuleDialog::updateFetchButton);
    connect(m_fetch, &QPushButton::clicked, this, &FieldRuleDialog::fetchValues);
    connect(findMax, &QPushButton::clicked, this, &FieldRuleDialog::findMaximum);
    connect(m_lastDate, &QPushButton::clicked, this, &FieldRuleDialog::pickLastDate);
    connect(m_listValues, &QPlainTextEdit::textChanged, this, &FieldRuleDialog::listValuesChanged);
    connect(m_radioValues, &QPlainTextEdit::textChanged, this, &FieldRuleDialog::radioValuesChanged);
    connect(noDefault, &QPushButton::clicked, this, [this] { m_radioDefault->setItemIndex(-1); });

    // After the form is translated, the values memo is refilled from the group's current items
    // when a language is loaded, so the memo and the group list the same values.
    TranslateForm(this, {}, true);
    if (LanguageLoaded)
        m_radioValues->setPlainText(m_radioDefault->items().join(QLatin1Char('\n')));
    // The automatic choice starts checked, so Fetch starts disabled.
    updateFetchButton();
}

// A row of -1 (no current row) leaves the page unchanged.
void FieldRuleDialog::typeChosen(int type)
{
    if (type >= 0)
        m_pages->setCurrentIndex(type);
    // Refreshes Fetch when the drop-down list page is shown.
    if (type == 2)
        updateFetchButton();
}

void FieldRuleDialog::updateFetchButton()
{
    m_fetch->setEnabled(m_fixed->isChecked());
}

// Appends the number of list lines to the fixed-values caption, after cutting any earlier " (n)"
// suffix so the suffixes don't pile up: "Fasta värden (3)" with four lines becomes "Fasta värden
// (4)".
void FieldRuleDialog::listValuesChanged()
{
    QString caption = m_fixed->text();
    const int count = int(caption.indexOf(QLatin1String(" (")));
    if (count >= 0)
        caption.truncate(count);
    m_fixed->setText(caption + QStringLiteral(" (%1)").arg(memoLines(m_listValues->toPlainText()).size()));
}

// Rebuilds the default-value choices from the memo lines and restores the earlier choice only when
// it is still below the new count; a choice of -1 stays -1.
void FieldRuleDialog::radioValuesChanged()
{
    const int chosen = m_radioDefault->itemIndex();
    const QStringList values = memoLines(m_radioValues->toPlainText());
    m_radioDefault->setItems(values);
    if (chosen < values.size())
        m_radioDefault->setItemIndex(chosen);
}

// Must be called before exec. It loads the rule through ReadFieldRule with the dialog's
// restriction. Any restriction locks the type list: 2 disables the "Dagens +" months, 3 disables
// "Dagens", 5 hides the pages, and 4 or above 5 hides both the list and the pages. A size below
// zero disables the size box and its label.
void FieldRuleDialog::fill(const QString &rule, const QString &data, const QString &caption, int size)
{
    const FieldRuleState s = ReadFieldRule(rule, data, m_restriction);
    if (m_restriction > 0) {
        m_types->setEnabled(false);
        // The locked type list gets the button color as its background.
        QPalette palette = m_types->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        m_types->setPalette(palette);
        if (m_restriction == 2) {
            m_datePlusChoice->setEnabled(false);
            m_datePlus->setEnabled(false);
            m_months->setEnabled(false);
        } else if (m_restriction == 3) {
            m_dateToday->setEnabled(false);
        } else if (m_restriction == 5) {
            m_pages->hide();
        } else if (m_restriction == 4 || m_restriction > 5) {
            m_types->hide();
            m_pages->hide();
        }
    }
    // The starting type is kept so that confirm() can detect a change away from the memo type.
    m_startType = s.type;
    setState(s);
    m_caption->setText(caption);
    m_size->setValue(size);
    const bool sizeEditable = size >= 0;
    m_size->setEnabled(sizeEditable);
    m_sizeLabel->setEnabled(sizeEditable);
}

// Selects the type row and its page, then sets only that type's widgets; widgets of other types
// keep their constructor defaults.
void FieldRuleDialog::setState(const FieldRuleState &s)
{
    m_types->setCurrentRow(s.type);
    m_pages->setCurrentIndex(s.type);
    switch (s.type) {
    case 1:
        m_pnrNoSep->setChecked(s.pnrNoSep);
        m_pnr12->setChecked(s.pnr12Dig);
        break;
    case 2:
        (s.onlyExisting ? m_fixed : m_auto)->setChecked(true);
        m_listValues->setPlainText(s.listValues);
        break;
    case 3:
        (s.dateType == QLatin1String("Today")  ? m_dateToday
         : s.dateType == QLatin1String("Last") ? m_dateLast
         : s.dateType == QLatin1String("Plus") ? m_datePlusChoice
                                               : m_dateNone)
            ->setChecked(true);
        m_datePlus->setText(s.datePlus);
        m_lastDate->setText(s.lastDate);
        m_lastDate->setToolTip(s.lastDate);
        break;
    case 4:
        m_counterCheck->setChecked(s.counterCheck);
        m_next->setText(s.nextNumber);
        m_counterDisabled->setChecked(s.counterDisabled);
        break;
    case 5:
        m_radioValues->setPlainText(s.radioValues);
        // Setting the memo text above rebuilds the group's items through radioValuesChanged, so
        // the stored index is checked against the new count and falls back to -1 when it is out of
        // range.
        m_radioDefault->setItemIndex(s.radioDefault < m_radioDefault->count() ? s.radioDefault : -1);
        break;
    case 6:
        m_defaultText->setText(s.defaultText);
        break;
    case 7:
        m_random->setValue(s.randomCount);
        break;
    case 8:
        m_checked->setText(s.checkChecked);
        m_unchecked->setText(s.checkUnChecked);
        m_checkState->setCheckState(s.checkState == 1   ? Qt::Checked
                                    : s.checkState == 0 ? Qt::Unchecked
                                                        : Qt::PartiallyChecked);
        break;
    default:
        break;
    }
    m_case->setCurrentIndex(s.caseIndex);
    m_required->setChecked(s.required);
    m_hidden->setChecked(s.hideContent);
}

// Reads every widget regardless of type; BuildFieldRule later keeps only what the chosen type
// uses. A missing current row (-1) counts as type 0.
FieldRuleState FieldRuleDialog::state() const
{
    FieldRuleState s;
    s.type = qMax(0, m_types->currentRow());
    s.pnrNoSep = m_pnrNoSep->isChecked();
    s.pnr12Dig = m_pnr12->isChecked();
    s.onlyExisting = m_fixed->isChecked();
    s.listValues = m_listValues->toPlainText();
    s.dateType = m_dateToday->isChecked()        ? QStringLiteral("Today")
                 : m_dateLast->isChecked()       ? QStringLiteral("Last")
                 : m_datePlusChoice->isChecked() ? QStringLiteral("Plus")
                                                 : QStringLiteral("None");
    s.datePlus = m_datePlus->text();
    s.lastDate = m_lastDate->text();
    s.counterCheck = m_counterCheck->isChecked();
    s.counterDisabled = m_counterDisabled->isChecked();
    s.nextNumber = m_next->text();
    s.radioValues = m_radioValues->toPlainText();
    s.radioDefault = m_radioDefault->itemIndex();
    s.defaultText = m_defaultText->text();
    s.randomCount = m_random->value();
    s.checkChecked = m_checked->text();
    s.checkUnChecked = m_unchecked->text();
    s.checkState = m_checkState->checkState() == Qt::Checked     ? 1
                   : m_checkState->checkState() == Qt::Unchecked ? 0
                                                                 : -1;
    s.caseIndex = m_case->currentIndex();
    s.required = m_required->isChecked();
    s.hideContent = m_hidden->isChecked();
    return s;
}

QString FieldRuleDialog::caption() const
{
    return m_caption->text();
}

int FieldRuleDialog::size() const
{
    return m_size->value();
}

// Runs on OK. Leaving the memo type (9) asks first, and Cancel keeps the dialog open; a size of 0
// then becomes 255. Changing into the memo type sets the size to 0. For example, memo to normal
// with size 0 ends with size 255.
bool FieldRuleDialog::confirm()
{
    const int type = qMax(0, m_types->currentRow());
    if (m_startType == 9 && type != 9) {
        const int answer = ShowMessage(
            {windowTitle(),
             QStringLiteral(
                 "Datafältet kommer att ändras till ett textfält med maximalt 255 tecken, data kan gå "
                 "förlorade."),
             MbOkCancel | MbIconQuestion});
        if (answer != IdOk)
            return false;
        if (m_size->value() == 0)
            m_size->setValue(255);
    }
    if (type == 9 && m_startType != 9)
        m_size->setValue(0);
    return true;
}

// Without a distinctValues hook the list becomes a single empty line. Otherwise the fetched values
// are shown after a leading empty line, so the list's first value is empty.
void FieldRuleDialog::fetchValues()
{
    if (!GetFieldRuleHooks().distinctValues) {
        m_listValues->setPlainText(QStringLiteral("\n"));
        return;
    }
    // Asks the hook for the distinct values of the field named by PropertiesFieldName.
    const FieldRuleHooks::Values fetched = GetFieldRuleHooks().distinctValues(PropertiesFieldName);
    // Values that could not be read are told, and the list keeps what it
    // held: an empty list would pass for a field without values.
    if (!fetched.notRead.isEmpty()) {
        ShowMessageBox(fetched.notRead, MbIconWarning, MbOk);
        return;
    }
    m_listValues->setPlainText(QLatin1Char('\n') + fetched.values.join(QLatin1Char('\n')));
}

// When the largest stored value parses as a whole number, the next number comes from
// NextCounterValue on the trimmed text; otherwise the text is shown as it is, which is empty when
// there is no maxValue hook.
void FieldRuleDialog::findMaximum()
{
    const QString maximum =
        GetFieldRuleHooks().maxValue ? GetFieldRuleHooks().maxValue(PropertiesFieldName) : QString();
    int number = 0;
    m_next->setText(dialogWholeNumber(maximum, number) ? NextCounterValue(maximum.trimmed()) : maximum);
}

// Opens the date picker at the current date text; on cancel the button keeps its text, and on OK
// it shows PickedDate as a short date, with a matching tooltip.
void FieldRuleDialog::pickLastDate()
{
    if (!PickDate(m_lastDate->text()))
        return;
    m_lastDate->setText(dialogShortDate(PickedDate));
    m_lastDate->setToolTip(m_lastDate->text());
}

// Runs the dialog for one field. On Cancel, rule, data, caption and size stay as they were; on OK
// the rule is rebuilt from the widgets, and data is overwritten by BuildFieldRule, which clears it
// first.
bool EditFieldProperties(QString &rule, QString &data, QString &caption, int restriction, int &size)
{
    FieldRuleDialog dialog(restriction);
    dialog.fill(rule, data, caption, size);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rule = BuildFieldRule(dialog.state(), data);
    caption = dialog.caption();
    size = dialog.size();
    return true;
}

// Restriction 0, so every type can be chosen and the rule's own Type is used.
bool EditFieldPropertiesBasic(QString &rule, QString &data, QString &caption, int &size)
{
    return EditFieldProperties(rule, data, caption, 0, size);
}

} // namespace vantix::database
