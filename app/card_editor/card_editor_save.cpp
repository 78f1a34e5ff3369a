/*
 * Runs the card editor's OK path: the exit check of the focused input, the form checks of
 * CheckCardForm, an optional match of a new person against known persons, then SaveCardForm with
 * options built from the current pictures. A conflict with a change made elsewhere is settled by
 * asking whether to overwrite, reload or keep editing. A finished save records the card to select
 * and closes the dialog. EditCardRecord opens the record when no dataset is given, runs the dialog
 * modally and stores the window geometry afterwards.
 */
#include "app/card_editor/card_editor_dialog.h"

#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/fields/card_input_controls.h"
#include "database/fields/field_rules.h"
#include "database/images/person_images.h"
#include "database/cards/person_match_dialog.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSqlField>
#include <QSqlRecord>

// OK: the checks, the person match and the save, all while the dialog is
// open, so a refusal or a conflict leaves every input as typed.
namespace vantix::app {

int TdlgEditCard::CheckCardReady() const
{
    // Code 1 is the layout-not-found text of CardCheckText; otherwise the displayed layout file is
    // checked against whether a photo and a signature exist, a picture of zero width counting as
    // absent.
    if (printing::DisplayedLayout().isEmpty() || cbLayout->currentText().isEmpty())
        return 1;
    return printing::CheckLayoutImages(printing::DisplayedLayoutState().DisplayedLayoutFile,
                                       imFoto->picture().width() > 0, imSign->picture().width() > 0);
}

CardSaveOptions TdlgEditCard::saveOptions(const CardCheckResult &checks)
{
    CardSaveOptions options;
    options.requiredMissing = checks.requiredMissing;
    options.cardCheckCode = CheckCardReady();
    options.cardNumberCounterDisabled = m_context.settings && m_context.settings->project.cardNumbers.counterDisabled;
    // Called later by the writer: the permit content must save and then the client extras, and the
    // second is not tried once the first fails.
    options.saveFieldInputData = [this] {
        return database::SaveFieldInputData(m_permitContent) && database::SaveFieldInputData(paClientExtra);
    };
    // Copied into members because the options only point at them, and those pointers must stay
    // valid through SaveCardForm and any overwrite after a conflict.
    m_photo = imFoto->picture().image();
    m_signature = imSign->picture().image();
    // Only a changed picture is handed to the writer; an unchanged one goes as null.
    options.photo = PhotoChanged() ? &m_photo : nullptr;
    options.signature = SignatureChanged() ? &m_signature : nullptr;
    return options;
}

void TdlgEditCard::btOKClick()
{
    // Without a card connection OK does nothing and the dialog stays open.
    database::DbConnection *c = m_context.cards ? m_context.cards->connection() : nullptr;
    if (!c)
        return;
    // The exit check of the input being left runs first.
    if (auto *focused = qobject_cast<QLineEdit *>(focusWidget())) {
        // A date input is either validity input or any field input typed as a date; a non-empty
        // one that fails validation stops OK, while an empty one passes.
        const bool dateInput = focused == edValidFrom || focused == edValidTo ||
                               database::GetFieldInputType(focused) == database::InputDate;
        if (dateInput && !focused->text().isEmpty() && !database::ValidateDateTimeInput(focused))
            return;
        InputExit(focused);
    }

    CardForm current = form();
    CardCheckInputs inputs;
    database::LoadAllFieldProperties(inputs.fieldProperties);
    // An empty record holding the dataset's column names lets the fields catalogue list the
    // visible editable columns, and only those columns are checked.
    QSqlRecord record;
    for (const QString &column : m_dataset.columns())
        record.append(QSqlField(column));
    inputs.editableColumns = SplitItems(m_context.cards->fields().ListVisibleEditableFields(
        database::CardColumnsOf(record, c->catalogue()), false));
    // Passed as a callable so the layout check runs only when the chosen status needs it.
    inputs.cardCheckCode = [this] { return CheckCardReady(); };
    inputs.layoutListHasItems = cbLayout->count() > 0;
    inputs.inputLabel = [this](const QString &column) {
        const QLabel *label = FindFieldLabel(column);
        return label ? label->text() : QString();
    };
    CardCheckSettings settings;
    if (m_context.settings) {
        settings.cardNumberCheck = m_context.settings->project.cardNumbers.check;
        settings.checkIfReady = m_context.settings->project.common.CheckIfReady;
    }
    const CardCheckResult checks = CheckCardForm(current, *c, settings, inputs);
    // A refusal puts focus on the offending input when the editor has one; an Ask goes on only on
    // Yes.
    if (checks.outcome == CardCheckResult::Refuse) {
        if (QWidget *input = FindFieldInput(checks.focusColumn))
            input->setFocus();
        ShowInfo(checks.message);
        return;
    }
    if (checks.outcome == CardCheckResult::Ask && ShowMessageBox(checks.message, MbIconQuestion, MbYesNo) != IdYes)
        return;

    // A new card for a new person may belong to a person already known.
    const QString checkFields = m_context.settings ? m_context.settings->project.common.PersonCheckFields : QString();
    // Only a new card for a person not yet chosen is matched, and only when the project names
    // check fields.
    if (m_mode == CardEditMode::New && m_person < 0 && !checkFields.isEmpty()) {
        const QString pairs = PersonCheckPairs(current, checkFields);
        const QString ids = pairs.isEmpty() ? QString() : database::FindMatchingPersons(*c, pairs, -1);
        if (!ids.isEmpty()) {
            bool single = false;
            const qint64 only = GetItem(0, ids).toLongLong(&single);
            // Settings is non-null here, since checkFields is empty without it. Check type 1 with
            // exactly one numeric id takes that person without asking; otherwise the user picks, a
            // false return cancels OK, and a negative choice keeps the card for a new person.
            if (m_context.settings->project.common.PersonCheckType == 1 && CountItems(ids) == 1 && single) {
                m_person = only;
            } else {
                qint64 choice = -1;
                if (!database::ChooseMatchingPerson(*c, m_context.cards->fields(), ids, choice))
                    return;
                if (choice >= 0)
                    m_person = choice;
            }
            current.person = m_person;
        }
    }

    const CardSaveOptions options = saveOptions(checks);
    // The card number and counter number are copied back even on a conflict, so the number the
    // counter gave stays shown for the next try.
    CardSaveResult result = SaveCardForm(current, m_dataset, options);
    edCardNumber->setText(current.cardNumber);
    m_counterNumber = current.counterNumber;
    // A conflict leaves the dialog open; finishSave runs only after the conflict is handled.
    if (result.outcome == CardSaveResult::Conflict) {
        handleConflict(current, options);
        return;
    }
    finishSave(result);
}

void TdlgEditCard::handleConflict(CardForm &current, const CardSaveOptions &options)
{
    const QString question = TranslateText(
        QStringLiteral("Card changed meanwhile"),
        QStringLiteral("Kortet har ändrats av någon annan sedan du öppnade det.\r\n\r\n"
                       "Ja: spara dina ändringar över det som nu är sparat.\r\n"
                       "Nej: läs in kortet som det nu är (dina ändringar försvinner).\r\n"
                       "Avbryt: fortsätt redigera."));
    // Without a handler the answer is Cancel, which changes nothing and leaves every input as
    // typed.
    const int answer = askConflict ? askConflict(question) : IdCancel;
    database::DbConnection &c = *m_context.cards->connection();
    if (answer == IdYes) {
        // A successful overwrite flags the list for reload; a second conflict only informs, and
        // any other outcome goes through finishSave.
        const CardSaveResult result = OverwriteCardForm(current, m_dataset, options);
        if (result.outcome == CardSaveResult::Saved) {
            EditorReloadedList() = true;
            CardToSelect() = result.cardId;
        }
        if (result.outcome == CardSaveResult::Conflict) {
            ShowInfo(result.message);
            return;
        }
        finishSave(result);
    } else if (answer == IdNo) {
        // If the card is gone the inputs stay as typed.
        m_dataset.open(current.cardId);
        if (m_dataset.isEmpty())
            return;
        CardForm fresh = form();
        LoadCardForm(m_dataset, c, fresh);
        m_loaded = fresh;
        // The stored values come in whole, then the limits follow them.
        for (QLineEdit *edit : findChildren<QLineEdit *>()) {
            const bool modified = edit->isModified();
            edit->setMaxLength(32767);
            edit->setModified(modified);
        }
        fillFormInputs(fresh);
        limitInputsToColumns();
        // The pictures as they are stored now, too.
        QImage photo;
        QImage signature;
        // The pictures are read by the reloaded record's PersonID, not by the form's person.
        database::LoadPersonImages(c, database::GetFieldInteger(QStringLiteral("PersonID"), m_dataset), &photo,
                                   &signature);
        imFoto->setPicture(photo.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(photo));
        imSign->setPicture(signature.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(signature));
        // The change flags are cleared so the next OK does not write the reloaded pictures back as
        // changes.
        PhotoChanged() = false;
        SignatureChanged() = false;
        placePictures();
        // The shown number now comes from the stored card, not from the counter.
        m_counterNumberTaken = false;
        EditorReloadedList() = true;
    }
}

void TdlgEditCard::finishSave(const CardSaveResult &result)
{
    // A failed save leaves the dialog open with the inputs unchanged.
    if (result.outcome != CardSaveResult::Saved) {
        // A save that did not happen is a warning, not news.
        ShowMessageBox(result.message, MbIconWarning, MbOk);
        return;
    }
    // The flag that EditCardRecord reports through saved() after exec returns.
    m_saved = true;
    laCardIDValue->setText(QString::number(result.cardId));
    // The list's next refresh stands on the saved card.
    CardToSelect() = result.cardId;
    for (const QString &message : result.afterSaveMessages)
        ShowInfo(message);
    // Something the save could not do besides is warned of, as elsewhere.
    for (const QString &warning : result.afterSaveWarnings)
        ShowMessageBox(warning, MbIconWarning, MbOk);
    // Closes the modal dialog, so exec in EditCardRecord returns.
    accept();
}

bool EditCardRecord(CardEditMode mode, database::RowBuffer *dataset, bool forSelectedPerson,
                    const CardEditorContext &context)
{
    // No dialog is shown without a card connection.
    if (!context.cards || !context.cards->connection())
        return false;
    database::DbConnection &c = *context.cards->connection();
    // Holds the record when the caller gives none; it must outlive the dialog, which works on it
    // by reference.
    database::RowBuffer own(c);
    if (!dataset) {
        // A card that cannot be read is not opened for editing: its inputs
        // would show empty, and OK would store them so.
        if (!(context.currentCardId >= 0 ? own.open(context.currentCardId) : own.openEmpty())) {
            ShowMessageBoxFlags(TranslateText(QStringLiteral("The card could not be read."),
                                              QStringLiteral("Kortet kunde inte läsas.")) +
                                    QStringLiteral("\r\n\r\n") + database::LastDbErrorReason(c),
                                MbIconWarning);
            return false;
        }
        // The card to edit or copy, deleted meanwhile by another workstation.
        if (mode != CardEditMode::New && own.isEmpty()) {
            ShowMessageBoxFlags(TranslateText(QStringLiteral("The card could not be read."),
                                              QStringLiteral("Kortet kunde inte läsas.")) +
                                    QStringLiteral("\r\n\r\n") +
                                    TranslateText(QStringLiteral("The card no longer exists."),
                                                  QStringLiteral("Kortet finns inte längre.")),
                                MbIconWarning);
            // Lets the caller react to the vanished card, for instance by refreshing its list.
            if (context.cardGone)
                context.cardGone();
            return false;
        }
        dataset = &own;
    }
    TdlgEditCard dialog(mode, *dataset, context);
    // Prefill only for a new card for the selected person, and only when a record was read.
    const QString prefill = mode == CardEditMode::New && forSelectedPerson && !dataset->isEmpty()
                                ? database::GetPersonValues(c, context.cards->fields(), *dataset)
                                : QString();
    dialog.OpenRecord(prefill);
    dialog.exec();
    // Geometry is kept whether or not the card was saved; the address width only while that panel
    // is shown.
    if (context.settings) {
        EditCardWindowSettings &geometry = context.settings->workstation.editCard;
        geometry.width = dialog.width();
        geometry.height = dialog.height();
        geometry.inputWidth = dialog.paLeft->width();
        if (dialog.paAddressOuter->isVisibleTo(&dialog))
            geometry.addressWidth = dialog.paAddressOuter->width();
    }
    return dialog.saved();
}

} // namespace vantix::app
