/*
 * Builds the "Databasanslutning" dialog: a list of connection kinds on the left, and on the right
 * a stack of entry pages above a stack of option pages. The constructor fills the ODBC list and
 * the kind list after translation, loads a ConnectionChoice parsed from the incoming setting and
 * options, and only then connects the edits. From then on, entryChanged rebuilds a
 * ConnectionChoice from the controls and uses it to pick both pages and to enable OK.
 * SelectDataSource runs the dialog modally and writes the setting and options back only on OK, and
 * SelectDatabaseConnection wraps it for a connection with a login and packs the TAB answer.
 */
#include "exchange/connection/connection_dialog.h"

#include "database/windows/text_edit_dialog.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// PostgreSQL and any index outside the enum both fall to the default drive icon.
QStyle::StandardPixmap entryIcon(int entry)
{
    switch (entry) {
    case EntryFile:
        return QStyle::SP_FileIcon;
    case EntryDsn:
        return QStyle::SP_DriveNetIcon;
    case EntryMsSql:
        return QStyle::SP_ComputerIcon;
    case EntryConnectionString:
        return QStyle::SP_FileDialogDetailedView;
    case EntryActiveDirectory:
        return QStyle::SP_DirHomeIcon;
    default:
        return QStyle::SP_DriveHDIcon;
    }
}

} // namespace

// The first filter joins every extension of the typed filters, so the dialog opens showing all
// supported files; entries are separated by ";;" in the usual Qt filter form.
QString DatabaseFileFilter()
{
    return QStringLiteral(
        "Alla databaser (*.dbf *.db *.xls *.xlsx *.mdb *.sqlite *.txt *.csv *.cst *.asc *.tab *.skv);;"
        "dBase (*.dbf);;Paradox (*.db);;Excel (*.xls *.xlsx);;Access (*.mdb);;SQLite (*.sqlite);;"
        "Textfiler (*.txt *.csv *.cst *.asc *.tab *.skv)");
}

SelectDatabaseDialog::SelectDatabaseDialog(const QString &setting, const QString &options, QWidget *parent)
    : QDialog(parent)
{
    // Both hooks are public members that are only given defaults here, so a caller can replace
    // them after construction and before browse or editConnectionString runs.
    browseFile = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, QString(), start, DatabaseFileFilter());
    };
    // The default prompt edits the string in place in a text editor and ignores its result; the
    // caller reads the string back afterwards.
    promptDataSource = [](QString &connectionString) {
        database::EditTextWithOptions(QStringLiteral("Anslutningssträng"), connectionString, {});
    };
    setObjectName(QStringLiteral("dlgSelectDatabase"));
    setWindowTitle(QStringLiteral("Databasanslutning"));
    auto *layout = new QHBoxLayout(this);
    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("lbConnection"));
    m_entries->setIconSize(QSize(16, 16));
    m_entries->setMaximumWidth(170);
    layout->addWidget(m_entries);
    auto *right = new QVBoxLayout;
    layout->addLayout(right, 1);
    m_entryPages = new QStackedWidget(this);
    m_entryPages->setObjectName(QStringLiteral("nbDB"));
    right->addWidget(m_entryPages);
    m_optionPages = new QStackedWidget(this);
    m_optionPages->setObjectName(QStringLiteral("nbDBType"));
    right->addWidget(m_optionPages);
    right->addStretch();
    // Entry pages must exist before the option pages and buttons, because m_dsn and m_delimiter,
    // filled below, are created by these two calls.
    buildEntryPages();
    buildOptionPages();
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    right->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TranslateForm(this, {}, true);

    // Lists are filled after translating; every entry keeps its kind index.
    const QStringList dataSources = ListOdbcDataSources().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The same split list goes to LoadConnectionChoice, so a stored data source name is tested
    // against exactly the combo's items; SkipEmptyParts keeps a trailing CRLF from adding a blank
    // item.
    m_dsn->addItems(dataSources);
    m_delimiter->addItems({QStringLiteral("{Tab}"), QStringLiteral("{Semi}"), QStringLiteral("{Komma}")});
    // When Active Directory is not offered, rows stop matching kind indices: PostgreSQL then sits
    // in row 4 but carries kind 5 in UserRole, which selectEntry and choice read back.
    for (int entry = 0; entry < kConnectionEntryCount; ++entry) {
        if (entry == EntryActiveDirectory && !OfferActiveDirectory)
            continue;
        auto *item = new QListWidgetItem(style()->standardIcon(entryIcon(entry)), ConnectionEntryCaption(entry));
        item->setData(Qt::UserRole, entry);
        item->setSizeHint(QSize(item->sizeHint().width(), 18));
        m_entries->addItem(item);
    }
    // Loading happens before the signals below are connected, so the many setText calls in load do
    // not each re-run entryChanged; load calls it once at its end.
    load(LoadConnectionChoice(setting, options, OfferActiveDirectory, dataSources));

    connect(m_entries, &QListWidget::currentRowChanged, this, &SelectDatabaseDialog::entryChanged);
    // Only the kind list, these edits and the data source combo are connected; login, password and
    // option controls do not re-run entryChanged when they change.
    for (QLineEdit *edit : {m_path, m_msSqlServer, m_msSqlDatabase, m_connectionString, m_address, m_pgServer,
                            m_pgDatabase})
        connect(edit, &QLineEdit::textChanged, this, &SelectDatabaseDialog::entryChanged);
    connect(m_dsn, &QComboBox::currentIndexChanged, this, &SelectDatabaseDialog::entryChanged);
}

void SelectDatabaseDialog::buildEntryPages()
{
    // Each call appends one page, so the call order below sets page indices; it matches
    // ConnectionEntry (File 0 through PostgreSQL 5), because entryChanged uses the kind directly
    // as the page index.
    auto page = [this](const char *name) {
        auto *w = new QWidget(m_entryPages);
        w->setObjectName(QLatin1String(name));
        m_entryPages->addWidget(w);
        return new QFormLayout(w);
    };
    QFormLayout *file = page("tsFile");
    // Controls are created with m_entryPages as parent and are reparented to their page when the
    // form layout takes them.
    m_path = lineEdit(m_entryPages, "edFil");
    auto *browseButton = new QPushButton(QStringLiteral("Bläddra..."), m_entryPages);
    browseButton->setObjectName(QStringLiteral("btBrowse"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(browseButton);
    file->addRow(label(QStringLiteral("Sökväg"), "laFil", m_entryPages), fileRow);
    connect(browseButton, &QPushButton::clicked, this, &SelectDatabaseDialog::browse);

    QFormLayout *dsn = page("tsDSN");
    m_dsn = new QComboBox(m_entryPages);
    m_dsn->setObjectName(QStringLiteral("cbDSN"));
    dsn->addRow(label(QStringLiteral("Datakälla"), "laDSN", m_entryPages), m_dsn);

    QFormLayout *msSql = page("tsMsSQL");
    m_msSqlServer = lineEdit(m_entryPages, "edMsqlServer");
    m_msSqlDatabase = lineEdit(m_entryPages, "edMsSqlDatabase");
    msSql->addRow(label(QStringLiteral("Server"), "laMsSqlServer", m_entryPages), m_msSqlServer);
    msSql->addRow(label(QStringLiteral("Databas"), "laMsSqlDatabase", m_entryPages), m_msSqlDatabase);

    QFormLayout *cs = page("tsConnectionString");
    m_connectionString = lineEdit(m_entryPages, "edCS");
    auto *editButton = new QPushButton(QStringLiteral("Ändra..."), m_entryPages);
    editButton->setObjectName(QStringLiteral("btEditCS"));
    auto *csRow = new QHBoxLayout;
    csRow->addWidget(m_connectionString, 1);
    csRow->addWidget(editButton);
    cs->addRow(label(QStringLiteral("Anslutningssträng"), "laCS", m_entryPages), csRow);
    connect(editButton, &QPushButton::clicked, this, &SelectDatabaseDialog::editConnectionString);

    QFormLayout *ad = page("tsAD");
    m_address = lineEdit(m_entryPages, "edAD");
    ad->addRow(label(QStringLiteral("Adress till LDAP"), "laAD", m_entryPages), m_address);

    QFormLayout *pg = page("tsPostgreSQL");
    m_pgServer = lineEdit(m_entryPages, "edPgServer");
    m_pgDatabase = lineEdit(m_entryPages, "edPgDatabase");
    pg->addRow(label(QStringLiteral("Server"), "laPgServer", m_entryPages), m_pgServer);
    pg->addRow(label(QStringLiteral("Databas"), "laPgDatabase", m_entryPages), m_pgDatabase);
}

void SelectDatabaseDialog::buildOptionPages()
{
    // Same pattern as for entry pages; the order Nil, Db, Text, Excel must stay equal to
    // OptionPage's values 0 to 3.
    auto page = [this](const char *name) {
        auto *w = new QWidget(m_optionPages);
        w->setObjectName(QLatin1String(name));
        m_optionPages->addWidget(w);
        return new QFormLayout(w);
    };
    // An empty page with no rows, shown for OptionsNil.
    page("tsNil");
    QFormLayout *db = page("tsDB");
    m_login = lineEdit(m_optionPages, "edLogin");
    m_password = lineEdit(m_optionPages, "edPass");
    m_password->setEchoMode(QLineEdit::Password);
    db->addRow(label(QStringLiteral("AnvändarID"), "laLogin", m_optionPages), m_login);
    db->addRow(label(QStringLiteral("Lösenord"), "laPass", m_optionPages), m_password);

    QFormLayout *text = page("tsText");
    m_textFieldNames = new QCheckBox(QStringLiteral("Fältnamn är inkluderade"), m_optionPages);
    m_textFieldNames->setObjectName(QStringLiteral("ckTextFieldNames"));
    m_textFieldNames->setChecked(true);
    m_delimiter = new QComboBox(m_optionPages);
    m_delimiter->setObjectName(QStringLiteral("cbDelimiter"));
    // Editable so that a delimiter other than the three listed ones can be typed and shown by
    // setCurrentText in load.
    m_delimiter->setEditable(true);
    text->addRow(m_textFieldNames);
    text->addRow(label(QStringLiteral("Avgränsare"), "laDelimiter", m_optionPages), m_delimiter);

    QFormLayout *excel = page("tsExcell");
    m_excelFieldNames = new QCheckBox(QStringLiteral("Fältnamn är inkluderade"), m_optionPages);
    m_excelFieldNames->setObjectName(QStringLiteral("ckExcellFieldNames"));
    m_excelFieldNames->setChecked(true);
    excel->addRow(m_excelFieldNames);
    // Db is only the page until load's entryChanged sets the one for the loaded choice.
    m_optionPages->setCurrentIndex(OptionsDb);
}

// Searches rows by the stored kind, not by row number; false when that kind was skipped at
// construction.
bool SelectDatabaseDialog::selectEntry(int entry)
{
    for (int row = 0; row < m_entries->count(); ++row)
        if (m_entries->item(row)->data(Qt::UserRole).toInt() == entry) {
            m_entries->setCurrentRow(row);
            return true;
        }
    return false;
}

void SelectDatabaseDialog::load(const ConnectionChoice &choice)
{
    // Row 0 always holds the File entry, since only Active Directory is ever skipped.
    if (!selectEntry(choice.entry))
        m_entries->setCurrentRow(0);
    m_path->setText(choice.path);
    // Both an empty name and a name findText cannot find give index -1, so the combo shows no
    // selection.
    m_dsn->setCurrentIndex(choice.dsn.isEmpty() ? -1 : m_dsn->findText(choice.dsn));
    m_msSqlServer->setText(choice.msSqlServer);
    m_msSqlDatabase->setText(choice.msSqlDatabase);
    m_connectionString->setText(choice.connectionString);
    m_address->setText(choice.address);
    m_pgServer->setText(choice.pgServer);
    m_pgDatabase->setText(choice.pgDatabase);
    m_login->setText(choice.login);
    m_password->setText(choice.password);
    m_textFieldNames->setChecked(choice.textFieldNames);
    m_delimiter->setCurrentText(choice.delimiter);
    m_excelFieldNames->setChecked(choice.excelFieldNames);
    // Needed here because the change signals are not yet connected when load runs.
    entryChanged();
}

ConnectionChoice SelectDatabaseDialog::choice() const
{
    ConnectionChoice c;
    const QListWidgetItem *item = m_entries->currentItem();
    // A missing current row is read as the File entry rather than left undefined.
    c.entry = item ? item->data(Qt::UserRole).toInt() : int(EntryFile);
    c.path = m_path->text();
    // Index -1 maps back to an empty name, the same convention load uses.
    c.dsn = m_dsn->currentIndex() < 0 ? QString() : m_dsn->currentText();
    c.msSqlServer = m_msSqlServer->text();
    c.msSqlDatabase = m_msSqlDatabase->text();
    c.connectionString = m_connectionString->text();
    c.address = m_address->text();
    c.pgServer = m_pgServer->text();
    c.pgDatabase = m_pgDatabase->text();
    c.login = m_login->text();
    c.password = m_password->text();
    c.textFieldNames = m_textFieldNames->isChecked();
    c.delimiter = m_delimiter->currentText();
    c.excelFieldNames = m_excelFieldNames->isChecked();
    return c;
}

void SelectDatabaseDialog::entryChanged()
{
    const ConnectionChoice c = choice();
    // Works only while page order equals ConnectionEntry order, as built in buildEntryPages.
    m_entryPages->setCurrentIndex(c.entry);
    m_optionPages->setCurrentIndex(OptionPageOf(c));
    m_ok->setEnabled(IsConnectionChoiceComplete(c));
}

void SelectDatabaseDialog::browse()
{
    // The file dialog starts from the current path; an empty answer leaves the path as it was.
    const QString chosen = browseFile(m_path->text());
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

void SelectDatabaseDialog::editConnectionString()
{
    // The editor sees the full string with the login and password put in; afterwards
    // TakeLoginFromConnectionString moves them back out into the two edits, so the connection
    // string edit never keeps them.
    QString text = PutLoginIntoConnectionString(m_connectionString->text(), m_login->text(), m_password->text());
    promptDataSource(text);
    // Starts from the current edits, which TakeLoginFromConnectionString updates through its
    // reference parameters.
    QString login = m_login->text();
    QString password = m_password->text();
    TakeLoginFromConnectionString(text, login, password);
    m_login->setText(login);
    m_password->setText(password);
    m_connectionString->setText(text);
}

bool SelectDataSource(QString &databaseSetting, QString &sourceOptions)
{
    // A parentless modal dialog that lives until the function returns, so choice can still be read
    // after exec.
    SelectDatabaseDialog dialog(databaseSetting, sourceOptions);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const ConnectionChoice c = dialog.choice();
    databaseSetting = ConnectionChoiceSetting(c);
    sourceOptions = ConnectionChoiceOptions(c);
    return true;
}

void SelectDatabaseConnection(const QString &connection, const QString &userID, const QString &password,
                              QString &answer)
{
    QString setting = connection;
    // UserID and Password are written as properties into an options text that starts empty, so the
    // chooser's login page opens with them.
    QString options = SetPropValue(QStringLiteral("UserID"), userID, {});
    options = SetPropValue(QStringLiteral("Password"), password, options);
    // On Cancel the answer is empty; on OK it is built from the rewritten setting and options.
    answer = SelectDataSource(setting, options) ? DatabaseConnectionAnswer(setting, options) : QString();
}

} // namespace vantix::exchange
