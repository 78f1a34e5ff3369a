/*
 * Holds the settings dialog for importing applications from a folder, plus the small rules it
 * relies on: mapping the field delimiter setting to a list entry and back, and making the "Done"
 * and "Failed" folders. The constructor builds the widgets from a settings value and wires them
 * up, and settings() reads the current widget state back into a new value. The format button
 * either defers to the web-service plug-in or opens the format-fields editor, filled from the
 * "Data" table's columns and the first import file's field names. EditImportPermitSettings runs
 * the dialog and stores the result only on OK.
 */
#include "exchange/permit_import/permit_import_settings_dialog.h"

#include "exchange/permit_import/format_fields_dialog.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/web_service_plugin.h"

#include "database/card_database.h"
#include "database/fields/card_fields.h"
#include "foundation/files/file_listing.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// Stored words for the first three entries of the field delimiter list, in list order; the list
// shows them in braces, with "{Komma}" standing for "Comma".
const QStringList kDelimiterWords{QStringLiteral("Tab"), QStringLiteral("Semi"), QStringLiteral("Comma")};

// Adds a '/' unless the folder already ends in either separator. An empty folder stays empty, so
// an unset path never turns into "/". For example, "C:/imp" becomes "C:/imp/" and "C:\imp\" is
// left as it is.
QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// Gives an empty list when there is no connection or no "Data" table, so the format editor then
// offers no destinations.
database::CardColumns settingsDataColumns(database::CardDatabase &cards)
{
    database::CardColumns columns;
    if (cards.connection())
        if (const database::TableInfo *data = cards.connection()->catalogue().table(QStringLiteral("Data")))
            for (const database::ColumnInfo &c : data->columns)
                columns.push_back({c.name, c.fieldType, c.readOnly()});
    return columns;
}

} // namespace

// Matches the stored word ignoring case. A setting in parentheses is shown without them: "(|)"
// shows as "|", while "()" and "(" are shown as they are.
int FieldDelimiterEntry(const QString &setting, QString *shown)
{
    if (setting.isEmpty())
        return 0;
    for (int i = 0; i < kDelimiterWords.size(); ++i)
        if (setting.compare(kDelimiterWords[i], Qt::CaseInsensitive) == 0)
            return i;
    // *shown is set only for a typed delimiter. For a list word it is left untouched, so the
    // caller must not read it when the result is 0 or more.
    if (shown)
        *shown = setting.size() > 2 && setting.startsWith(QLatin1Char('(')) && setting.endsWith(QLatin1Char(')'))
                     ? setting.mid(1, setting.size() - 2)
                     : setting;
    return -1;
}

// Any entry outside 0..2, such as the -1 from findText for typed text, stores the typed text
// itself.
QString FieldDelimiterSetting(int entry, const QString &typed)
{
    return entry >= 0 && entry < kDelimiterWords.size() ? kDelimiterWords[entry] : typed;
}

QString MakeImportResultFolders(const QString &folder)
{
    // Both folders are made under the import folder. mkpath also succeeds when a folder already
    // exists, so a second OK does no harm.
    const QDir dir(folder);
    // An empty path would make the folders wherever the program runs.
    if (folder.trimmed().isEmpty() || !QDir().mkpath(dir.filePath(QLatin1String(kDoneFolder))))
        return QStringLiteral("Misslyckades att skapa mappen \"%1\" som används när en fil har importerats korrekt.")
            .arg(QDir::toNativeSeparators(dir.filePath(QLatin1String(kDoneFolder))));
    // Reached only when "Done" exists, so at most one message is returned, and "Failed" is not
    // tried after "Done" fails.
    if (!QDir().mkpath(dir.filePath(QLatin1String(kFailedFolder))))
        return QStringLiteral(
                   "Misslyckades att skapa mappen \"%1\" som används när en fil inte har importerats korrekt.")
            .arg(QDir::toNativeSeparators(dir.filePath(QLatin1String(kFailedFolder))));
    return {};
}

PermitImportSettingsDialog::PermitImportSettingsDialog(const PermitImportSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_formatData(settings.formatData)
{
    setObjectName(QStringLiteral("dlgImportPermitSettings"));
    setWindowTitle(QStringLiteral("Inställningar för import av tillstånd"));
    auto *layout = new QVBoxLayout(this);
    cbActive = new QCheckBox(QStringLiteral("Aktiv"), this);
    cbActive->setObjectName(QStringLiteral("cbActive"));
    cbActive->setChecked(settings.enabled);
    layout->addWidget(cbActive);
    auto *form = new QFormLayout;
    auto *pathRow = new QHBoxLayout;
    edPath = new QLineEdit(settings.directory, this);
    edPath->setObjectName(QStringLiteral("edPath"));
    btBrowse = new QPushButton(QStringLiteral("Bläddra..."), this);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btBrowse);
    form->addRow(QStringLiteral("Sökväg"), pathRow);
    cbFileType = new QComboBox(this);
    cbFileType->setObjectName(QStringLiteral("cbFileType"));
    cbFileType->addItems({QStringLiteral("Textfil (*.txt;*.csv;*.prn;*.dat)"), QStringLiteral("Xml-fil (*.xml)")});
    form->addRow(QStringLiteral("Filtyp"), cbFileType);
    layout->addLayout(form);

    // Page 0 holds the text-file options and page 1 is empty for XML. The pages follow the
    // file-type combo's indices, which the connection further down relies on.
    pcOptions = new QStackedWidget(this);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    auto *textPage = new QWidget(pcOptions);
    auto *textForm = new QFormLayout(textPage);
    cbFieldDelimiter = new QComboBox(textPage);
    cbFieldDelimiter->setObjectName(QStringLiteral("cbFieldDelimiter"));
    cbFieldDelimiter->setEditable(true);
    cbFieldDelimiter->addItems({QStringLiteral("{Tab}"), QStringLiteral("{Semi}"), QStringLiteral("{Komma}")});
    // A known word selects its list entry; any other text is put into the editable field.
    QString shown;
    const int entry = FieldDelimiterEntry(settings.fieldDelimiter, &shown);
    if (entry >= 0)
        cbFieldDelimiter->setCurrentIndex(entry);
    else
        cbFieldDelimiter->setEditText(shown);
    textForm->addRow(QStringLiteral("Fältavgränsare"), cbFieldDelimiter);
    cbTextDelimiter = new QComboBox(textPage);
    cbTextDelimiter->setObjectName(QStringLiteral("cbTextDelimiter"));
    cbTextDelimiter->addItems({QStringLiteral("{ingen}"), QStringLiteral("\""), QStringLiteral("'")});
    // findText gives -1 for a delimiter that is not listed, and std::max turns that into entry 0,
    // "{ingen}".
    cbTextDelimiter->setCurrentIndex(std::max(0, cbTextDelimiter->findText(settings.textDelimiter)));
    if (settings.textDelimiter.isEmpty())
        cbTextDelimiter->setCurrentIndex(0);
    textForm->addRow(QStringLiteral("Textavgänsare"), cbTextDelimiter);
    cbFieldNames = new QCheckBox(QStringLiteral("Fältnamn på första raden"), textPage);
    cbFieldNames->setObjectName(QStringLiteral("cbFieldNames"));
    cbFieldNames->setChecked(settings.fieldNamesIncluded);
    textForm->addRow(cbFieldNames);
    pcOptions->addWidget(textPage);
    pcOptions->addWidget(new QWidget(pcOptions));
    layout->addWidget(pcOptions);
    // This is set before the connections are made, so no signal fires. The next line therefore
    // moves the stack to the matching page itself.
    cbFileType->setCurrentIndex(IsXmlFileType(settings.fileType) ? 1 : 0);
    pcOptions->setCurrentIndex(cbFileType->currentIndex());

    auto *serviceRow = new QHBoxLayout;
    btWebService = new QPushButton(QStringLiteral("Webbtjänst"), this);
    btWebService->setObjectName(QStringLiteral("btWebService"));
    laWebService = new QLabel(QStringLiteral("Hämta data och skapa importfiler från en webbtjänst."), this);
    laWebService->setObjectName(QStringLiteral("laWebService"));
    serviceRow->addWidget(btWebService);
    serviceRow->addWidget(laWebService, 1);
    layout->addLayout(serviceRow);
    auto *formatRow = new QHBoxLayout;
    btFormat = new QPushButton(QStringLiteral("Formatera data"), this);
    btFormat->setObjectName(QStringLiteral("btFormat"));
    laFormat = new QLabel(QStringLiteral("Ange hur importerad data skall formateras i databasen."), this);
    laFormat->setObjectName(QStringLiteral("laFormat"));
    formatRow->addWidget(btFormat);
    formatRow->addWidget(laFormat, 1);
    layout->addLayout(formatRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // The plug-in is looked for, and asked whether it formats the data itself, once when the
    // dialog is built. Without it, the web-service controls stay disabled and m_pluginFormats
    // stays false.
    const bool found = FindWebServicePlugin(PermitImport().projectFolder);
    btWebService->setEnabled(found);
    laWebService->setEnabled(found);
    if (found)
        m_pluginFormats = AskPluginFormatsData(PermitImport().projectName);

    connect(cbFileType, &QComboBox::currentIndexChanged, pcOptions, &QStackedWidget::setCurrentIndex);
    // A cancelled folder choice returns an empty string and leaves the path unchanged; a chosen
    // one gets a trailing separator.
    connect(btBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), edPath->text());
        if (!folder.isEmpty())
            edPath->setText(withSeparator(folder));
    });
    connect(btWebService, &QPushButton::clicked, this, [] { CallPluginSettings(PermitImport().projectName); });
    connect(btFormat, &QPushButton::clicked, this, &PermitImportSettingsDialog::editFormats);
    connect(btOK, &QPushButton::clicked, this, &PermitImportSettingsDialog::okClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

PermitImportSettings PermitImportSettingsDialog::settings() const
{
    // The type is always "Dir". The folder is trimmed and gets a trailing separator, and the file
    // type is stored as "xml" or "text" by combo index.
    PermitImportSettings s;
    s.enabled = cbActive->isChecked();
    s.type = QStringLiteral("Dir");
    s.directory = withSeparator(edPath->text().trimmed());
    s.fileType = cbFileType->currentIndex() == 1 ? QStringLiteral("xml") : QStringLiteral("text");
    // findText finds an entry only when the text equals one of the braced list items; any other
    // text is stored as typed.
    const int entry = cbFieldDelimiter->findText(cbFieldDelimiter->currentText());
    s.fieldDelimiter = FieldDelimiterSetting(entry, cbFieldDelimiter->currentText());
    // Entry 0, "{ingen}", is stored as an empty string.
    s.textDelimiter = cbTextDelimiter->currentIndex() == 0 ? QString() : cbTextDelimiter->currentText();
    s.fieldNamesIncluded = cbFieldNames->isChecked();
    s.formatData = m_formatData;
    return s;
}

QString PermitImportSettingsDialog::currentParseSettings() const
{
    return GetImportParseSettings(settings(), PermitImport().projectName);
}

void PermitImportSettingsDialog::editFormats()
{
    // When the plug-in formats the data, the user is only told so, unless Shift is held, which
    // opens the editor anyway.
    if (m_pluginFormats && !(QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        ShowInfo(QStringLiteral("Formatering av data kommer att ske via externt tillägg '%1'.")
                     .arg(QFileInfo(WebServicePluginPath()).fileName()));
        return;
    }
    QString destinations;
    QString info;
    // Without an open card database, destinations and info stay empty. The info list has its tabs
    // replaced by ';' to fit the property string.
    if (database::CardDatabase *cards = PermitImport().cards) {
        const database::CardColumns columns = settingsDataColumns(*cards);
        destinations = MarkDeliveryAddressLabels(cards->fields().ListEditableFieldsVisibleFirst(columns, true, false));
        info = cards->fields().ListEditableFieldsVisibleFirst(columns, false, true).replace(QLatin1Char('\t'), QLatin1Char(';'));
    }
    QString formatSettings = SetPropValue(QStringLiteral("Info"), info, QString());
    formatSettings = SetPropValue(QStringLiteral("InfoText"), QStringLiteral("0"), formatSettings);
    const PermitImportSettings current = settings();
    QStringList files;
    // Only the first file listed is read for its field names. Each listed entry is TAB-separated,
    // and its first section is the file name.
    ListFileDetailsTo(current.directory, ImportFileMasks(current.fileType), files);
    if (!files.isEmpty()) {
        const QString first = QDir(current.directory).filePath(files.first().section(QLatin1Char('\t'), 0, 0));
        // The fields are read with the dialog's current choices, which may not be saved yet. When
        // no file or no field is found, RemoteFields is left out.
        const QStringList fields = ListImportFileFields(first, currentParseSettings());
        if (!fields.isEmpty())
            formatSettings = SetPropValue(QStringLiteral("RemoteFields"), fields.join(QLatin1Char(';')), formatSettings);
    }
    // Edits m_formatData in place, so the change reaches the stored settings only through
    // settings() after OK.
    EditFormatFields(m_formatData, destinations, formatSettings);
}

void PermitImportSettingsDialog::okClicked()
{
    // The dialog stays open while either folder cannot be made, so OK never accepts a folder the
    // run could not move files into.
    const QString problem = MakeImportResultFolders(settings().directory);
    if (!problem.isEmpty()) {
        ShowInfo(problem);
        return;
    }
    accept();
}

bool EditImportPermitSettings()
{
    // A cancelled dialog leaves CurrentPermitImportSettings() untouched; only OK replaces all of
    // it.
    PermitImportSettingsDialog dialog(CurrentPermitImportSettings());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    CurrentPermitImportSettings() = dialog.settings();
    return true;
}

} // namespace vantix::exchange
