/*
 * Builds two Qt dialogs: one ticks the columns that identify a person and picks a result type, the
 * other edits a CommonSettings value. Both follow the same sequence: fill copies values into the
 * controls, exec runs the dialog, and check() or settings() reads the values back after OK. The
 * settings dialog keeps the person-check pair in m_check instead of in a control, changes it
 * through SetFindPerson, and shows it as labels in m_personCheck. The log box is tied to the
 * database, because ticking it asks the database to create the log table. SetFindPerson and
 * EditCommonSettings wrap the whole sequence and leave their inputs untouched on Cancel.
 */
#include "app/settings/common_settings_dialog.h"

#include "app/rights/advanced_rights_dialog.h"
#include "database/card_database.h"
#include "foundation/files/file_operations.h"
#include "foundation/controls/form_controls.h"
#include "foundation/text/property_string.h"
#include "foundation/controls/radio_group.h"
#include "foundation/controls/window_fit.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

// A folder path shows whole up to this width; longer ones scroll.
constexpr int kWidestFolderField = 900;

} // namespace

// A function-local static, returned by reference, so every caller shares one word and an
// assignment through it lasts for all later identity dialogs. It starts as "person", and
// changePersonCheck sets it to "kund".
QString &PersonWord()
{
    static QString word = QStringLiteral("person");
    return word;
}

FindPersonDialog::FindPersonDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSetFindPerson"));
    setWindowTitle(QStringLiteral("Kontrollfält"));
    auto *layout = new QVBoxLayout(this);
    m_info = new QLabel(QStringLiteral("Ange de fält som identifierar en unik person."), this);
    m_info->setObjectName(QStringLiteral("laInfo"));
    m_info->setWordWrap(true);
    layout->addWidget(m_info);
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("cklFlds"));
    layout->addWidget(m_fields, 1);
    m_result = new RadioGroup(this);
    m_result->setObjectName(QStringLiteral("rgResult"));
    m_result->setTitle(QStringLiteral("Resultat vid kontroll"));
    m_result->setItems({QStringLiteral("Fråga"), QStringLiteral("Säker träff")});
    layout->addWidget(m_result);
    layout->addWidget(OkCancelButtons(this));
    TranslateForm(this, {}, true);
    // Runs after TranslateForm, so it searches the text as translated. Only the first "person" is
    // replaced, and 6 is that word's length. If the text no longer holds the word, indexOf gives
    // -1 and the text stays as it is.
    if (PersonWord() != QLatin1String("person")) {
        QString info = m_info->text();
        const qsizetype at = info.indexOf(QLatin1String("person"));
        if (at >= 0)
            m_info->setText(info.replace(at, 6, PersonWord()));
    }
    resize(420, 380);
}

// Each fieldList item is either "column=label" or a bare column. The row shows the label, or the
// column when the label is missing or empty, and keeps the column in UserRole so that check()
// returns column names. For example "Name=Namn" shows "Namn" and stores "Name".
void FindPersonDialog::fill(const database::PersonCheck &check, const QString &fieldList)
{
    m_fields->clear();
    const QStringList chosen = SplitItems(check.fields);
    for (const QString &item : SplitItems(fieldList)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString column = eq < 0 ? item : item.left(eq);
        const QString label = eq < 0 ? QString() : item.mid(eq + 1);
        auto *row = new QListWidgetItem(label.isEmpty() ? column : label, m_fields);
        row->setData(Qt::UserRole, column);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Ticks match check.fields without regard to case. A column in check.fields that is not in
        // fieldList gets no row, so check() drops it.
        row->setCheckState(chosen.contains(column, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    // The index follows the radio items: 0 "Fråga" and 1 "Säker träff", which the header describes
    // as a certain single match.
    m_result->setItemIndex(check.type);
}

// Rebuilds the TAB list from the ticked rows in list order, not in the order of the earlier
// check.fields. With no row ticked the list is empty.
database::PersonCheck FindPersonDialog::check() const
{
    database::PersonCheck check;
    QStringList fields;
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            fields << m_fields->item(i)->data(Qt::UserRole).toString();
    check.fields = fields.join(QLatin1Char('\t'));
    check.type = m_result->itemIndex();
    return check;
}

// The caption replaces the window title only when it is non-empty. fields and resultType are
// written only on Accepted.
bool SetFindPerson(QString &fields, int &resultType, const QString &fieldList, const QString &caption)
{
    FindPersonDialog dialog;
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.fill({fields, resultType}, fieldList);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const database::PersonCheck check = dialog.check();
    fields = check.fields;
    resultType = check.type;
    return true;
}

CommonSettingsDialog::CommonSettingsDialog(database::CardDatabase &database, QWidget *parent)
    : QDialog(parent)
    , m_database(database)
{
    setObjectName(QStringLiteral("dlgCommonSettings"));
    setWindowTitle(QStringLiteral("Allmänna inställningar"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Each call adds a caption row spanning both columns, then a row holding the edit and its
    // Browse button. row is captured by reference, so the shared counter moves on by two for each
    // folder. Each button browses into its own edit.
    const auto folderRow = [this, grid, &row](const char *labelName, const QString &caption, const char *editName,
                                              const char *buttonName) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        auto *browse = new QPushButton(QStringLiteral("Bläddra"), this);
        browse->setObjectName(QString::fromLatin1(buttonName));
        connect(browse, &QPushButton::clicked, this, [this, edit] { browseFolder(edit); });
        grid->addWidget(label, row++, 0, 1, 2);
        grid->addWidget(edit, row, 0);
        grid->addWidget(browse, row++, 1);
        return edit;
    };
    m_layoutFolder = folderRow("laLayDir", QStringLiteral("Sökväg till layouter"), "edLayDir", "btLayDir");
    m_reportFolder = folderRow("laReportDir", QStringLiteral("Sökväg till rapporter"), "edReportDir", "btReportDir");
    m_showAll = checkBox("ckShowAllRecords", QStringLiteral("Visa alla poster när inget filter är aktivt"));
    grid->addWidget(m_showAll, row++, 0, 1, 2);
    auto *checkLabel = new QLabel(QStringLiteral("Kontrollfält för nya kunder"), this);
    checkLabel->setObjectName(QStringLiteral("laPersonCheck"));
    grid->addWidget(checkLabel, row++, 0, 1, 2);
    m_personCheck = new QLineEdit(this);
    m_personCheck->setObjectName(QStringLiteral("edPersonCheck"));
    auto *change = new QPushButton(QStringLiteral("Ändra"), this);
    change->setObjectName(QStringLiteral("btPersonCheck"));
    connect(change, &QPushButton::clicked, this, [this] { changePersonCheck(); });
    grid->addWidget(m_personCheck, row, 0);
    grid->addWidget(change, row++, 1);
    m_autoComplete = checkBox("ckAutoComplete", QStringLiteral("Föreslå text vid registrering"));
    m_checkIfReady = checkBox("ckCheckIfReady", QStringLiteral("Kontrollera att alla uppgifter finns."));
    m_autoSearch = checkBox("cbAutoSearch", QStringLiteral("Sök automatiskt"));
    m_useLog = checkBox("ckUseLog", QStringLiteral("Logga händelser"));
    m_delivery = checkBox("ckDelivery", QStringLiteral("Leverans"));
    m_invoice = checkBox("ckInvoice", QStringLiteral("Fakturaunderlag"));
    // Each of the six boxes takes a full-width row of its own, in this order.
    for (QCheckBox *box : {m_autoComplete, m_checkIfReady, m_autoSearch, m_useLog, m_delivery, m_invoice})
        grid->addWidget(box, row++, 0, 1, 2);
    auto *statusGroup = new QGroupBox(QStringLiteral("Vid nytt tillstånd"), this);
    statusGroup->setObjectName(QStringLiteral("gbNewStatus"));
    auto *statusRow = new QHBoxLayout(statusGroup);
    auto *statusLabel = new QLabel(QStringLiteral("Status"), statusGroup);
    statusLabel->setObjectName(QStringLiteral("laNewStatus"));
    m_newStatus = new QComboBox(statusGroup);
    m_newStatus->setObjectName(QStringLiteral("cbNewStatus"));
    statusRow->addWidget(statusLabel);
    statusRow->addWidget(m_newStatus, 1);
    grid->addWidget(statusGroup, row++, 0, 1, 2);
    grid->addWidget(OkCancelButtons(this), row, 0, 1, 2);
    // Connected to clicked rather than toggled, so only a user's click can create the table. The
    // setChecked calls in fill and useLogToggled do not emit clicked.
    connect(m_useLog, &QCheckBox::clicked, this, [this](bool on) { useLogToggled(on); });

    TranslateForm(this, {}, true);
    // The item order must match NewStatusItem and NewStatusOfItem: index 0 is "Ansökan" and index
    // 1 is "Klart för tillverkning".
    m_newStatus->addItem(StatusColorIcon(0), QStringLiteral("Ansökan"));
    m_newStatus->addItem(StatusColorIcon(1), QStringLiteral("Klart för tillverkning"));
}

QCheckBox *CommonSettingsDialog::checkBox(const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// m_check is set before showPersonCheck because that method reads it. The log box is ticked only
// when the table exists and the setting is on, so a stored true in a database without the table
// shows unticked.
void CommonSettingsDialog::fill(const CommonSettings &s)
{
    m_layoutFolder->setText(s.LayoutDirectory);
    m_reportFolder->setText(s.ReportDirectory);
    for (QLineEdit *folder : {m_layoutFolder, m_reportFolder})
        FitLineEditToText(folder, kWidestFolderField);
    m_showAll->setChecked(s.ShowAllRecords);
    m_check = {s.PersonCheckFields, s.PersonCheckType};
    showPersonCheck();
    m_autoComplete->setChecked(s.AutoCompleteEnabled);
    m_checkIfReady->setChecked(s.CheckIfReady);
    m_autoSearch->setChecked(s.AutomaticSearch);
    m_useLog->setChecked(m_database.logTableExists() && s.LogEventsEnabled);
    m_delivery->setChecked(s.DeliveryEnabled);
    m_invoice->setChecked(s.InvoiceEnabled);
    m_newStatus->setCurrentIndex(NewStatusItem(s.NewCardStatus));
}

// Every CommonSettings field is overwritten from a control or from m_check. The combo index goes
// back through NewStatusOfItem. Because any stored status other than 5 shows as item 1, a status
// of 7 is saved as 2 after OK.
CommonSettings CommonSettingsDialog::settings(CommonSettings s) const
{
    s.LayoutDirectory = m_layoutFolder->text();
    s.ReportDirectory = m_reportFolder->text();
    s.ShowAllRecords = m_showAll->isChecked();
    s.PersonCheckFields = m_check.fields;
    s.PersonCheckType = m_check.type;
    s.AutoCompleteEnabled = m_autoComplete->isChecked();
    s.CheckIfReady = m_checkIfReady->isChecked();
    s.AutomaticSearch = m_autoSearch->isChecked();
    s.LogEventsEnabled = m_useLog->isChecked();
    s.DeliveryEnabled = m_delivery->isChecked();
    s.InvoiceEnabled = m_invoice->isChecked();
    s.NewCardStatus = NewStatusOfItem(m_newStatus->currentIndex());
    return s;
}

void CommonSettingsDialog::showPersonCheck()
{
    // Turns the TAB column list into labels through the database's fields and joins them with a
    // comma and no space, for example "LabelA,LabelB".
    m_personCheck->setText(SplitItems(m_database.fields().FieldNamesToLabels(m_check.fields)).join(QLatin1Char(',')));
}

void CommonSettingsDialog::browseFolder(QLineEdit *edit)
{
    // Browsing starts at the folder currently shown. After the text changes, the edit is refitted
    // to at most kWidestFolderField.
    edit->setText(BrowseForFolder(edit->text(), false));
    FitLineEditToText(edit, kWidestFolderField);
}

void CommonSettingsDialog::changePersonCheck()
{
    // Must be set before SetFindPerson builds its dialog, because the constructor reads the word.
    // Without a connection the field list is empty and the dialog shows no rows. OK then gives an
    // empty field list.
    PersonWord() = QStringLiteral("kund");
    const QString fieldList = m_database.connection()
                                  ? m_database.fields().ListClientFields(*m_database.connection(), true, true, true)
                                  : QString();
    // m_check is passed by reference, so it changes only on OK, and only then is the display
    // refreshed.
    if (SetFindPerson(m_check.fields, m_check.type, fieldList))
        showPersonCheck();
}

void CommonSettingsDialog::useLogToggled(bool on)
{
    // Unticking does nothing to the table. When ticked, the box stays ticked only if creation
    // succeeds and the table then exists; && skips the existence check when creation fails.
    if (on)
        m_useLog->setChecked(m_database.CreateLogTable() && m_database.logTableExists());
}

bool EditCommonSettings(CommonSettings &settings, database::CardDatabase &database)
{
    CommonSettingsDialog dialog(database);
    dialog.fill(settings);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The incoming settings are the base that settings() writes the control values over.
    settings = dialog.settings(settings);
    return true;
}

} // namespace vantix::app
