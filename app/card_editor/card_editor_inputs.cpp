/*
 * Creates and places the editor's generated line edits, the permit fields in the scroll box's
 * content and the client fields in paClientExtra, from the field lists of the card database, and
 * keeps them in hashes keyed by lowercase column. Rebuilding recreates a container's widgets but
 * keeps what was typed; placing lays them out row by row in a grid. Each change passes through
 * InputChanged, which may type ahead and writes the value into the layout preview; the fixed and
 * address inputs reach the preview through PushFixedValuesToPreview. Photo and signature edits set
 * the shared PhotoChanged and SignatureChanged flags.
 */
#include "app/card_editor/card_editor_dialog.h"

#include "app/card_editor/card_input_rules.h"
#include "app/card_editor/field_layout_dialog.h"
#include "app/card_editor/input_grid.h"
#include "app/settings/main_settings.h"
#include "capture/capture_dialog/capture_run.h"
#include "database/card_database.h"
#include "database/fields/card_input_controls.h"
#include "database/fields/field_rules.h"
#include "database/images/image_export.h"
#include "database/main_window_services.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/elements/opacity.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/layout_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

// The editor's field inputs (permit fields in the scroll box, client
// fields above it), their grid, type-ahead and the live card preview, and
// the photo and signature.
namespace vantix::app {

QStringList TdlgEditCard::ListEditorPermitFields() const
{
    // Without a database connection the list is empty, so no permit inputs are made.
    if (!m_context.cards || !m_context.cards->connection())
        return {};
    const QStringList all =
        SplitItems(m_context.cards->fields().ListVisiblePermitFields(*m_context.cards->connection(), true, false));
    const bool fieldsOnly = m_context.settings && m_context.settings->project.inputLayoutFieldsOnly;
    // The visible permit fields are filtered by the inputLayoutFieldsOnly setting (off without
    // settings) and by the fields of the layout the preview shows.
    return EditorPermitFields(all, fieldsOnly, printing::DisplayedLayoutState().DisplayedLayoutFields);
}

QLineEdit *TdlgEditCard::createInput(QWidget *container, int index, const QString &column, bool permit)
{
    auto *edit = new QLineEdit(container);
    edit->setObjectName(QStringLiteral("ed") + column);
    // Tag holds the input's 1-based position in its container's list.
    edit->setProperty("Tag", index);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    auto *label = new QLabel(container);
    label->setObjectName(QStringLiteral("la") + column);
    label->setProperty("Tag", index);
    label->setToolTip(column);
    label->setText(m_context.cards ? m_context.cards->fields().GetFieldLabel(column) : column);
    label->setBuddy(edit);
    database::BuildFieldInputControl(column, edit);
    (permit ? m_permitEdits : m_clientEdits).insert(column.toLower(), edit);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { InputChanged(edit); });
    edit->installEventFilter(this);
    edit->show();
    label->show();
    return edit;
}

void TdlgEditCard::rebuildInputs(QWidget *container, const QStringList &columns, bool permit)
{
    QHash<QString, QLineEdit *> &edits = permit ? m_permitEdits : m_clientEdits;
    // What the user typed, the enabled state and the modified mark survive.
    struct Kept
    {
        QString text;
        bool enabled;
        bool modified;
    };
    QHash<QString, Kept> kept;
    for (auto it = edits.cbegin(); it != edits.cend(); ++it)
        kept.insert(it.key(), {it.value()->text(), it.value()->isEnabled(), it.value()->isModified()});
    // The hash is cleared before the widgets are deleted, so it never holds freed pointers. The
    // deletion takes every direct child widget, labels included.
    edits.clear();
    qDeleteAll(container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // At most 99 inputs per container take part.
    for (int i = 0; i < columns.size() && i < 99; ++i) {
        QLineEdit *edit = createInput(container, i + 1, columns[i], permit);
        // Columns past the 99th get no input. A new input gets back its typed state only when a
        // column with the same lowercase name existed before. setText emits textChanged, so
        // InputChanged runs for each value restored.
        const auto k = kept.constFind(columns[i].toLower());
        if (k == kept.cend())
            continue;
        edit->setText(k->text);
        edit->setEnabled(k->enabled);
        edit->setModified(k->modified);
    }
}

// The grid fills row by row: input k goes to row k / columnCount and column k % columnCount, with
// cells 4 pixels apart and each label 16 pixels above its edit. With columnCount 3, cellWidth 100
// and left 4, k = 4 gives row 1, column 1 and x = 4 + 104 = 108.
void TdlgEditCard::placeInputs(QWidget *container, const QStringList &columns, int columnCount, int cellWidth,
                               int left)
{
    const QHash<QString, QLineEdit *> &edits = container == m_permitContent ? m_permitEdits : m_clientEdits;
    for (int k = 0; k < columns.size(); ++k) {
        QLineEdit *edit = edits.value(columns[k].toLower());
        if (!edit)
            continue;
        const int row = k / columnCount;
        const int col = k % columnCount;
        const int x = left + col * (cellWidth + 4);
        edit->setGeometry(x, row * kInputRowHeight + 20, cellWidth, edit->sizeHint().height());
        database::PlaceFieldInputControl(edit);
        if (QLabel *label = container->findChild<QLabel *>(QStringLiteral("la") + columns[k],
                                                           Qt::FindDirectChildrenOnly)) {
            label->setGeometry(x, row * kInputRowHeight + 4, cellWidth, 16);
            label->setEnabled(edit->isEnabled());
        }
    }
    // Rows round up: 7 columns at 3 per row give (7 + 2) / 3 = 3.
    const int rows = (int(columns.size()) + columnCount - 1) / std::max(columnCount, 1);
    container->setMinimumHeight(rows * kInputRowHeight);
    // Only the permit content is resized here, because its scroll area does not resize it.
    if (container == m_permitContent)
        container->resize(ScrollBox1->viewport()->width(), rows * kInputRowHeight + 4);
}

void TdlgEditCard::ArrangePermitInputs(bool rebuild)
{
    // Nothing is built or placed while the dialog is hidden.
    if (!isVisible())
        return;
    const QStringList columns = ListEditorPermitFields();
    if (rebuild)
        rebuildInputs(m_permitContent, columns, true);
    const int mode = m_context.settings ? m_context.settings->project.inputLayout : 1;
    // A set m_permitHeight is the height the column count is chosen for; otherwise the viewport's
    // current height is used. Without settings the mode is 1.
    const int height = m_permitHeight > 0 ? m_permitHeight : ScrollBox1->viewport()->height();
    const int count = InputColumnCount(mode, int(columns.size()), height);
    placeInputs(m_permitContent, columns, count, PermitCellWidth(ScrollBox1->width(), count), 4);
}

void TdlgEditCard::ArrangeClientInputs(bool rebuild)
{
    // Unlike the permit grid, client inputs are arranged even while the dialog is hidden.
    if (!m_context.cards || !m_context.cards->connection())
        return;
    const QStringList columns =
        SplitItems(m_context.cards->fields().ListClientFields(*m_context.cards->connection(), true, false, true));
    if (rebuild)
        rebuildInputs(paClientExtra, columns, false);
    const int mode = m_context.settings ? m_context.settings->project.clientInputLayout : 1;
    const int count = InputColumnCount(mode, int(columns.size()), paClientExtra->height());
    placeInputs(paClientExtra, columns, count, ClientCellWidth(paClientExtra->width(), count), 4);
}

void TdlgEditCard::miFieldLayoutClick()
{
    if (!m_context.cards || !m_context.cards->connection() || !m_context.settings)
        return;
    database::CardFields &fields = m_context.cards->fields();
    QString list = fields.ListVisiblePermitFields(*m_context.cards->connection(), true, true);
    int mode = m_context.settings->project.inputLayout;
    // ChooseFieldLayout may change both the mode and the list; when it returns false neither is
    // stored. The caches are cleared so that the rebuilt grid reads the new order.
    if (!ChooseFieldLayout(mode, list))
        return;
    m_context.settings->project.inputLayout = mode;
    fields.inputFieldOrder = list;
    fields.clearCaches();
    ArrangePermitInputs(true);
}

void TdlgEditCard::miClientFieldLayoutClick()
{
    if (!m_context.cards || !m_context.cards->connection() || !m_context.settings)
        return;
    database::CardFields &fields = m_context.cards->fields();
    QString list = fields.ListClientFields(*m_context.cards->connection(), true, true, true);
    int mode = m_context.settings->project.clientInputLayout;
    if (!ChooseFieldLayout(mode, list))
        return;
    m_context.settings->project.clientInputLayout = mode;
    fields.clientInputFieldOrder = list;
    fields.clearCaches();
    ArrangeClientInputs(true);
}

QWidget *TdlgEditCard::FindFieldInput(const QString &column) const
{
    // The six fixed inputs are matched by name without regard to case, then the address, client
    // and permit hashes by lowercase key, and a name found earlier hides later ones.
    const std::pair<const char *, QWidget *> fixed[] = {
        {"CardNumber", edCardNumber}, {"ValidFrom", edValidFrom}, {"ValidTo", edValidTo},
        {"Layout", cbLayout},         {"Group", cbGroup},         {"Status", cbStatus},
    };
    for (const auto &[name, input] : fixed)
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return input;
    const QString key = column.toLower();
    if (QLineEdit *edit = m_addressEdits.value(key))
        return edit;
    if (QLineEdit *edit = m_clientEdits.value(key))
        return edit;
    return m_permitEdits.value(key);
}

QString TdlgEditCard::GetFieldInputText(const QString &column) const
{
    // Only permit and client inputs are read here; fixed, address and unknown columns give an
    // empty string.
    const QString key = column.toLower();
    if (QLineEdit *edit = m_permitEdits.value(key))
        return edit->text();
    if (QLineEdit *edit = m_clientEdits.value(key))
        return edit->text();
    return {};
}

QLabel *TdlgEditCard::FindFieldLabel(const QString &column) const
{
    const QString key = column.toLower();
    // The label's name is built from the edit's, so edCity gives laCity, and it is looked up among
    // the direct children of the edit's container, where createInput put both. Fixed labels are
    // searched anywhere under the dialog; address columns give null.
    for (const auto *edits : {&m_permitEdits, &m_clientEdits})
        if (QLineEdit *edit = edits->value(key))
            return edit->parentWidget()->findChild<QLabel *>(QStringLiteral("la") + edit->objectName().mid(2),
                                                             Qt::FindDirectChildrenOnly);
    const std::pair<const char *, const char *> fixed[] = {
        {"CardNumber", "laCardNumber"}, {"ValidFrom", "laValidFrom"}, {"ValidTo", "laValidTo"},
        {"Layout", "laLayout"},         {"Group", "laGroup"},         {"Status", "laStatus"},
    };
    for (const auto &[name, label] : fixed)
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return findChild<QLabel *>(QLatin1String(label));
    return nullptr;
}

bool TdlgEditCard::SetFieldInputText(const QString &column, const QString &text)
{
    QWidget *input = FindFieldInput(column);
    if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        edit->setText(text);
        return true;
    }
    if (auto *box = qobject_cast<QComboBox *>(input)) {
        // MatchFixedString matches the whole string without regard to case. With no match, index
        // -1 clears the selection and false is returned.
        const int found = box->findText(text, Qt::MatchFixedString);
        box->setCurrentIndex(found);
        return found >= 0;
    }
    return false;
}

void TdlgEditCard::InputChanged(QLineEdit *edit)
{
    // m_suppress is set by InputExit, so its own setText skips type-ahead, the sync and the
    // preview.
    if (m_suppress)
        return;
    const bool autoComplete = m_context.settings && m_context.settings->project.common.AutoCompleteEnabled;
    if (autoComplete) {
        m_suggestion.clear();
        const database::FieldInputKeyFlags keys = database::FieldInputKeys();
        if (ShouldTypeAhead(autoComplete, m_mode, keys.deleteKeyPressed || keys.backspaceKeyPressed,
                            database::GetFieldInputType(edit)))
            AutoCompleteInput(edit);
    }
    database::SyncFieldInput(edit, false);
    // The preview element is named by the object name without its "ed" prefix: edCity sets City.
    if (const auto h = host())
        printing::SetLayoutViewValue(edit->objectName().mid(2), edit->text(), *h);
}

void TdlgEditCard::AutoCompleteInput(QLineEdit *edit)
{
    m_suggestion.clear();
    const QString typed = edit->text();
    // Only plain inputs (input type 0 or below) holding text, in a shown dialog, are completed.
    if (!isVisible() || typed.isEmpty() || database::GetFieldInputType(edit) > 0)
        return;
    const database::FieldRuleHooks &hooks = database::GetFieldRuleHooks();
    const QString match = hooks.findValue ? hooks.findValue(edit->objectName().mid(2), typed) : QString();
    if (match.isEmpty())
        return;
    m_suggestion = match;
    // Blocking signals keeps this setText from running InputChanged again. The untyped tail is
    // selected: typed "Sto" and the match "Stockholm" select 6 characters from position 3, so the
    // next keystroke replaces them.
    const QSignalBlocker block(edit);
    edit->setText(CompleteTypedText(typed, match));
    edit->setSelection(int(typed.size()), int(match.size() - typed.size()));
}

void TdlgEditCard::InputExit(QLineEdit *edit)
{
    // When the text left in the input equals the suggestion apart from case, the suggestion's
    // spelling is written back, so "stockholm" becomes "Stockholm".
    if (m_suggestion.isEmpty() || edit->text().compare(m_suggestion, Qt::CaseInsensitive) != 0)
        return;
    m_suppress = true;
    edit->setText(m_suggestion);
    m_suppress = false;
}

void TdlgEditCard::PushFixedValuesToPreview(QObject *sender)
{
    // A null sender pushes every fixed and address value; otherwise only the input equal to sender
    // is pushed. Status is not pushed, and hidden address rows are skipped.
    const auto h = host();
    if (!h)
        return;
    const std::pair<QObject *, const char *> fixed[] = {
        {cbLayout, "Layout"},   {edCardNumber, "CardNumber"}, {edValidFrom, "ValidFrom"},
        {edValidTo, "ValidTo"}, {cbGroup, "Group"},
    };
    for (const auto &[input, column] : fixed) {
        if (sender && sender != input)
            continue;
        const QString text = qobject_cast<QComboBox *>(input) ? static_cast<QComboBox *>(input)->currentText()
                                                              : static_cast<QLineEdit *>(input)->text();
        printing::SetLayoutViewValue(QLatin1String(column), text, *h);
    }
    for (const QString &column : AddressColumns()) {
        QLineEdit *edit = m_addressEdits.value(column.toLower());
        if ((!sender || sender == edit) && !m_addressRows.value(column.toLower())->isHidden())
            printing::SetLayoutViewValue(column, edit->text(), *h);
    }
}

void TdlgEditCard::PushInputsToPreview()
{
    if (const auto h = host())
        for (const auto *edits : {&m_permitEdits, &m_clientEdits})
            for (QLineEdit *edit : *edits)
                printing::SetLayoutViewValue(edit->objectName().mid(2), edit->text(), *h);
    PushFixedValuesToPreview(nullptr);
}

void TdlgEditCard::cbLayoutChange()
{
    const auto h = host();
    if (!h)
        return;
    // The new layout is shown first so that the values, pictures and arrangement that follow apply
    // to it. When inputLayoutFieldsOnly is set, the permit list depends on the displayed layout's
    // fields, so the permit grid is rebuilt last.
    printing::ShowLayoutOnForm(cbLayout->currentText(), *h, true);
    PushInputsToPreview();
    printing::PlacePhotoAndSignature(*h);
    printing::ArrangeLayoutView(*h);
    if (printing::CardDisplay().LayoutViewUsesOpacity)
        printing::RefreshLayoutViewImages(*h, true, true);
    if (m_context.settings && m_context.settings->project.inputLayoutFieldsOnly)
        ArrangePermitInputs(true);
}

void TdlgEditCard::placePictures()
{
    for (const char *name : {"pbFoto", "pbSign"})
        if (auto *box = findChild<QWidget *>(QLatin1String(name)))
            box->update();
    if (const auto h = host())
        printing::PlacePhotoAndSignature(*h);
}

void TdlgEditCard::miAdjustPhotoClick()
{
    // A disabled adjust button also blocks the photo adjustment reached through its menu.
    if (!btAdjustImage->isEnabled())
        return;
    QImage picture = imFoto->picture().image();
    // AdjustPersonImage edits the copy in place; on false the photo and the flag stay as they
    // were.
    if (!database::AdjustPersonImage(picture, database::PhotoImage, QString(), database::kExportedImageWidthMm))
        return;
    imFoto->setPicture(layout::Graphic::FromBitmap(picture));
    PhotoChanged() = true;
    placePictures();
}

void TdlgEditCard::miAdjustSignatureClick()
{
    QImage picture = imSign->picture().image();
    if (!database::AdjustPersonImage(picture, database::SignatureImage, QString(), database::kExportedImageWidthMm))
        return;
    imSign->setPicture(layout::Graphic::FromBitmap(picture));
    SignatureChanged() = true;
    placePictures();
}

void TdlgEditCard::CaptureImages(int which, bool fromFile)
{
    QImage photo = imFoto->picture().image();
    QImage signature = imSign->picture().image();
    // The callback holds photo and signature by reference, so it is valid only while
    // capture::CaptureImages runs. It takes an image only when the image is not null and the
    // command asked for it.
    capture::CaptureImages(
        which, photo, signature,
        [&] {
            if (!photo.isNull() && (which == capture::CapturePhotoAndSignature || which == capture::CapturePhotoOnly)) {
                imFoto->setPicture(layout::Graphic::FromBitmap(photo));
                PhotoChanged() = true;
            }
            if (!signature.isNull() &&
                (which == capture::CapturePhotoAndSignature || which == capture::CaptureSignatureOnly)) {
                imSign->setPicture(layout::Graphic::FromBitmap(signature));
                SignatureChanged() = true;
            }
            placePictures();
        },
        fromFile, this);
    applyRights();
}

} // namespace vantix::app
