/*
 * Edits one event-export layout in a dialog. The constructor builds a destination panel, three
 * list tabs (fields, rules, replacements), an events tab and an images tab, plus hidden widgets
 * for client, application and the photo and signature fields. load() pushes an EexEditorState into
 * the widgets and keeps a copy in m_loaded; state() starts from that copy and overwrites every
 * member that has a widget, so only the header passes through untouched. List rows keep their
 * stored values apart from what they show: item data roles on field and rule rows, and a hidden
 * column on replacement rows. EditEventExportLayout reads the file, loads it, and reruns the
 * dialog until the layout is written or the user cancels.
 */
#include "exchange/event_export/event_export_editor_dialog.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/card_list/filter_rule.h"
#include "database/field_tokens/token_dialog.h"
#include "exchange/event_export/event_export_field_dialogs.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/replace_value_hook.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// Data roles set on column 0 of a field row hold the stored name, template, comment and number, so
// fieldAt never has to parse the caption shown in column 0. Rule rows reuse kNameRole for the
// field name behind the label they show.
constexpr int kNameRole = Qt::UserRole;
constexpr int kTemplateRole = Qt::UserRole + 1;
constexpr int kCommentRole = Qt::UserRole + 2;
constexpr int kNumberRole = Qt::UserRole + 3;

// Both tables are indexed like EexEditorState::events and eventCodes, so box i and code edit i
// load and save slot i.
const char *const kEventBoxNames[6] = {"cbNewPerson", "cbNewCard", "cbEdit", "cbDeleteCard", "cbDeletePerson",
                                       "cbPrint"};
const char *const kEventTexts[6] = {"Ny person", "Nytt kort", "Ändring", "Ta bort kort", "Ta bort person",
                                    "Skriv ut"};

// Rows are only ever top-level, so the branch indent is turned off and the tree works as a flat
// single-selection list.
QTreeWidget *newList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Gives -1 both when there is no current item and when the current item is not selected, so edit
// and delete do nothing then; const_cast is needed only because indexOfTopLevelItem takes a
// non-const pointer.
int selectedRow(const QTreeWidget *list)
{
    const QTreeWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? list->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
}

QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit *exportLineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A plain-text template box about three lines high, with field tokens highlighted as they are
// typed.
QTextEdit *templateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAcceptRichText(false);
    edit->setMaximumHeight(56);
    database::HighlightFieldTokens(edit);
    return edit;
}

} // namespace

// m_fieldList is built in the initializer because the list tabs, the image rows and labelOf all
// read it. The constructor ends by loading a default state, so a new layout starts from the
// EexEditorState defaults, e.g. eight digits and the "{Tab}" separator.
EventExportEditor::EventExportEditor(const QString &hostFieldList, QWidget *parent)
    : QDialog(parent), m_fieldList(EditorFieldList(hostFieldList))
{
    setObjectName(QStringLiteral("dlgEventExportEditor"));
    setWindowTitle(QStringLiteral("Exportera händelse editor"));
    resize(720, 560);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_back = new QWidget(this);
    m_back->setObjectName(QStringLiteral("pcBack"));
    if (EventExportHosted()) {
        QPalette palette = m_back->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Light));
        m_back->setPalette(palette);
        m_back->setAutoFillBackground(true);
    }
    outer->addWidget(m_back);
    auto *layout = new QVBoxLayout(m_back);

    auto *destination = new QWidget(m_back);
    destination->setObjectName(QStringLiteral("pnDestination"));
    buildDestination(destination);
    layout->addWidget(destination);

    m_tabs = new QTabWidget(m_back);
    m_tabs->setObjectName(QStringLiteral("pcTabs"));
    // The lists are created with the dialog as parent and reparented into their tab pages by
    // buildListTab.
    m_fields = newList(this, "lvFields", {QStringLiteral("Fältnamn"), QStringLiteral("Data"), QStringLiteral("Kommentar")});
    m_rules = newList(this, "lvRules", {QStringLiteral("Datafält"), QStringLiteral("Villkor"), QStringLiteral("Värde")});
    m_replace = newList(this, "lvReplace", {QStringLiteral("Datafält"), QStringLiteral("Ersätt värde"),
                                            QStringLiteral("Med värde"), QString()});
    // Column 3 holds the WriteReplaceRule text of the row; state() and editReplace read the rule
    // back from it, so the shown columns 1 and 2 are never parsed.
    m_replace->setColumnHidden(3, true);
    m_tabs->addTab(buildListTab("tsFields", QStringLiteral("(Om inga exportfält anges, exporteras händelse samt alla fält)"),
                                m_fields, "Field", &EventExportEditor::newField, &EventExportEditor::editField,
                                &EventExportEditor::deleteField),
                   QStringLiteral("Exportfält"));
    m_tabs->addTab(buildListTab("tsRules", QStringLiteral("Ange vilkor för export."), m_rules, "Rule",
                                &EventExportEditor::newRule, &EventExportEditor::editRule,
                                &EventExportEditor::deleteRule),
                   QStringLiteral("Regler"));
    m_tabs->addTab(buildListTab("tsReplace", QStringLiteral("Ange värden som skall ersättas"), m_replace, "Replace",
                                &EventExportEditor::newReplace, &EventExportEditor::editReplace,
                                &EventExportEditor::deleteReplace),
                   QStringLiteral("Ersätt"));
    m_tabs->addTab(buildEventsTab(), QStringLiteral("Händelser"));
    m_tabs->addTab(buildImagesTab(), QStringLiteral("Bilder"));
    layout->addWidget(m_tabs, 1);

    auto *bottom = new QHBoxLayout;
    m_autoExport = checkBox(m_back, "cbAutoExport", QStringLiteral("Autoexport"));
    m_exportButton = checkBox(m_back, "cbExportButton", QStringLiteral("Exportknapp"));
    m_client = exportLineEdit(m_back, "edClient");
    // Client, application and the photo and signature choices are created but hidden; they still
    // carry their values through load() and state().
    m_client->hide();
    m_application = new QComboBox(m_back);
    m_application->setObjectName(QStringLiteral("cbApplication"));
    m_application->hide();
    m_photoField = new QComboBox(m_back);
    m_photoField->setObjectName(QStringLiteral("cbPhotoField"));
    m_photoField->hide();
    m_signatureField = new QComboBox(m_back);
    m_signatureField->setObjectName(QStringLiteral("cbSignField"));
    m_signatureField->hide();
    bottom->addWidget(m_autoExport);
    bottom->addWidget(m_exportButton);
    bottom->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), m_back);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Avbryt"), m_back);
    cancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, QStringLiteral("cbPhotoField;cbSignField;laPhotoField;laSignField"), true);
    // The combos are filled before load() below, because load picks the separator, text separator
    // and application by their entries.
    m_separator->addItems(SeparatorEntries());
    m_textSeparator->addItems(TextSeparatorEntries());
    m_application->addItems(EventExportApplications());
    m_tabs->setCurrentIndex(0);
    load(EexEditorState());
}

void EventExportEditor::buildDestination(QWidget *panel)
{
    auto *grid = new QGridLayout(panel);
    m_folder = exportLineEdit(panel, "edDestination");
    auto *browse = new QToolButton(panel);
    browse->setObjectName(QStringLiteral("btBrowse"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, &EventExportEditor::browseFolder);
    grid->addWidget(caption(panel, "laDestination", QStringLiteral("Destinationsmapp")), 0, 0);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    grid->addLayout(folderRow, 0, 1, 1, 3);
    m_separator = new QComboBox(panel);
    m_separator->setObjectName(QStringLiteral("cbSeparator"));
    // The field separator is editable so a separator outside the offered list can be typed; load
    // sets it with setCurrentText and state reads currentText. The text separator is not editable,
    // so an unknown value falls back to the first entry.
    m_separator->setEditable(true);
    m_textSeparator = new QComboBox(panel);
    m_textSeparator->setObjectName(QStringLiteral("cbTextSeparator"));
    grid->addWidget(caption(panel, "laSeparator", QStringLiteral("Fältseparator")), 1, 0);
    grid->addWidget(m_separator, 1, 1);
    grid->addWidget(caption(panel, "laTextSeparator", QStringLiteral("Textavgränsare")), 1, 2);
    grid->addWidget(m_textSeparator, 1, 3);
    m_withNames = checkBox(panel, "cbIncludeNames", QStringLiteral("Inkludera fältnamn"));
    m_numbered = checkBox(panel, "cbOneFilePerEvent", QStringLiteral("Skapa en fil per händelse"));
    grid->addWidget(m_withNames, 2, 0, 1, 2);
    grid->addWidget(m_numbered, 2, 2, 1, 2);

    m_naming = new QStackedWidget(panel);
    m_naming->setObjectName(QStringLiteral("pcNaming"));
    auto *numberedPage = new QWidget(m_naming);
    auto *numbered = new QHBoxLayout(numberedPage);
    m_extension = exportLineEdit(numberedPage, "edExtension");
    m_prefix = exportLineEdit(numberedPage, "edPrefix");
    m_suffix = exportLineEdit(numberedPage, "edSuffix");
    m_digits = new QSpinBox(numberedPage);
    m_digits->setObjectName(QStringLiteral("seDigits"));
    // QSpinBox clamps to this range, so a file holding 1 digit loads as 2.
    m_digits->setRange(2, 9999);
    numbered->addWidget(caption(numberedPage, "laExtension", QStringLiteral("Filändelse")));
    numbered->addWidget(m_extension);
    numbered->addWidget(caption(numberedPage, "laPrefix", QStringLiteral("Prefix")));
    numbered->addWidget(m_prefix);
    numbered->addWidget(caption(numberedPage, "laSuffix", QStringLiteral("Suffix")));
    numbered->addWidget(m_suffix);
    numbered->addWidget(caption(numberedPage, "laDigits", QStringLiteral("Antal siffror")));
    numbered->addWidget(m_digits);
    auto *singlePage = new QWidget(m_naming);
    auto *single = new QHBoxLayout(singlePage);
    m_fileName = exportLineEdit(singlePage, "edFileName");
    single->addWidget(caption(singlePage, "laFileName", QStringLiteral("Filnamn")));
    single->addWidget(m_fileName, 1);
    m_naming->addWidget(numberedPage);
    m_naming->addWidget(singlePage);
    grid->addWidget(m_naming, 3, 0, 1, 4);
    // Page 0 holds the numbered-file naming fields and page 1 the single file name. load() also
    // sets the page directly, since setChecked with an unchanged value emits no toggled signal.
    connect(m_numbered, &QCheckBox::toggled, this, [this](bool on) { m_naming->setCurrentIndex(on ? 0 : 1); });
}

QWidget *EventExportEditor::buildListTab(const char *name, const QString &note, QTreeWidget *list, const char *prefix,
                                         void (EventExportEditor::*add)(), void (EventExportEditor::*edit)(),
                                         void (EventExportEditor::*remove)())
{
    auto *page = new QWidget(m_tabs);
    page->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QToolBar(page);
    // Action object names join the verb and the prefix, e.g. "tbNewField" or "tbDeleteRule"; the
    // note label becomes e.g. "laNoteRule".
    const auto button = [&](const char *what, const QString &text, void (EventExportEditor::*slot)()) {
        QAction *action = bar->addAction(text, this, slot);
        action->setObjectName(QStringLiteral("tb%1%2").arg(QString::fromLatin1(what), QString::fromLatin1(prefix)));
    };
    button("New", QStringLiteral("Ny"), add);
    button("Edit", QStringLiteral("Ändra"), edit);
    button("Delete", QStringLiteral("Ta bort"), remove);
    layout->addWidget(bar);
    list->setParent(page);
    layout->addWidget(list, 1);
    layout->addWidget(caption(page, (QByteArray("laNote") + prefix).constData(), note));
    // A double-click on a row runs the same member as the tab's Edit action.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, edit] { (this->*edit)(); });
    return page;
}

QWidget *EventExportEditor::buildEventsTab()
{
    auto *page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("tsEvents"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(caption(page, "laEvents", QStringLiteral("Händelser som skall exporteras")), 0, 0);
    grid->addWidget(caption(page, "laValues", QStringLiteral("Värden")), 0, 1);
    // Code edits are named edCode1 to edCode6, one row per event. The stretch on row 7 keeps the
    // six rows at the top.
    for (int i = 0; i < 6; ++i) {
        m_events[i] = checkBox(page, kEventBoxNames[i], QString::fromUtf8(kEventTexts[i]));
        m_codes[i] = exportLineEdit(page, (QByteArray("edCode") + QByteArray::number(i + 1)).constData());
        grid->addWidget(m_events[i], i + 1, 0);
        grid->addWidget(m_codes[i], i + 1, 1);
    }
    grid->setRowStretch(7, 1);
    return page;
}

QWidget *EventExportEditor::buildImagesTab()
{
    auto *page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("tsImages"));
    auto *form = new QFormLayout(page);
    // Each template row gets a "{..}" button that inserts a field token from m_fieldList into its
    // own edit; the edit is returned so the caller can store it.
    const auto row = [&](const char *label, const QString &text, const char *editName, const char *buttonName) {
        QTextEdit *edit = templateEdit(page, editName);
        auto *insert = new QToolButton(page);
        insert->setObjectName(QString::fromLatin1(buttonName));
        insert->setText(QStringLiteral("{..}"));
        connect(insert, &QToolButton::clicked, this, [this, edit] { database::InsertFieldToken(m_fieldList, edit); });
        auto *line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(insert, 0, Qt::AlignTop);
        form->addRow(caption(page, label, text), line);
        return edit;
    };
    m_photoTemplate = row("laPhotoFile", QStringLiteral("Foto filnamn"), "rePhotoFile", "btPhotoFileField");
    m_signatureTemplate = row("laSignFile", QStringLiteral("Signatur filnamn"), "reSignFile", "btSignFileField");
    // These labels start hidden, like the photo and signature combos they belong to.
    auto *photoLabel = caption(page, "laPhotoField", QStringLiteral("Fotofält"));
    auto *signLabel = caption(page, "laSignField", QStringLiteral("Signaturfält"));
    photoLabel->hide();
    signLabel->hide();
    return page;
}

// Looks the name up among the name=label items of m_fieldList; a field without a label is shown by
// its name.
QString EventExportEditor::labelOf(const QString &name) const
{
    const QString label = GetPropValue(name, m_fieldList);
    return label.isEmpty() ? name : label;
}

// Clears and refills the three lists from the state; setReplaceRow(-1, ...) appends a row.
void EventExportEditor::load(const EexEditorState &state)
{
    m_loaded = state;
    m_fields->clear();
    for (const EexField &field : state.fields)
        addFieldRow(field);
    m_rules->clear();
    for (const database::FilterRule &rule : state.rules)
        addRuleRow(rule);
    m_replace->clear();
    for (const ReplaceRule &rule : state.replacements)
        setReplaceRow(-1, rule);
    m_folder->setText(state.folder);
    m_numbered->setChecked(state.numbered);
    // Sets the naming page directly, as the toggled handler may not fire (see buildDestination).
    m_naming->setCurrentIndex(state.numbered ? 0 : 1);
    m_extension->setText(state.extension);
    m_prefix->setText(state.prefix);
    m_suffix->setText(state.suffix);
    m_digits->setValue(state.digits);
    m_fileName->setText(state.fileName);
    m_separator->setCurrentText(state.separator);
    // indexOf gives -1 for a text separator that is not offered, which std::max turns into entry
    // 0, the entry that means none.
    m_textSeparator->setCurrentIndex(std::max(0, int(TextSeparatorEntries().indexOf(state.textSeparator))));
    m_withNames->setChecked(state.withNames);
    m_client->setText(state.client);
    m_application->setCurrentIndex(state.application);
    m_autoExport->setChecked(state.autoExport);
    m_exportButton->setChecked(state.exportButton);
    m_photoTemplate->setPlainText(state.photoTemplate);
    m_signatureTemplate->setPlainText(state.signatureTemplate);
    for (int i = 0; i < 6; ++i) {
        m_events[i]->setChecked(state.events[std::size_t(i)]);
        m_codes[i]->setText(state.eventCodes[std::size_t(i)]);
    }
    // Clearing the image choices first leaves rebuildImageChoices no previous selection, so both
    // boxes start on "(not used)" until the next two lines select the state's field names. A name
    // not in the list gives -1, so the box stays at index 0.
    m_photoField->clear();
    m_signatureField->clear();
    rebuildImageChoices();
    m_photoField->setCurrentIndex(std::max(0, m_photoField->findText(state.photoField)));
    m_signatureField->setCurrentIndex(std::max(0, m_signatureField->findText(state.signatureField)));
}

// Starting from m_loaded keeps the header, the only member with no widget, as it was read.
EexEditorState EventExportEditor::state() const
{
    EexEditorState state = m_loaded;
    state.application = m_application->currentIndex();
    state.folder = m_folder->text();
    state.numbered = m_numbered->isChecked();
    state.extension = m_extension->text();
    state.prefix = m_prefix->text();
    state.suffix = m_suffix->text();
    state.digits = m_digits->value();
    state.fileName = m_fileName->text();
    state.separator = m_separator->currentText();
    state.textSeparator = m_textSeparator->currentText();
    state.withNames = m_withNames->isChecked();
    // Index 0 is the "(not used)" entry, which is stored as an empty name.
    state.photoField = m_photoField->currentIndex() > 0 ? m_photoField->currentText() : QString();
    state.signatureField = m_signatureField->currentIndex() > 0 ? m_signatureField->currentText() : QString();
    state.client = m_client->text();
    state.autoExport = m_autoExport->isChecked();
    state.exportButton = m_exportButton->isChecked();
    state.photoTemplate = m_photoTemplate->toPlainText();
    state.signatureTemplate = m_signatureTemplate->toPlainText();
    state.fields.clear();
    for (int row = 0; row < m_fields->topLevelItemCount(); ++row)
        state.fields.push_back(fieldAt(row));
    state.rules.clear();
    for (int row = 0; row < m_rules->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_rules->topLevelItem(row);
        // The rule's column comes from kNameRole, not from the label shown in column 0.
        state.rules.push_back({item->data(0, kNameRole).toString(), item->text(1), item->text(2)});
    }
    state.replacements.clear();
    for (int row = 0; row < m_replace->topLevelItemCount(); ++row)
        state.replacements.push_back(ReadReplaceRule(m_replace->topLevelItem(row)->text(3)));
    for (int i = 0; i < 6; ++i) {
        state.events[std::size_t(i)] = m_events[i]->isChecked();
        state.eventCodes[std::size_t(i)] = m_codes[i]->text();
    }
    return state;
}

void EventExportEditor::addFieldRow(const EexField &field)
{
    m_fields->addTopLevelItem(new QTreeWidgetItem(m_fields));
    setFieldRow(m_fields->topLevelItemCount() - 1, field);
}

// Rows whose template is empty are drawn grey in all three columns; a default QBrush restores the
// normal colour when a template is added again.
void EventExportEditor::setFieldRow(int row, const EexField &field)
{
    QTreeWidgetItem *item = m_fields->topLevelItem(row);
    item->setText(0, EexFieldCaption(field));
    item->setText(1, field.templateText);
    item->setText(2, field.comment);
    item->setData(0, kNameRole, field.name);
    item->setData(0, kTemplateRole, field.templateText);
    item->setData(0, kCommentRole, field.comment);
    item->setData(0, kNumberRole, field.number);
    const QBrush brush = field.templateText.isEmpty() ? QBrush(QColor(128, 128, 128)) : QBrush();
    for (int column = 0; column < 3; ++column)
        item->setForeground(column, brush);
}

EexField EventExportEditor::fieldAt(int row) const
{
    const QTreeWidgetItem *item = m_fields->topLevelItem(row);
    return {item->data(0, kNameRole).toString(), item->data(0, kTemplateRole).toString(),
            item->data(0, kCommentRole).toString(), item->data(0, kNumberRole).toInt()};
}

// For each box, remembers the chosen field name, refills the box with "(not used)" followed by the
// field names in row order, then selects that name again. If the field was renamed, e.g. "Foto" to
// "Bild", findText gives -1 and the box falls back to "(not used)".
void EventExportEditor::rebuildImageChoices()
{
    for (QComboBox *box : {m_photoField, m_signatureField}) {
        const QString previous = box->currentIndex() > 0 ? box->currentText() : QString();
        box->clear();
        box->addItem(TranslateText(QStringLiteral("(Not used)"), QStringLiteral("(Används ej)")));
        for (int row = 0; row < m_fields->topLevelItemCount(); ++row)
            box->addItem(fieldAt(row).name);
        box->setCurrentIndex(previous.isEmpty() ? 0 : std::max(0, box->findText(previous)));
    }
}

// EditEexField returns "-1" on cancel; otherwise it returns name, template and comment joined by
// tabs, and a missing part becomes empty through value().
void EventExportEditor::newField()
{
    const QString result = EditEexField(TranslateText(QStringLiteral("New field"), QStringLiteral("Nytt fält")), {},
                                        {}, {}, m_fieldList);
    if (result == QLatin1String("-1"))
        return;
    const QStringList parts = result.split(QLatin1Char('\t'));
    // The number is the row count before the append plus one, i.e. the new row's position: with
    // three rows the new field gets 4.
    addFieldRow({parts.value(0), parts.value(1), parts.value(2), m_fields->topLevelItemCount() + 1});
    // The new row is made current, so Edit and Delete act on it next.
    m_fields->setCurrentItem(m_fields->topLevelItem(m_fields->topLevelItemCount() - 1));
    rebuildImageChoices();
}

void EventExportEditor::editField()
{
    const int row = selectedRow(m_fields);
    if (row < 0)
        return;
    // The field's number is kept; only name, template and comment are replaced, and the choices
    // are rebuilt so a rename shows up there.
    EexField field = fieldAt(row);
    const QString result = EditEexField(TranslateText(QStringLiteral("Edit field"), QStringLiteral("Ändra fält")),
                                        field.name, field.templateText, field.comment, m_fieldList);
    if (result == QLatin1String("-1"))
        return;
    const QStringList parts = result.split(QLatin1Char('\t'));
    field.name = parts.value(0);
    field.templateText = parts.value(1);
    field.comment = parts.value(2);
    setFieldRow(row, field);
    rebuildImageChoices();
}

void EventExportEditor::deleteField()
{
    const int row = selectedRow(m_fields);
    if (row < 0)
        return;
    delete m_fields->takeTopLevelItem(row);
    // Whatever item is current after the removal is selected again, because selectedRow needs a
    // selected row for the next edit or delete. The other rows keep their numbers.
    if (QTreeWidgetItem *focused = m_fields->currentItem())
        focused->setSelected(true);
}

void EventExportEditor::addRuleRow(const database::FilterRule &rule)
{
    m_rules->addTopLevelItem(new QTreeWidgetItem(m_rules));
    setRuleRow(m_rules->topLevelItemCount() - 1, rule);
}

// The label is shown in column 0, while the field name is kept in kNameRole for state() and
// editRule.
void EventExportEditor::setRuleRow(int row, const database::FilterRule &rule)
{
    QTreeWidgetItem *item = m_rules->topLevelItem(row);
    item->setText(0, labelOf(rule.column));
    item->setData(0, kNameRole, rule.column);
    item->setText(1, rule.op);
    item->setText(2, rule.value);
}

void EventExportEditor::newRule()
{
    database::FilterRule rule;
    // EditSimpleRule fills the rule through its reference parameters; the row is added only when
    // it returns true.
    if (EditSimpleRule(rule.column, rule.op, rule.value, m_fieldList))
        addRuleRow(rule);
}

void EventExportEditor::editRule()
{
    const int row = selectedRow(m_rules);
    if (row < 0)
        return;
    const QTreeWidgetItem *item = m_rules->topLevelItem(row);
    database::FilterRule rule{item->data(0, kNameRole).toString(), item->text(1), item->text(2)};
    if (EditSimpleRule(rule.column, rule.op, rule.value, m_fieldList))
        setRuleRow(row, rule);
}

void EventExportEditor::deleteRule()
{
    const int row = selectedRow(m_rules);
    if (row >= 0)
        delete m_rules->takeTopLevelItem(row);
}

// A negative row appends a new item, since constructing the item with the list as parent adds it.
// Column 1 shows the search text followed by its flags in parentheses.
void EventExportEditor::setReplaceRow(int row, const ReplaceRule &rule)
{
    QTreeWidgetItem *item = row < 0 ? new QTreeWidgetItem(m_replace) : m_replace->topLevelItem(row);
    item->setText(0, labelOf(rule.field));
    item->setText(1, rule.find + QStringLiteral(" (") + ReplaceRuleFlags(rule) + QLatin1Char(')'));
    item->setText(2, rule.replacement);
    item->setText(3, WriteReplaceRule(rule));
}

// The question starts from the rule's current values, with showOnlyMatching always on. If the
// dialog is cancelled, or either text is refused, the first refusal is shown, the rule is left
// unchanged and false is returned.
bool EventExportEditor::askReplace(ReplaceRule &rule)
{
    ReplaceValueQuestion question;
    question.field = rule.field;
    question.fromValue = rule.find;
    question.toValue = rule.replacement;
    question.showOnlyMatching = true;
    question.fieldList = m_fieldList;
    question.onlyMatching = rule.matchingOnly;
    question.wholeValue = rule.wholeValue;
    question.matchCase = rule.matchCase;
    if (!AskReplaceValue(question))
        return false;
    for (const QString &text : {question.fromValue, question.toValue}) {
        const QString refusal = ReplaceTextRefusal(text);
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return false;
        }
    }
    // Aggregate order is field, find, replacement, matchCase, wholeValue, matchingOnly;
    // onlyMatching from the question fills matchingOnly.
    rule = {question.field,      question.fromValue,  question.toValue,
            question.matchCase, question.wholeValue, question.onlyMatching};
    return true;
}

void EventExportEditor::newReplace()
{
    ReplaceRule rule;
    // A new replacement starts with whole-value matching on.
    rule.wholeValue = true;
    if (askReplace(rule))
        setReplaceRow(-1, rule);
}

void EventExportEditor::editReplace()
{
    const int row = selectedRow(m_replace);
    if (row < 0)
        return;
    ReplaceRule rule = ReadReplaceRule(m_replace->topLevelItem(row)->text(3));
    if (askReplace(rule))
        setReplaceRow(row, rule);
}

void EventExportEditor::deleteReplace()
{
    const int row = selectedRow(m_replace);
    if (row < 0)
        return;
    // Of the three lists, only replacements ask for confirmation before a row is deleted.
    if (ShowMessageBox(TranslateText(QStringLiteral("Delete selected replace?"),
                                     QStringLiteral("Ta bort markerad ersätt?")),
                       MbIconQuestion, MbYesNo)
        == IdYes)
        delete m_replace->takeTopLevelItem(row);
}

void EventExportEditor::browseFolder()
{
    // The stored path is expanded before browsing; it is replaced only when a different folder is
    // chosen, so an unchanged path keeps its stored form.
    const QString start = ExpandStoredPath(m_folder->text());
    const QString chosen = BrowseForFolder(start.isEmpty() ? QString() : start, true);
    if (!chosen.isEmpty() && chosen != start)
        m_folder->setText(MakeStoredPath(chosen));
}

// Returns true only when the layout has been written. A missing file opens the editor on default
// values, as a new layout. An unreadable file shows a message and returns false.
bool EditEventExportLayout(const QString &fileName, int applicationIndex, const QString &hostFieldList)
{
    EventExportEditor editor(hostFieldList, QApplication::activeWindow());
    if (QFileInfo::exists(fileName)) {
        const std::optional<QStringList> lines = ReadAnsiLines(fileName);
        if (!lines) {
            ShowInfo(TranslateText(QStringLiteral("The file %1 cannot be read."), QStringLiteral("Filen %1 kan inte läsas."))
                         .arg(QLatin1Char('"') + fileName + QLatin1Char('"')));
            return false;
        }
        const EexEditorState state = ReadEexLines(*lines, editor.fieldList());
        TClientInfo layoutCustomer; // the layout's customer, not the installation's
        LoadEditorClientInfo(fileName, state.client, layoutCustomer);
        editor.load(state);
    }
    // An application index in range overrides the loaded one. It is applied by saving the state
    // and loading it again, which also rebuilds the lists from their own rows.
    if (applicationIndex >= 0 && applicationIndex < EventExportApplications().size()) {
        EexEditorState state = editor.state();
        state.application = applicationIndex;
        editor.load(state);
    }
    editor.setWindowTitle(editor.windowTitle() + QStringLiteral(" - ") + QFileInfo(fileName).fileName());
    // Cancel returns false. When the parent folder cannot be made or the file cannot be written, a
    // message is shown and the dialog opens again with the edits kept, so the user can retry or
    // cancel.
    for (;;) {
        if (editor.exec() != QDialog::Accepted)
            return false;
        const QString folder = GetParentFolder(fileName);
        if ((FolderExists(folder) || CreateFolder(folder))
            && WriteAnsiLines(fileName, WriteEexLines(editor.state(), editor.fieldList())))
            return true;
        ShowInfo(TranslateText(QStringLiteral("The file %1 cannot be written."),
                               QStringLiteral("Filen %1 kan inte skrivas."))
                     .arg(QLatin1Char('"') + fileName + QLatin1Char('"')));
    }
}

} // namespace vantix::exchange
