/*
 * Builds and fills the permit-card editor dialog: the constructor lays out the frame, translates
 * it, sizes it from the workstation settings, fills the layout and group lists and wires the fixed
 * inputs, and OpenRecord then loads a record or sets up a new card. Values go into the widgets
 * through fillFormInputs, from a CardForm read by LoadCardForm, and come back out through form(),
 * which joins the widgets with the kept originals into a CardForm for the save. New and copied
 * cards get their status, validity dates and counter number from ApplyNewCardDefaults, and
 * cbStatusChange fills the same values when an application turns ready to print. Sizes that depend
 * on fonts and the screen are fitted at the first show, and the event filter handles date keys,
 * focus, double clicks and resizes of the watched widgets.
 */
#include "app/card_editor/card_editor_dialog.h"

#include "app/card_view_widgets.h"
#include "app/card_editor/card_input_rules.h"
#include "app/card_editor/input_grid.h"
#include "app/card_list/drop_down_combo.h"
#include "app/users/login.h"
#include "app/users/login_state.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/fields/card_input_controls.h"
#include "database/cards/card_numbers.h"
#include "database/dates/date_dialog.h"
#include "database/dates/date_edit_keys.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "database/images/person_images.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"
#include "layout/elements/element_controls.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/layout_controls.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// Opening the editor: its frame filled from the settings, the record or
// the defaults of a new card, and the handlers of the fixed inputs.
namespace vantix::app {

namespace {

// Semicolon-separated object names handed to TranslateForm in the constructor; several of these
// labels get their text later from the field captions or from the record.
const char *const kNotTranslated =
    "laCreatedValue;laChangedValue;laPrintedValue;laUserValue;laPersonIDValue;laCardIDValue;laCreated;laChanged;"
    "laPrinted;laUser;laPersonID;laCardID;laCardNumber;laValidFrom;laValidTo;laLayout;laGroup;laStatus;laLevAdress;"
    "miLaySize25;miLaySize50;miLaySize75;miLaySize100;miLaySize125;miLaySize150;miLaySize200;miLaySize300;"
    "miLaySize400";

// Today's date at midnight in the short date format, so the text carries no time of day.
QString TodayText()
{
    return FormatDateTime(CurrentFormat().shortDateFormat, QDateTime(vantix::Today(), QTime(0, 0)));
}

// The tooltip keeps the whole stored text, which form() reads back, while the label shows only
// what comes before the first space; a stored "A B" shows as "A" with "A B" as its tooltip, and an
// empty text gives an empty label.
void SetDateLabel(QLabel *label, const QString &stored)
{
    label->setToolTip(stored);
    label->setText(stored.section(QLatin1Char(' '), 0, 0));
}

// MatchFixedString finds the item whatever its case; when nothing matches, the index becomes -1 so
// no item is selected, and an editable box also gets its typed text emptied.
void SelectText(QComboBox *box, const QString &text)
{
    const int found = box->findText(text, Qt::MatchFixedString);
    box->setCurrentIndex(found);
    if (found < 0 && box->isEditable())
        box->setEditText(QString());
}

} // namespace

// The order matters: buildFrame creates every widget used below, the inputs are rebuilt before
// their captions are set, and the signal connections come after the lists are filled so that
// filling them calls no handler.
TdlgEditCard::TdlgEditCard(CardEditMode mode, database::RowBuffer &dataset, const CardEditorContext &context,
                           QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_dataset(dataset)
    , m_context(context)
{
    buildFrame();
    TranslateForm(this, QLatin1String(kNotTranslated), true);
    // Used for a conflict question; the reply is one of Yes, No or Cancel.
    askConflict = [](const QString &text) { return ShowMessageBox(text, MbIconWarning, MbYesNoCancel); };
    PhotoChanged() = false;
    SignatureChanged() = false;
    // Opens the info area on its second page.
    pcInfo->setCurrentIndex(1);
    printing::SetControlTag(btLaySize, m_context.zoom);
    btLaySize->setText(TranslateText(QStringLiteral("Size"), QStringLiteral("Storlek")) + QStringLiteral(": ") +
                       LayoutZoomCaption(m_context.zoom));
    ArrangeAddressPanels();

    // Without settings a default-constructed EditCardWindowSettings gives the sizes.
    const EditCardWindowSettings geometry =
        m_context.settings ? m_context.settings->workstation.editCard : EditCardWindowSettings();
    resize(geometry.width, geometry.height);
    paLeft->resize(geometry.inputWidth, paLeft->height());
    paAddressOuter->setFixedWidth(geometry.addressWidth);
    imSign->setVisible(m_context.signatureShown);
    findChild<QWidget *>(QStringLiteral("paSign"))->setVisible(m_context.signatureShown);

    rebuildInputs(m_permitContent, ListEditorPermitFields(), true);
    ApplyFieldCaptions();
    FillLayoutAndGroupLists();
    // The card number can be typed only when the counter is turned off; otherwise it comes from
    // takeCounterNumber.
    const bool numberTyped = m_context.settings && m_context.settings->project.cardNumbers.counterDisabled;
    edCardNumber->setReadOnly(!numberTyped);
    applyHiddenFixedInputs();

    connect(cbStatus, &QComboBox::activated, this, [this] { cbStatusChange(); });
    connect(cbLayout, &QComboBox::currentIndexChanged, this, [this] { cbLayoutChange(); });
    // Each fixed edit refreshes the preview as it changes, and its keys and focus go through
    // eventFilter.
    for (QLineEdit *edit : {edValidFrom, edValidTo, edCardNumber}) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { PushFixedValuesToPreview(edit); });
        edit->installEventFilter(this);
    }
    // Before the group list drops down, the groups are read again if they were unreadable at
    // opening; the combo gets false when they still can't be read.
    static_cast<DropDownCombo *>(cbGroup)->beforeDropDown = [this] { return cbGroupDropDown(); };
    connect(cbGroup, &QComboBox::currentTextChanged, this, [this] { PushFixedValuesToPreview(cbGroup); });
    // Each date button opens the date picker on its edit's current text and writes the picked date
    // back in the short date format; the init-capture gives the handler its own copy of the edit
    // pointer.
    for (auto [name, edit] : {std::pair{"btValidFrom", edValidFrom}, std::pair{"btValidTo", edValidTo}}) {
        auto *button = findChild<QToolButton *>(QLatin1String(name));
        connect(button, &QToolButton::clicked, this, [edit = edit] {
            if (database::PickDate(edit->text()))
                edit->setText(FormatDateTime(CurrentFormat().shortDateFormat, database::PickedDate));
        });
    }
    // These labels and picture panels are watched for double clicks, which open the date picker or
    // the picture adjustment.
    for (QLabel *label : {laCreatedValue, laChangedValue, laPrintedValue, laDeliveredVal, laInvoicedVal})
        label->installEventFilter(this);
    for (const char *name : {"pbFoto", "pbSign"})
        findChild<QWidget *>(QLatin1String(name))->installEventFilter(this);
    pcInfo->installEventFilter(this);
    applyRights();
}

// Fills the dialog for its mode. New starts from the prefill and the defaults; Copy and Edit load
// the record, and Copy then replaces its status, dates, number and creation data with those of a
// new card while keeping the same person.
void TdlgEditCard::OpenRecord(const QString &prefill)
{
    database::DbConnection *c = m_context.cards ? m_context.cards->connection() : nullptr;
    switch (m_mode) {
    case CardEditMode::New:
        setWindowTitle(TranslateText(QStringLiteral("New permit"), QStringLiteral("Nytt tillstånd")));
        PrefillNewCard(prefill);
        ApplyNewCardDefaults();
        // A new card's group is sought in turn from the list's group filter, then the group of the
        // current row, then the list's only group when it holds exactly one.
        if (cbGroup->currentIndex() < 0 && !m_context.groupFilterText.isEmpty())
            SelectText(cbGroup, m_context.groupFilterText);
        if (cbGroup->currentIndex() < 0 && !m_dataset.isEmpty())
            SelectText(cbGroup, database::GetFieldText(QStringLiteral("Group"), m_dataset));
        if (cbGroup->currentIndex() < 0 && cbGroup->count() == 1)
            cbGroup->setCurrentIndex(0);
        break;
    case CardEditMode::Copy:
    case CardEditMode::Edit: {
        setWindowTitle(m_mode == CardEditMode::Copy
                           ? TranslateText(QStringLiteral("New permit"), QStringLiteral("Nytt tillstånd"))
                           : TranslateText(QStringLiteral("Edit permit"), QStringLiteral("Ändra tillstånd")));
        LoadCardRecord();
        if (m_mode == CardEditMode::Copy)
            ApplyNewCardDefaults();
        // The person is read from the row, so a copy stays on the same person.
        m_person = database::GetFieldInteger(QStringLiteral("PersonID"), m_dataset);
        QImage photo;
        QImage signature;
        // Without a connection no pictures are read and both panels show an empty graphic.
        if (c)
            database::LoadPersonImages(*c, m_person, &photo, &signature);
        imFoto->setPicture(photo.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(photo));
        imSign->setPicture(signature.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(signature));
        applyRights();
        break;
    }
    }
    // The displayed layout is cleared so cbLayoutChange draws the chosen layout afresh, as
    // fillFormInputs set it with signals blocked.
    printing::DisplayedLayout().clear();
    cbLayoutChange();
    // Loading set the inputs' texts; clearing the modified marks here keeps that from counting as
    // a change by the user.
    database::ResetFieldModified(m_permitContent);
    database::ResetFieldModified(paClientExtra);
    const bool newCard = m_mode != CardEditMode::Edit;
    database::SyncFieldInputs(m_permitContent, newCard);
    database::SyncFieldInputs(paClientExtra, newCard);
    limitInputsToColumns();
    // Remembered for cbStatusChange; -1 when there is no row.
    m_openingStatus = m_dataset.isEmpty() ? -1 : int(database::GetFieldInteger(QStringLiteral("Status"), m_dataset));
    EditorReloadedList() = false;
    CardToSelect() = -1;
}

// Replaces the labels' texts with the captions the card fields give their columns; labels not
// found are left as they are, and address labels are found as "la" plus the column name.
void TdlgEditCard::ApplyFieldCaptions()
{
    if (!m_context.cards)
        return;
    const database::CardFields &fields = m_context.cards->fields();
    static const std::pair<const char *, const char *> captions[] = {
        {"laStatus", "Status"},   {"laGroup", "Group"},       {"laLayout", "Layout"},
        {"laValidFrom", "ValidFrom"}, {"laValidTo", "ValidTo"}, {"laCardNumber", "CardNumber"},
        {"laCreated", "Created"}, {"laChanged", "Changed"},   {"laPrinted", "Printed"},
        {"laUser", "User"},       {"laPersonID", "PersonID"}, {"laCardID", "CardID"},
    };
    for (const auto &[label, column] : captions)
        if (auto *l = findChild<QLabel *>(QLatin1String(label)))
            l->setText(fields.GetFieldLabel(QLatin1String(column)));
    for (const QString &column : AddressColumns())
        if (auto *l = findChild<QLabel *>(QStringLiteral("la") + column))
            l->setText(fields.GetFieldLabel(column));
}

// Refills both lists from the layout directory and the database while keeping the current choices,
// matched by text without regard to case.
void TdlgEditCard::FillLayoutAndGroupLists()
{
    const QString layout = cbLayout->currentText();
    const QString group = cbGroup->currentText();
    // The blocker keeps clearing and refilling the layout list from calling cbLayoutChange.
    const QSignalBlocker blockLayout(cbLayout);
    cbLayout->clear();
    QString names = database::ListLayoutNames(printing::LayoutDirectory(), m_context.userLayoutFilter,
                                              m_context.clientNumber);
    // Layout names come as one tab-separated text; empty pieces are dropped.
    for (const QString &name : names.split(QLatin1Char('\t'), Qt::SkipEmptyParts))
        cbLayout->addItem(name);
    cbGroup->clear();
    if (m_context.cards && m_context.cards->isOpen()) {
        const database::DistinctValues groups = m_context.cards->GetDistinctValues(QStringLiteral("Group"), {}, true);
        cbGroup->addItems(groups.values);
        // When the groups could not be read, cbGroupDropDown tries again as the list drops down.
        m_groupsUnread = !groups.read;
    }
    SelectText(cbLayout, layout);
    SelectText(cbGroup, group);
    // With fewer than two layouts there is nothing to choose, so the list and its label are
    // hidden.
    const bool layoutRow = cbLayout->count() >= 2;
    cbLayout->setVisible(layoutRow);
    findChild<QLabel *>(QStringLiteral("laLayout"))->setVisible(layoutRow);
}

// Groups that could not be read when the editor opened are read again as
// the list drops down, and told when they still cannot be.
bool TdlgEditCard::cbGroupDropDown()
{
    // Nothing to read again: the list drops down as it is.
    if (!m_groupsUnread || !m_context.cards || !m_context.cards->isOpen())
        return true;
    const database::DistinctValues groups = m_context.cards->GetDistinctValues(QStringLiteral("Group"), {}, true);
    if (!groups.read) {
        ShowMessageBox(database::DistinctValuesNotReadText(
                           m_context.cards->fields().GetFieldLabel(QStringLiteral("Group")), groups),
                       MbIconWarning, MbOk);
        return false;
    }
    // The flag is cleared only after a read has succeeded, so a failed read is tried again at the
    // next drop-down.
    m_groupsUnread = false;
    const QString group = cbGroup->currentText();
    // The list is refilled without signals so the preview is not pushed for the passing empty
    // text, and the previous choice is kept when it is still there.
    const QSignalBlocker quiet(cbGroup);
    cbGroup->clear();
    cbGroup->addItems(groups.values);
    SelectText(cbGroup, group);
    return true;
}

// For each fixed column that the card fields mark as hidden, the input, its label and a "bt"
// button of the same column are disabled but stay on view; a hidden ValidFrom, for one, disables
// edValidFrom, its label and btValidFrom.
void TdlgEditCard::applyHiddenFixedInputs()
{
    if (!m_context.cards)
        return;
    const database::CardFields &fields = m_context.cards->fields();
    const std::pair<const char *, QWidget *> inputs[] = {
        {"Layout", cbLayout},         {"ValidFrom", edValidFrom}, {"ValidTo", edValidTo},
        {"CardNumber", edCardNumber}, {"Group", cbGroup},         {"Status", cbStatus},
    };
    for (const auto &[column, input] : inputs) {
        if (!fields.IsHiddenField(QLatin1String(column)))
            continue;
        input->setEnabled(false);
        if (auto *label = FindFieldLabel(QLatin1String(column)))
            label->setEnabled(false);
        const QString button = QStringLiteral("bt") + QLatin1String(column);
        if (auto *b = findChild<QToolButton *>(button))
            b->setEnabled(false);
    }
}

// The layout is the one requested for display when the list holds it, else the first, and -1 on an
// empty list.
void TdlgEditCard::PrefillNewCard(const QString &prefill)
{
    cbGroup->setCurrentIndex(-1);
    const QString requested = printing::DisplayedLayoutState().RequestedLayoutName;
    const int found = requested.isEmpty() ? -1 : cbLayout->findText(requested, Qt::MatchFixedString);
    cbLayout->setCurrentIndex(found >= 0 ? found : (cbLayout->count() > 0 ? 0 : -1));
    // A new person's number is reserved when the card is saved; this is
    // the number it would get now.
    laPersonIDValue->setText(QString());
    if (prefill.isEmpty())
        return;
    // The person number is taken out separately, with -1 when it can't be read, and is skipped in
    // the item loop below.
    if (HasProp(QStringLiteral("PersonID"), prefill)) {
        m_person = GetPropInt64(QStringLiteral("PersonID"), prefill, -1);
        laPersonIDValue->setText(QString::number(m_person));
    }
    // Items are "name=value": "=X" is skipped as it has no name, "Town=" as it has no value, and
    // "Town=X" puts X in the Town input.
    for (const QString &item : SplitItems(prefill)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0 || eq == item.size() - 1)
            continue;
        const QString name = item.left(eq);
        if (name.compare(QLatin1String("PersonID"), Qt::CaseInsensitive) != 0)
            SetFieldInputText(name, item.mid(eq + 1));
    }
}

// Also used for copies, so every value that must not pass from the copied card is set or cleared
// here.
void TdlgEditCard::ApplyNewCardDefaults()
{
    // Without settings a new card is ready to print.
    cbStatus->setCurrentIndex(IndexFromStatus(m_context.settings ? m_context.settings->project.common.NewCardStatus
                                                                 : database::CardReadyToPrint));
    const database::ValidityRules rules =
        m_context.settings ? m_context.settings->project.validity : database::ValidityRules();
    // An application gets no validity dates and no number yet; cbStatusChange gives them once it
    // turns ready to print.
    if (StatusFromIndex(cbStatus->currentIndex()) == database::CardApplication) {
        edValidFrom->clear();
        edValidTo->clear();
        edCardNumber->clear();
        // Reset before a number is taken, so form() reports a counter number only when one was
        // taken for this card.
        m_counterNumberTaken = false;
    } else {
        edValidFrom->setText(database::GetDefaultValidFrom(rules));
        // ValidTo is worked out from the ValidFrom just set.
        edValidTo->setText(database::GetDefaultValidTo(rules, edValidFrom->text()));
        edCardNumber->clear();
        m_counterNumberTaken = false;
        if (!(m_context.settings && m_context.settings->project.cardNumbers.counterDisabled))
            takeCounterNumber();
    }
    for (QLabel *label : {laCreatedValue, laChangedValue})
        SetDateLabel(label, TodayText());
    for (QLabel *label : {laPrintedValue, laDeliveredVal, laInvoicedVal})
        SetDateLabel(label, QString());
    laUserValue->setText(LoggedInUser());
    laUserValue->setToolTip(LoggedInUserName());
    // The number is the database's to give at the save: with several
    // workstations any number shown before it could be taken by another.
    laCardIDValue->clear();
}

// Reads the next number from the counter and keeps it with a flag, both passed on by form() to the
// save; without a connection the number input is left as it is.
void TdlgEditCard::takeCounterNumber()
{
    database::DbConnection *c = m_context.cards ? m_context.cards->connection() : nullptr;
    if (!c)
        return;
    m_counterNumber = database::NextCardNumber(*c, false);
    edCardNumber->setText(m_counterNumber);
    m_counterNumberTaken = true;
}

// Starts from form() so the loader has the mode, person and current inputs, then keeps the loaded
// form in m_loaded, whose originals form() hands on to the save; with no connection or an empty
// row nothing is loaded.
void TdlgEditCard::LoadCardRecord()
{
    database::DbConnection *c = m_context.cards ? m_context.cards->connection() : nullptr;
    if (!c || m_dataset.isEmpty())
        return;
    CardForm loaded = form();
    LoadCardForm(m_dataset, *c, loaded);
    m_loaded = loaded;
    fillFormInputs(loaded);
}

void TdlgEditCard::fillFormInputs(const CardForm &loaded)
{
    cbStatus->setCurrentIndex(loaded.statusIndex);
    // A group the list doesn't hold leaves no group selected.
    const int group = cbGroup->findText(loaded.group, Qt::MatchFixedString);
    cbGroup->setCurrentIndex(group);
    {
        // Blocked so a loaded layout doesn't redraw now; OpenRecord calls cbLayoutChange
        // afterwards.
        const QSignalBlocker block(cbLayout);
        const int layout = cbLayout->findText(loaded.layout, Qt::MatchFixedString);
        cbLayout->setCurrentIndex(layout >= 0 ? layout : (cbLayout->count() > 0 ? 0 : -1));
    }
    edValidFrom->setText(loaded.validFrom);
    edValidTo->setText(loaded.validTo);
    edCardNumber->setText(loaded.cardNumber);
    SetDateLabel(laCreatedValue, loaded.created);
    database::DbConnection *c = m_context.cards ? m_context.cards->connection() : nullptr;
    // The changed time is read from the row through the connection rather than from the loaded
    // form.
    SetDateLabel(laChangedValue, c ? CardColumnText(m_dataset, *c, QStringLiteral("Changed")) : QString());
    SetDateLabel(laPrintedValue, loaded.printed);
    // Delivered and invoiced show their whole text, unlike the dates above.
    laDeliveredVal->setText(loaded.delivered);
    laDeliveredVal->setToolTip(loaded.delivered);
    laInvoicedVal->setText(loaded.invoiced);
    laInvoicedVal->setToolTip(loaded.invoiced);
    laUserValue->setText(loaded.user);
    laUserValue->setToolTip(GetUserFullName(loaded.user));
    laPersonIDValue->setText(database::GetFieldText(QStringLiteral("PersonID"), m_dataset));
    laCardIDValue->setText(QString::number(loaded.cardId));
    mAntPers->setPlainText(loaded.personNote);
    mAntKort->setPlainText(loaded.cardNote);
    // Permit, client and address inputs are all set by column name.
    for (const auto *list : {&loaded.permitInputs, &loaded.clientInputs, &loaded.addressInputs})
        for (const auto &[column, text] : *list)
            SetFieldInputText(column, text);
}

// Gathers the dialog's state for the save; the card id is kept only when editing, so a new or
// copied card has -1.
CardForm TdlgEditCard::form() const
{
    CardForm f;
    f.mode = m_mode;
    f.person = m_person;
    f.cardId = m_mode == CardEditMode::Edit ? m_loaded.cardId : -1;
    f.statusIndex = cbStatus->currentIndex();
    f.group = cbGroup->currentText();
    f.layout = cbLayout->currentText();
    f.validFrom = edValidFrom->text();
    f.validTo = edValidTo->text();
    f.cardNumber = edCardNumber->text();
    // The dates come from the tooltips, which hold the whole stored text, not the shortened
    // labels.
    f.created = laCreatedValue->toolTip();
    f.printed = laPrintedValue->toolTip();
    f.delivered = laDeliveredVal->toolTip();
    f.invoiced = laInvoicedVal->toolTip();
    f.user = laUserValue->text();
    // A null container takes every edit of the map; the edits are sorted by their "Tag" property
    // and named by their object name without its first two letters, so "edPhone" gives the column
    // "Phone".
    auto collect = [](const QWidget *container, const QHash<QString, QLineEdit *> &edits) {
        std::vector<std::pair<QString, QString>> items;
        std::vector<std::pair<int, QLineEdit *>> ordered;
        for (QLineEdit *edit : edits)
            if (edit->parentWidget() == container || container == nullptr)
                ordered.emplace_back(edit->property("Tag").toInt(), edit);
        std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[tag, edit] : ordered)
            items.emplace_back(edit->objectName().mid(2), edit->text());
        return items;
    };
    f.permitInputs = collect(nullptr, m_permitEdits);
    f.clientInputs = collect(nullptr, m_clientEdits);
    // Only address rows on view are saved.
    for (const QString &column : AddressColumns())
        if (QWidget *row = m_addressRows.value(column.toLower()); row && !row->isHidden())
            f.addressInputs.emplace_back(column, m_addressEdits.value(column.toLower())->text());
    f.personNote = mAntPers->toPlainText();
    f.cardNote = mAntKort->toPlainText();
    f.counterNumberTaken = m_counterNumberTaken;
    f.counterNumber = m_counterNumber;
    f.original = m_loaded.original;
    f.originalStatusIndex = m_loaded.originalStatusIndex;
    f.originalPersonNote = m_loaded.originalPersonNote;
    f.originalCardNote = m_loaded.originalCardNote;
    // The pictures as read at opening: the save compares them with what is
    // stored then, to tell another workstation's change.
    f.originalPhoto = m_loaded.originalPhoto;
    f.originalSignature = m_loaded.originalSignature;
    return f;
}

// Acts only when the status turns ready to print on a card that opened as an application; it fills
// the dates and the counter number where they are empty, keeping what the user typed.
void TdlgEditCard::cbStatusChange()
{
    if (StatusFromIndex(cbStatus->currentIndex()) != database::CardReadyToPrint ||
        m_openingStatus != database::CardApplication)
        return;
    const database::ValidityRules rules =
        m_context.settings ? m_context.settings->project.validity : database::ValidityRules();
    if (edValidFrom->text().isEmpty())
        edValidFrom->setText(database::GetDefaultValidFrom(rules));
    if (edValidTo->text().isEmpty())
        edValidTo->setText(database::GetDefaultValidTo(rules, edValidFrom->text()));
    if (edCardNumber->text().isEmpty() &&
        !(m_context.settings && m_context.settings->project.cardNumbers.counterDisabled))
        takeCounterNumber();
}

// The first five address columns go to the invoice address box and the rest to the delivery box;
// each row on view adds kAddressRowHeight to its box, and 24 more is added for the box frame, so
// three rows give 3 times kAddressRowHeight plus 24.
void TdlgEditCard::ArrangeAddressPanels()
{
    const database::CardFields *fields = m_context.cards ? &m_context.cards->fields() : nullptr;
    const QStringList columns = AddressColumns();
    int heights[2] = {0, 0};
    for (int i = 0; i < columns.size(); ++i) {
        const bool shown = !(fields && fields->IsHiddenField(columns[i]));
        m_addressRows.value(columns[i].toLower())->setVisible(shown);
        if (shown)
            heights[i < 5 ? 0 : 1] += kAddressRowHeight;
    }
    gbAddress->setVisible(heights[0] > 0);
    gbDelAddress->setVisible(heights[1] > 0);
    gbAddress->setFixedHeight(heights[0] + 24);
    gbDelAddress->setFixedHeight(heights[1] + 24);
    paAddressOuter->setVisible(heights[0] > 0 || heights[1] > 0);
    // The invoice title is used only when both boxes are on view.
    gbAddress->setTitle(heights[0] > 0 && heights[1] > 0 ? QStringLiteral("Fakturaadress") : QStringLiteral("Adress"));
    if (m_context.cards && m_context.cards->connection()) {
        const QString clients =
            m_context.cards->fields().ListClientFields(*m_context.cards->connection(), true, false, true);
        // The client extra inputs are rebuilt from the list of client fields, which can change
        // what the address panel needs.
        rebuildInputs(paClientExtra, SplitItems(clients), false);
    }
}

// Width in pixels of the widest address label on view, 0 when the panel is hidden; used to fit and
// align the address columns.
int TdlgEditCard::addressLabelWidth() const
{
    if (paAddressOuter->isHidden())
        return 0;
    int labelWidth = 0;
    for (const QString &column : AddressColumns())
        if (QWidget *row = m_addressRows.value(column.toLower()); !row->isHidden())
            if (auto *label = row->findChild<QLabel *>())
                labelWidth = std::max(labelWidth, label->fontMetrics().horizontalAdvance(label->text()));
    return labelWidth;
}

// The fitting gets the current panel, input and window widths, the label width and the width of a
// sample value plus 12 pixels.
void TdlgEditCard::fitWidthsToValues()
{
    auto *splitter = findChild<QSplitter *>(QStringLiteral("Splitter1"));
    const CardEditorWidths fitted = FittingCardEditorWidths({paAddressOuter->width(), paLeft->width(), width()},
                                                            addressLabelWidth(),
                                                            fontMetrics().horizontalAdvance(QLatin1String(kSampleValue)) + 12);
    if (!paAddressOuter->isHidden())
        paAddressOuter->setFixedWidth(fitted.address);
    // Wider, but not past the screen; never narrower than stored.
    const int screenWidth = screen() ? screen()->availableGeometry().width() : fitted.window;
    // When the screen is unknown, only the fitted width limits the growth.
    resize(std::max(width(), std::min(fitted.window, screenWidth)), height());
    if (splitter)
        splitter->setSizes({fitted.input, std::max(1, width() - fitted.input)});
}

// Places each address row's label at x 4 and its edit 8 pixels after it. With a panel of 200 and
// labels of 150 the edit would be 18 wide, below 40, so the label shrinks to 128 and the edit gets
// 40, ending at 180.
void TdlgEditCard::AlignAddressColumns()
{
    if (paAddressOuter->isHidden())
        return;
    int labelWidth = addressLabelWidth();
    int editWidth = paAddressOuter->width() - labelWidth - 32;
    if (editWidth < 40) {
        labelWidth = paAddressOuter->width() - 72;
        editWidth = 40;
    }
    for (QWidget *row : std::as_const(m_addressRows)) {
        if (auto *label = row->findChild<QLabel *>())
            label->setGeometry(4, 4, labelWidth, kAddressRowHeight - 6);
        if (auto *edit = row->findChild<QLineEdit *>())
            edit->setGeometry(4 + labelWidth + 8, 2, editWidth, kAddressRowHeight - 4);
    }
}

// Sizes depend on fonts and the screen the window is shown on, so they are fitted here, once, at
// the first show.
void TdlgEditCard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    fitWidthsToValues();
    if (const auto h = host())
        printing::ArrangeLayoutView(*h);
    ArrangePermitInputs(true);
    ArrangeClientInputs(false);
    AlignAddressColumns();
    // Blended pictures are drawn once the window is on the screen.
    QTimer::singleShot(200, this, [this] {
        if (const auto h = host(); h && printing::CardDisplay().LayoutViewUsesOpacity)
            printing::RefreshLayoutViewImages(*h, true, true);
    });
}

void TdlgEditCard::keyPressEvent(QKeyEvent *event)
{
    // Delete passes 46, Backspace 8 and any other key 0.
    database::NoteFieldInputKey(event->key() == Qt::Key_Delete ? 46 : event->key() == Qt::Key_Backspace ? 8 : 0);
    QDialog::keyPressEvent(event);
}

bool TdlgEditCard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Every key down of the dialog (Delete and Backspace stop type-ahead).
        database::NoteFieldInputKey(key->key() == Qt::Key_Delete ? 46 : key->key() == Qt::Key_Backspace ? 8 : 0);
        // A space is swallowed in the date edits, and keys that DateTimeEditKeyDown takes are not
        // passed on.
        if (watched == edValidFrom || watched == edValidTo) {
            if (key->text() == QLatin1String(" "))
                return true;
            if (database::DateTimeEditKeyDown(static_cast<QLineEdit *>(watched), key->key()))
                return true;
        }
    } else if (event->type() == QEvent::FocusIn && (watched == edValidFrom || watched == edValidTo)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        // A date edit holding a valid date selects its characters 8 and 9; the call is queued so
        // it runs after the edit has handled the focus itself.
        if (IsValidDate(NormalizeDateSeparator(edit->text().section(QLatin1Char(' '), 0, 0))))
            QMetaObject::invokeMethod(edit, [edit] { edit->setSelection(8, 2); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut && (watched == edValidFrom || watched == edValidTo)) {
        // Date edits are checked on leaving; being matched here, they don't reach InputExit below.
        database::ValidateDateTimeInput(static_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusOut) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            InputExit(edit);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched->objectName() == QLatin1String("pbFoto")) {
            miAdjustPhotoClick();
            return true;
        }
        if (watched->objectName() == QLatin1String("pbSign")) {
            miAdjustSignatureClick();
            return true;
        }
        // Double-clicking the card number takes a new number from the counter, unless the counter
        // is turned off.
        if (watched == edCardNumber && !(m_context.settings && m_context.settings->project.cardNumbers.counterDisabled)) {
            takeCounterNumber();
            return true;
        }
        if (auto *label = qobject_cast<QLabel *>(watched);
            label && (label == laCreatedValue || label == laChangedValue || label == laPrintedValue ||
                      label == laDeliveredVal || label == laInvoicedVal)) {
            // The column comes from the label's name: "laCreatedValue" gives "CreatedValue" and
            // then "Created", and "laDeliveredVal" gives "Delivered".
            QString column = label->objectName().mid(2);
            column = column.left(column.indexOf(QLatin1String("Val")));
            QString text = label->toolTip();
            const QString caption = m_context.cards ? m_context.cards->fields().GetFieldLabel(column) : column;
            // A cancelled pick leaves the label as it was, but the click is still consumed.
            if (database::PickDateTimeText(text, caption, QString()))
                SetDateLabel(label, text);
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == pcInfo) {
        // Once the pages have their new sizes: here they still have the old.
        QTimer::singleShot(0, this, [this] {
            if (const auto h = host())
                printing::ArrangeLayoutView(*h);
        });
    } else if (event->type() == QEvent::Resize && ScrollBox1 && watched == ScrollBox1->viewport()) {
        // The height on view is kept for laying out the permit inputs.
        m_permitHeight = ScrollBox1->viewport()->height();
        ArrangePermitInputs(false);
    } else if (event->type() == QEvent::Resize && paClientExtra && watched == paClientExtra) {
        ArrangeClientInputs(false);
    }
    // Every event not consumed above goes on to the dialog's own filter.
    return QDialog::eventFilter(watched, event);
}

} // namespace vantix::app
