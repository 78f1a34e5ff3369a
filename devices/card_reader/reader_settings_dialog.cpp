/*
 * Lets the user pick a card reader definition and its COM port, and optionally a database field to
 * search with its format and a field to write with a value. Free functions hold the rules: parsing
 * the field list, choosing the value page, deciding which controls are enabled, and finding the
 * date picker's start date; the dialog only applies them. updateControls reruns whenever the
 * reader, either check box or the write field changes. ReaderSettings builds the dialog from the
 * current values and copies the results back only on OK, and each unticked option comes back
 * empty.
 */
#include "devices/card_reader/reader_settings_dialog.h"

#include "devices/dialog_buttons.h"
#include "devices/card_reader/card_reader.h"
#include "devices/serial/ifc_definition.h"
#include "devices/card_reader/search_format_dialog.h"
#include "devices/serial/serial_settings.h"

#include "database/dates/date_dialog.h"
#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_forms.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace vantix::devices {

namespace {

// Reads the Type key of the definition file to choose an icon. A missing or unreadable file, or
// any type other than these, gives no icon.
QIcon readerIcon(const QStyle *style, const QString &name)
{
    const QString path = FindIfcFile(ReaderDefinitionFolder(), name);
    const auto lines = path.isEmpty() ? std::nullopt : ReadAnsiLines(path);
    if (!lines)
        return {};
    const QString type = IfcKeyValue(*lines, QStringLiteral("Type"));
    const auto is = [&type](const char *t) { return type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    if (is("Bar"))
        return style->standardIcon(QStyle::SP_FileDialogListView);
    if (is("Mag") || is("Generic Mag"))
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    if (is("EM"))
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    return {};
}

QIcon fieldIcon(const QStyle *style, const QString &type)
{
    const auto is = [&type](const char *t) { return type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    if (is("Integer"))
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (is("DateTime"))
        return style->standardIcon(QStyle::SP_FileDialogInfoView);
    if (is("Bit"))
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    if (is("Text"))
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    return style->standardIcon(QStyle::SP_FileIcon);
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Each line is a field name, optionally followed by '=' and its properties. For example, the line
// "Field1" gives the name and display text "Field1" and hasProperties false. The display text
// falls back to the name whenever FieldDisplay is absent.
QList<ReaderField> ParseReaderFields(const QStringList &fieldList)
{
    QList<ReaderField> fields;
    for (const QString &line : fieldList) {
        const qsizetype eq = line.indexOf('=');
        ReaderField field;
        field.name = eq < 0 ? line : line.left(eq);
        const QString props = eq < 0 ? QString() : line.mid(eq + 1);
        field.hasProperties = !props.isEmpty();
        field.display = GetPropValueDef(QStringLiteral("FieldDisplay"), props, field.name);
        field.type = GetPropValue(QStringLiteral("FieldTypeSimpleEng"), props);
        field.statusValues = GetPropValue(QStringLiteral("StatusValues"), props);
        fields << field;
    }
    return fields;
}

// When not searching, the page is always Format. When searching, status values come first, then
// the DateTime type, and anything else gets Standard; so a DateTime field that has status values
// gets the Status page.
ReaderValuePage ValuePageFor(const ReaderField &field, bool searching)
{
    if (!searching)
        return ReaderValuePage::Format;
    if (!field.statusValues.isEmpty())
        return ReaderValuePage::Status;
    if (field.type.compare(QLatin1String("DateTime"), Qt::CaseInsensitive) == 0)
        return ReaderValuePage::Date;
    return ReaderValuePage::Standard;
}

// Each control is enabled only if the one it depends on is. For example, with a reader chosen, a
// field list, write ticked and search unticked, the write list is enabled but the value controls
// are not.
ReaderControlStates ReaderControlsEnabled(bool readerChosen, bool hasFieldList, bool searchTicked, bool writeTicked)
{
    ReaderControlStates s;
    s.port = readerChosen;
    s.search = readerChosen && hasFieldList;
    s.searchList = s.search && searchTicked;
    s.write = s.search;
    s.writeList = s.write && writeTicked;
    s.value = s.writeList && searchTicked;
    return s;
}

// The tokens are tried in order. The text after a matching token is read as a day count added to
// today, with 0 when it is not an integer. All three tokens count from today.
std::optional<QDate> DateMenuStart(const QString &fieldText, const QDate &today)
{
    for (const char *token : {kTodayToken, kThisMonthToken, kThisYearToken}) {
        const QString text = QString::fromUtf8(token);
        if (fieldText.startsWith(text))
            return today.addDays(ToInt32(fieldText.mid(text.size())).valueOr(0));
    }
    return std::nullopt;
}

TdlgReader::TdlgReader(const QString &interface, int port, const QString &searchField, const QString &searchFormat,
                       const QString &writeField, const QString &writeData, const QStringList &fieldList,
                       QWidget *parent)
    : QDialog(parent)
    , m_fields(ParseReaderFields(fieldList))
    , m_hasFieldList(!fieldList.isEmpty())
{
    setObjectName(QStringLiteral("dlgReader"));
    setWindowTitle(QStringLiteral("Läsare"));
    // The controls are built, translated, filled and set before any signal is connected. Filling
    // them therefore triggers no updateControls, which runs once at the end.
    buildControls();
    TranslateForm(this, {}, true);
    fillLists(interface, port);
    showSettings(searchField, searchFormat, writeField, writeData);

    connect(m_reader, &QComboBox::currentIndexChanged, this, &TdlgReader::updateControls);
    connect(m_search, &QCheckBox::toggled, this, &TdlgReader::updateControls);
    connect(m_write, &QCheckBox::toggled, this, &TdlgReader::updateControls);
    connect(m_writeField, &QComboBox::currentIndexChanged, this, &TdlgReader::updateControls);
    connect(m_searchFormatButton, &QPushButton::clicked, this, [this] {
        // The editor works on a copy, and the result is stored only when it returns true; the
        // write format uses the same editor.
        QString format = m_searchFormat;
        if (EditSearchFormat(format))
            setSearchFormat(format);
    });
    connect(m_writeFormatButton, &QPushButton::clicked, this, [this] {
        QString format = m_writeFormat;
        if (EditSearchFormat(format))
            setWriteFormat(format);
    });
    updateControls();
}

void TdlgReader::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(named(new QLabel(QStringLiteral("Läsare"), this), "laReader"), 0, 0);
    m_reader = named(new QComboBox(this), "cbReader");
    grid->addWidget(m_reader, 0, 1, 1, 2);
    m_portLabel = named(new QLabel(QStringLiteral("Port"), this), "laPort");
    m_port = named(new QComboBox(this), "cbPort");
    grid->addWidget(m_portLabel, 1, 0);
    grid->addWidget(m_port, 1, 1, 1, 2);

    m_search = named(new QCheckBox(QStringLiteral("Sök i databasen"), this), "ckSearch");
    grid->addWidget(m_search, 2, 0, 1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("Sökfält"), this), "laSearchField"), 3, 0);
    m_searchField = named(new QComboBox(this), "cbSearchField");
    grid->addWidget(m_searchField, 3, 1, 1, 2);
    m_searchFormatText = named(new QLineEdit(this), "edSearchFormat");
    m_searchFormatText->setReadOnly(true);
    m_searchFormatButton = named(new QPushButton(QStringLiteral("..."), this), "btSearchFormat");
    grid->addWidget(m_searchFormatText, 4, 1);
    grid->addWidget(m_searchFormatButton, 4, 2);

    m_write = named(new QCheckBox(QStringLiteral("Skriv i databasen"), this), "ckWrite");
    grid->addWidget(m_write, 5, 0, 1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("Skrivfält"), this), "laWriteField"), 6, 0);
    m_writeField = named(new QComboBox(this), "cbWriteField");
    grid->addWidget(m_writeField, 6, 1, 1, 2);
    m_valueLabel = named(new QLabel(QStringLiteral("Värde"), this), "laValue");
    grid->addWidget(m_valueLabel, 7, 0);
    // The value pages share one grid cell, and only the current page shows.
    grid->addWidget(buildValuePages(), 7, 1, 1, 2);
    layout->addLayout(grid);

    AddOkCancelButtons(this, layout);
}

// The pages in ReaderValuePage order.
QWidget *TdlgReader::buildValuePages()
{
    m_pages = named(new QStackedWidget(this), "pcValue");
    auto *statusPage = named(new QWidget(m_pages), "tsStatus");
    m_status = named(new QComboBox(statusPage), "cbStatus");
    (new QHBoxLayout(statusPage))->addWidget(m_status);

    auto *datePage = named(new QWidget(m_pages), "tsDate");
    auto *dateRow = new QHBoxLayout(datePage);
    m_date = named(new QLineEdit(datePage), "edDate");
    m_dateButton = named(new QPushButton(QStringLiteral("..."), datePage), "btDate");
    dateRow->addWidget(m_date);
    dateRow->addWidget(m_dateButton);
    m_dateMenu = named(new QMenu(this), "pmDate");
    // Each token action puts the token text itself into the date field. DateMenuStart turns it
    // into a date only when the picker opens.
    const auto addToken = [this](const char *name, const char *caption, const char *token) {
        QAction *action = m_dateMenu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, token] { m_date->setText(QString::fromUtf8(token)); });
    };
    addToken("miToday", "Dagens datum", kTodayToken);
    addToken("miThisMonth", "Denna månad", kThisMonthToken);
    addToken("miThisYear", "Detta år", kThisYearToken);
    QAction *pick = m_dateMenu->addAction(QStringLiteral("Datum..."));
    pick->setObjectName(QStringLiteral("miDate"));
    connect(pick, &QAction::triggered, this, &TdlgReader::pickDate);
    connect(m_dateButton, &QPushButton::clicked, this,
            [this] { m_dateMenu->popup(m_dateButton->mapToGlobal(QPoint(0, m_dateButton->height()))); });

    auto *standardPage = named(new QWidget(m_pages), "tsStandard");
    m_value = named(new QLineEdit(standardPage), "edValue");
    (new QHBoxLayout(standardPage))->addWidget(m_value);

    auto *formatPage = named(new QWidget(m_pages), "tsFormat");
    auto *formatRow = new QHBoxLayout(formatPage);
    m_writeFormatText = named(new QLineEdit(formatPage), "edWriteFormat");
    m_writeFormatText->setReadOnly(true);
    m_writeFormatButton = named(new QPushButton(QStringLiteral("..."), formatPage), "btWriteFormat");
    formatRow->addWidget(m_writeFormatText);
    formatRow->addWidget(m_writeFormatButton);

    // The pages must be added in ReaderValuePage order, because updateControls and currentPage
    // convert between page index and enum value.
    for (QWidget *page : {statusPage, datePage, standardPage, formatPage})
        m_pages->addWidget(page);
    return m_pages;
}

void TdlgReader::fillLists(const QString &interface, int port)
{
    // Index 0 is "(Not used)", so real readers start at 1; interfaceName and updateControls treat
    // index 0 as no reader.
    m_reader->addItem(TranslateText(QStringLiteral("(Not used)"), QStringLiteral("(Används ej)")));
    for (const QString &name : ListIfcNames(ReaderDefinitionFolder()))
        m_reader->addItem(readerIcon(style(), name), name);
    SelectComboText(m_reader, interface, 0);
    // portNumber reads the choice back as index + 1.
    for (int p = kFirstComPort; p <= kLastComPort; ++p)
        m_port->addItem(QStringLiteral("Com%1").arg(p));
    SelectComboByNumber(m_port, port, 0);
    // Without a field list the search, write and status lists stay empty.
    if (!m_hasFieldList)
        return;
    // Both lists hold the fields in m_fields order, so a combo index is also an index into
    // m_fields, which chosenWriteField relies on.
    for (const ReaderField &field : std::as_const(m_fields)) {
        m_searchField->addItem(fieldIcon(style(), field.type), field.display);
        m_writeField->addItem(fieldIcon(style(), field.type), field.display);
    }
    // Only the first field with status values fills the status list. Each item is split at '='
    // into a code kept in m_statusCodes and a caption that is shown; an item without '=' gives a
    // code with an empty caption.
    for (const ReaderField &field : std::as_const(m_fields)) {
        if (field.statusValues.isEmpty())
            continue;
        for (const QString &item : field.statusValues.split(';', Qt::SkipEmptyParts)) {
            const qsizetype eq = item.indexOf('=');
            m_statusCodes << (eq < 0 ? item : item.left(eq));
            m_status->addItem(eq < 0 ? QString() : item.mid(eq + 1));
        }
        break;
    }
}

void TdlgReader::showSettings(const QString &searchField, const QString &searchFormat, const QString &writeField,
                              const QString &writeData)
{
    // The search format is shown even without a field list.
    setSearchFormat(searchFormat);
    if (!m_hasFieldList)
        return;
    m_search->setChecked(!searchField.isEmpty());
    if (!searchField.isEmpty())
        SelectComboText(m_searchField, searchField, 0);
    m_write->setChecked(!writeField.isEmpty());
    if (writeField.isEmpty())
        return;
    SelectComboText(m_writeField, writeField, 0);
    const ReaderField *field = chosenWriteField();
    if (!field)
        return;
    // The page is chosen the same way updateControls will choose it, so writeData lands in the
    // control that is then shown and read back.
    switch (ValuePageFor(*field, m_search->isChecked())) {
    case ReaderValuePage::Status:
        // An unknown code gives index -1, which leaves no status selected.
        m_status->setCurrentIndex(int(m_statusCodes.indexOf(writeData)));
        break;
    case ReaderValuePage::Date:
        m_date->setText(writeData);
        break;
    case ReaderValuePage::Standard:
        m_value->setText(writeData);
        break;
    case ReaderValuePage::Format:
        setWriteFormat(writeData);
        break;
    }
}

const ReaderField *TdlgReader::chosenWriteField() const
{
    const int index = m_writeField->currentIndex();
    // An empty or unselected list gives -1, so this returns null.
    return index >= 0 && index < m_fields.size() ? &m_fields[index] : nullptr;
}

ReaderValuePage TdlgReader::currentPage() const
{
    // Relies on the pages having been added in enum order.
    return static_cast<ReaderValuePage>(m_pages->currentIndex());
}

void TdlgReader::updateControls()
{
    const ReaderControlStates s =
        ReaderControlsEnabled(m_reader->currentIndex() > 0, m_hasFieldList, m_search->isChecked(), m_write->isChecked());
    m_port->setEnabled(s.port);
    m_portLabel->setEnabled(s.port);
    m_search->setEnabled(s.search);
    m_searchField->setEnabled(s.searchList);
    m_searchFormatText->setEnabled(s.searchList);
    m_searchFormatButton->setEnabled(s.searchList);
    m_write->setEnabled(s.write);
    m_writeField->setEnabled(s.writeList);

    const ReaderField *field = chosenWriteField();
    const bool searching = m_search->isChecked();
    // The pages and their label are hidden while no write field is chosen. The label reads Value
    // when searching and Formatting otherwise.
    m_pages->setVisible(field != nullptr);
    m_valueLabel->setVisible(field != nullptr);
    m_valueLabel->setText(searching ? TranslateText(QStringLiteral("Value"), QStringLiteral("Värde"))
                                    : TranslateText(QStringLiteral("Formatting"), QStringLiteral("Formatering")));
    if (field)
        m_pages->setCurrentIndex(int(ValuePageFor(*field, searching)));
    // The value controls need both search and write ticked, while the format page's controls
    // follow the write list alone.
    for (QWidget *control : {static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_date),
                             static_cast<QWidget *>(m_dateButton), static_cast<QWidget *>(m_value)})
        control->setEnabled(s.value);
    m_writeFormatText->setEnabled(s.writeList);
    // The format button also needs a chosen field that has properties.
    m_writeFormatButton->setEnabled(s.writeList && field && field->hasProperties);
}

void TdlgReader::setSearchFormat(const QString &format)
{
    m_searchFormat = format;
    // The field shows the description, while the raw format is kept for the results.
    m_searchFormatText->setText(DescribeSearchFormat(format));
}

void TdlgReader::setWriteFormat(const QString &format)
{
    m_writeFormat = format;
    m_writeFormatText->setText(DescribeSearchFormat(format));
}

void TdlgReader::pickDate()
{
    // A field holding a token starts the picker at the date the token stands for, as yyyy-MM-dd;
    // any other text is passed on unchanged.
    const auto start = DateMenuStart(m_date->text(), QDate::currentDate());
    const QString startText = start ? start->toString(QStringLiteral("yyyy-MM-dd")) : m_date->text();
    // 2 stores a date with a short time and 1 a date only; any other result leaves the field as it
    // was.
    switch (database::PickDateTime(startText)) {
    case 2:
        m_date->setText(FormatIsoDateShortTime(database::PickedDateTime));
        break;
    case 1:
        m_date->setText(FormatIsoDate(database::PickedDate));
        break;
    default:
        break;
    }
}

QString TdlgReader::interfaceName() const
{
    // Empty while "(Not used)" is chosen.
    return m_reader->currentIndex() > 0 ? m_reader->currentText() : QString();
}

int TdlgReader::portNumber() const
{
    return m_port->currentIndex() + 1;
}

QString TdlgReader::searchFieldText() const
{
    return m_search->isChecked() ? m_searchField->currentText() : QString();
}

QString TdlgReader::searchFormat() const
{
    return m_search->isChecked() ? m_searchFormat : QString();
}

QString TdlgReader::writeFieldText() const
{
    return m_write->isChecked() ? m_writeField->currentText() : QString();
}

QString TdlgReader::writeData() const
{
    if (!m_write->isChecked() || !chosenWriteField())
        return {};
    // Reads the page currently shown, which updateControls chose.
    switch (currentPage()) {
    case ReaderValuePage::Status: {
        const int index = m_status->currentIndex();
        // The chosen status row maps back to its code; no selection gives an empty text.
        return index >= 0 && index < m_statusCodes.size() ? m_statusCodes[index] : QString();
    }
    case ReaderValuePage::Date:
        return m_date->text();
    case ReaderValuePage::Standard:
        return m_value->text();
    case ReaderValuePage::Format:
        return m_writeFormat;
    }
    return {};
}

bool ReaderSettings(QString &interface, int &port, QString &searchField, QString &searchFormat, QString &writeField,
                    QString &writeData, const QStringList &fieldList)
{
    TdlgReader dialog(interface, port, searchField, searchFormat, writeField, writeData, fieldList);
    // Any result other than Accepted leaves every argument as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    interface = dialog.interfaceName();
    port = dialog.portNumber();
    searchField = dialog.searchFieldText();
    searchFormat = dialog.searchFormat();
    writeField = dialog.writeFieldText();
    writeData = dialog.writeData();
    return true;
}

} // namespace vantix::devices
