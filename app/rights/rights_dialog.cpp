/*
 * Runs the rights dialog: user types on the left, and checkable rights with heading rows on the
 * right, all backed by a RightsEditSession copy. m_shown is the list row whose ticks the tree
 * shows, or -1 for none. Ticks go into the session only through storeTicks, which runs when the
 * shown type changes, before a delete and on OK. EditRights reads the stored rights and builds the
 * session with the types that users hold. On OK it reads the file again: if another workstation
 * changed it, the dialog reloads on the new rights and stays open; otherwise ApplyRightsEdit
 * saves.
 */
#include "app/rights/rights_dialog.h"

#include "app/rights/advanced_rights_dialog.h"
#include "app/rights/rights.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vantix::app {

namespace {

// RightNameRole holds a right's stored name, which may differ from its caption; HeadingRole marks
// heading rows, which have no name.
enum RightData { RightNameRole = Qt::UserRole, HeadingRole };

// A heading row: a line across the middle with the caption over it.
class HeadingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The caption's box is centred on the row, top-aligned, and filled with the base colour so the
    // line is hidden behind the text. The padding spaces keep a gap between the line and the
    // words.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(HeadingRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, option.palette.base());
        painter->setPen(option.palette.color(QPalette::Mid));
        const int middle = r.center().y();
        painter->drawLine(r.left() + 4, middle, r.right() - 4, middle);
        const QString caption = QLatin1Char(' ') + index.data(Qt::DisplayRole).toString() + QLatin1Char(' ');
        QRect text = option.fontMetrics.boundingRect(caption);
        text.moveCenter(QPoint(r.center().x(), middle));
        text.moveTop(r.top());
        painter->fillRect(text, option.palette.base());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(text, Qt::AlignCenter, caption);
        painter->restore();
    }
};

QToolButton *RightsSpeedButton(const char *name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

// The advanced button is hidden when no advanced display lists are set. Signals are connected only
// after the list is filled, so the first fill does not show a type. itemClicked and
// currentRowChanged both call showSelectedType, which returns early when the row is already shown,
// so a double call does nothing.
RightsDialog::RightsDialog(const RightsEditSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("dlgRights"));
    setWindowTitle(QStringLiteral("Behörighet"));
    resize(480, 460);
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *typesLabel = new QLabel(QStringLiteral("Behörighet"), this);
    typesLabel->setObjectName(QStringLiteral("laBehor"));
    left->addWidget(typesLabel);
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("lbBehor"));
    left->addWidget(m_types, 1);
    auto *typeButtons = new QHBoxLayout;
    m_new = RightsSpeedButton("btNew", QStringLiteral("Ny"), QStringLiteral("Lägg till behörighet"), this);
    m_edit = RightsSpeedButton("btEdit", QStringLiteral("Ändra"), QStringLiteral("Ändra behörghetens namn"), this);
    m_delete = RightsSpeedButton("btDelete", QStringLiteral("Ta bort"), QStringLiteral("Ta bort behörighet"), this);
    typeButtons->addWidget(m_new);
    typeButtons->addWidget(m_edit);
    typeButtons->addWidget(m_delete);
    typeButtons->addStretch();
    left->addLayout(typeButtons);
    auto *right = new QVBoxLayout;
    auto *rightsLabel = new QLabel(QStringLiteral("Rättigheter"), this);
    rightsLabel->setObjectName(QStringLiteral("laRights"));
    right->addWidget(rightsLabel);
    m_rights = new QTreeWidget(this);
    m_rights->setObjectName(QStringLiteral("lvU1"));
    m_rights->setRootIsDecorated(false);
    m_rights->setHeaderLabels({QStringLiteral("Rättighet")});
    m_rights->setHeaderHidden(true);
    m_rights->setColumnWidth(0, 250);
    m_rights->setSelectionMode(QAbstractItemView::NoSelection);
    m_rights->setItemDelegate(new HeadingDelegate(m_rights));
    right->addWidget(m_rights, 1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);
    layout->addLayout(columns, 1);

    auto *bottom = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("laAdvStat"));
    bottom->addWidget(m_summary, 1);
    m_advanced = new QPushButton(QStringLiteral("Avancerat"), this);
    m_advanced->setObjectName(QStringLiteral("btAdvRights"));
    bottom->addWidget(m_advanced);
    bottom->addWidget(OkCancelButtons(this));
    layout->addLayout(bottom);

    TranslateForm(this, QStringLiteral("lvU1;lbBehor"), true);
    m_advanced->setVisible(!AdvancedDefaults().isEmpty());
    m_types->addItems(m_session.typeNames());
    fillRights();
    fitRightsRows();

    connect(m_types, &QListWidget::itemClicked, this, [this] { showSelectedType(); });
    connect(m_types, &QListWidget::currentRowChanged, this, [this] { showSelectedType(); });
    // Cancelling leaves the session unchanged; the translated "New user type" is offered as the
    // starting text.
    connect(m_new, &QToolButton::clicked, this, [this, typesLabel] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, m_new->toolTip(), typesLabel->text(), QLineEdit::Normal,
                                                   TranslateText(QStringLiteral("New user type"),
                                                                 QStringLiteral("Ny behörighet")),
                                                   &ok);
        if (ok)
            addType(name);
    });
    // Offers the shown type's current name as the starting text.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_shown < 0)
            return;
        bool ok = false;
        const QString name = QInputDialog::getText(
            this, TranslateText(QStringLiteral("Edit user type name"), QStringLiteral("Ändra namn på behörighet")),
            TranslateText(QStringLiteral("New name"), QStringLiteral("Nytt namn")), QLineEdit::Normal,
            m_session.typeNames().value(m_shown), &ok);
        if (ok)
            renameType(name);
    });
    connect(m_delete, &QToolButton::clicked, this, [this] { deleteType(); });
    connect(m_advanced, &QPushButton::clicked, this, [this] { editAdvanced(); });
}

// Names and captions are matched by position. A caption starting with "-" becomes a heading: the
// "-" is stripped, the row cannot be ticked, and no right name is stored, so storeTicks and
// showSelectedType pass over it.
void RightsDialog::fillRights()
{
    const QStringList names = SplitItems(RightNames());
    const QStringList captions = SplitItems(RightCaptions());
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString caption = captions.value(k);
        auto *item = new QTreeWidgetItem(m_rights);
        if (caption.startsWith(QLatin1Char('-'))) {
            item->setText(0, caption.mid(1));
            item->setData(0, HeadingRole, true);
            item->setFlags(Qt::ItemIsEnabled);
            continue;
        }
        item->setText(0, caption);
        item->setData(0, RightNameRole, names[k]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

// The tree's minimum is set for a moment to the height of all rows plus the frame, so
// minimumSizeHint covers every right. The designed size is grown to that hint, then limited to the
// screen's free area.
void RightsDialog::fitRightsRows()
{
    int rows = 0;
    for (int i = 0; i < m_rights->topLevelItemCount(); ++i)
        rows += m_rights->sizeHintForRow(i);
    const int frame = 2 * m_rights->frameWidth();
    const QSize designed = size();
    m_rights->setMinimumSize(m_rights->columnWidth(0) + frame, rows + frame);
    layout()->activate();
    QSize opening = designed.expandedTo(minimumSizeHint());
    if (const QScreen *shownOn = screen())
        opening = opening.boundedTo(shownOn->availableGeometry().size());
    resize(opening);
    // Only the opening size: the window may still be made smaller.
    m_rights->setMinimumSize(0, 0);
    layout()->activate();
}

// When the confirm function returns false, the dialog stays open.
void RightsDialog::accept()
{
    if (!m_confirm || m_confirm())
        QDialog::accept();
}

// The shown type's name and number are taken before the session is replaced. The same name is
// preferred; otherwise the same number, limited to the new count. For example, "Low" shown as type
// 2 with new names "Normal<TAB>Guest<TAB>Low" selects type 3. m_shown is set to -1 so the old
// ticks are not stored into the new session.
void RightsDialog::showSession(const RightsEditSession &session)
{
    const QString shownName = m_session.typeNames().value(m_shown);
    const int shownType = m_shown + 1;
    m_session = session;
    m_shown = -1;
    {
        // Blocks currentRowChanged during the refill, so showSelectedType does not run on a
        // half-filled list.
        const QSignalBlocker block(m_types);
        m_types->clear();
        m_types->addItems(m_session.typeNames());
    }
    const int sameName = int(m_session.typeNames().indexOf(shownName)) + 1;
    const int type = sameName > 0 ? sameName : std::min(shownType, m_session.typeCount());
    if (type >= 1) {
        selectType(type);
    } else {
        // No type left to show: the ticks show none.
        for (int i = 0; i < m_rights->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *item = m_rights->topLevelItem(i); !item->data(0, HeadingRole).toBool())
                item->setCheckState(0, Qt::Unchecked);
        updateButtons();
    }
}

// Writes each right row's tick into the session for type m_shown+1; heading rows are skipped.
void RightsDialog::storeTicks()
{
    if (m_shown < 0)
        return;
    for (int i = 0; i < m_rights->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_rights->topLevelItem(i);
        if (!item->data(0, HeadingRole).toBool())
            m_session.setGranted(m_shown + 1, item->data(0, RightNameRole).toString(),
                                 item->checkState(0) == Qt::Checked);
    }
}

// The ticks of the type shown until now are stored before m_shown changes; otherwise switching
// types would lose them.
void RightsDialog::showSelectedType()
{
    const int selected = m_types->currentRow();
    if (selected == m_shown)
        return;
    storeTicks();
    m_shown = selected;
    for (int i = 0; i < m_rights->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_rights->topLevelItem(i);
        if (!item->data(0, HeadingRole).toBool())
            item->setCheckState(0, m_session.granted(m_shown + 1, item->data(0, RightNameRole).toString())
                                       ? Qt::Checked
                                       : Qt::Unchecked);
    }
    updateButtons();
}

void RightsDialog::selectType(int type)
{
    m_types->setCurrentRow(type - 1);
    showSelectedType();
}

// With nothing shown, the settings of type 0 are asked for. The summary names each of DbRules and
// Variables that is not empty, joined with ", ".
void RightsDialog::updateButtons()
{
    const bool shown = m_shown >= 0;
    m_edit->setEnabled(shown);
    m_delete->setEnabled(shown);
    m_rights->setEnabled(shown);
    m_advanced->setEnabled(shown);
    const QString settings = m_session.settings(m_shown + 1);
    QStringList parts;
    if (!GetPropValue(QStringLiteral("DbRules"), settings).isEmpty())
        parts << TranslateText(QStringLiteral("Database rules"), QStringLiteral("Databasregler"));
    if (!GetPropValue(QStringLiteral("Variables"), settings).isEmpty())
        parts << TranslateText(QStringLiteral("Variables"), QStringLiteral("Variabler"));
    m_summary->setText(parts.join(QStringLiteral(", ")));
}

// A new type is the last one, so typeCount is its number. Selecting it stores the previous type's
// ticks first.
void RightsDialog::addType(const QString &name)
{
    m_session.addType(name);
    m_types->addItem(name);
    selectType(m_session.typeCount());
}

// Renames the session entry and the list row together, so both keep the same order.
void RightsDialog::renameType(const QString &name)
{
    if (m_shown < 0)
        return;
    m_session.renameType(m_shown + 1, name);
    m_types->item(m_shown)->setText(name);
}

// A type that any user holds is refused before the question is asked.
void RightsDialog::deleteType()
{
    if (m_shown < 0)
        return;
    const int type = m_shown + 1;
    if (m_session.typeHeld(type)) {
        ShowMessageBox(TranslateText(QStringLiteral("A user has this user type, so it cannot be deleted."),
                                     QStringLiteral("En användare har denna behörighet, så den kan inte tas bort.")),
                       MbIconInformation, MbOk);
        return;
    }
    if (ShowMessageBox(TranslateText(QStringLiteral("Delete this user type?"),
                                     QStringLiteral("Är du säker på att du vill ta bort denna behörighet?")),
                       MbIconQuestion, MbYesNo) != IdYes)
        return;
    storeTicks();
    m_session.deleteType(type);
    // The next type is shown without storing the ticks of the deleted one.
    m_shown = -1;
    // With signals blocked, the row change does not store ticks. Deleting type 3 of 3 selects row
    // 1 (type 2); deleting the only type gives row -1, and nothing is shown.
    const QSignalBlocker block(m_types);
    delete m_types->takeItem(type - 1);
    m_types->setCurrentRow(std::min(type - 1, m_types->count() - 1));
    showSelectedType();
    // Needed when no type is left: showSelectedType then returns early, because the row and
    // m_shown are both -1.
    updateButtons();
}

void RightsDialog::editAdvanced()
{
    if (m_shown < 0)
        return;
    const QString result = EditAdvancedRights(m_session.settings(m_shown + 1), m_session.typeNames().value(m_shown));
    // "-1" is EditAdvancedRights' cancel result, so the settings stay as they were.
    if (result == QLatin1String("-1"))
        return;
    m_session.setSettings(m_shown + 1, result);
    updateButtons();
}

namespace {

// The types users hold: those of the user file and of an open list.
RightsEditSession SessionOn(const StoredRights &stored, const UserRecords *openUsers)
{
    // An unreadable or missing user file adds no types. The same type may appear more than once.
    std::vector<int> userTypes;
    if (const std::optional<UserRecords> users = ReadUserFile(UserFilePath()))
        for (const UserRecord &user : *users)
            userTypes.push_back(user.type);
    if (openUsers)
        for (const UserRecord &user : *openUsers)
            userTypes.push_back(user.type);
    return RightsEditSession(stored.typeNames, stored.lines, std::move(userTypes));
}

} // namespace

// With no changed types, a general message is given; otherwise the types are quoted and joined
// with ", ", for example "\"Low\", \"Guest\"".
QString RightsStoredMeanwhileText(const QStringList &changedTypes)
{
    if (changedTypes.isEmpty())
        return TranslateText(QStringLiteral("Another workstation stored a change of the rights after this window "
                                            "opened. Nothing was saved: the stored rights are shown now, so make "
                                            "your change again."),
                             QStringLiteral("En annan arbetsstation har sparat en ändring av behörigheterna sedan "
                                            "fönstret öppnades. Inget sparades: de sparade behörigheterna visas "
                                            "nu, så gör din ändring igen."));
    QStringList quoted;
    for (const QString &type : changedTypes)
        quoted << QLatin1Char('"') + type + QLatin1Char('"');
    return TranslateFmt(QStringLiteral("Another workstation stored a change of the user types %s after this "
                                       "window opened. Nothing was saved: the stored rights are shown now, so "
                                       "make your change again."),
                        QStringLiteral("En annan arbetsstation har sparat en ändring av behörigheterna %s sedan "
                                       "fönstret öppnades. Inget sparades: de sparade behörigheterna visas nu, så "
                                       "gör din ändring igen."),
                        {quoted.join(QStringLiteral(", "))});
}

// Opening means the rights cannot be edited at all; otherwise a save was refused.
QString RightsFileUnreadableText(bool opening)
{
    const QString path = QDir::toNativeSeparators(RightsFilePath());
    if (opening)
        return TranslateFmt(QStringLiteral("The file %s could not be read. The rights cannot be changed now."),
                            QStringLiteral("Filen %s kunde inte läsas. Behörigheterna kan inte ändras nu."), {path});
    return TranslateFmt(QStringLiteral("The file %s could not be read. Nothing was saved."),
                        QStringLiteral("Filen %s kunde inte läsas. Inget sparades."), {path});
}

bool EditRights(int typeIndex, UserRecords *openUsers, UserRecords *openUsersAsRead)
{
    // The rights as stored now, not as the program read them at its start;
    // a file that cannot be read is not edited from a guess at what it holds.
    std::optional<StoredRights> read = ReadStoredRights();
    if (!read) {
        ShowMessageBox(RightsFileUnreadableText(true), MbIconWarning, MbOk);
        return false;
    }
    StoredRights opened = std::move(*read);
    RightsDialog dialog(SessionOn(opened, openUsers));
    // opened is captured by reference and updated when the file changed, so the next OK compares
    // against the rights now shown. Ticks are stored first, so both the comparison and the save
    // see the current checks.
    dialog.setConfirm([&] {
        dialog.storeTicks();
        // What another workstation stored since the dialog opened is never
        // written over unseen: it is shown, and the change made again on it.
        const std::optional<StoredRights> stored = ReadStoredRights();
        if (!stored) {
            ShowMessageBox(RightsFileUnreadableText(false), MbIconWarning, MbOk);
            return false;
        }
        const StoredRights &now = *stored;
        if (now != opened) {
            ShowMessageBox(RightsStoredMeanwhileText(ChangedUserTypes(opened, now)), MbIconWarning, MbOk);
            opened = now;
            dialog.showSession(SessionOn(opened, openUsers));
            return false;
        }
        QString failed;
        // On failure, the text ApplyRightsEdit put in failed goes to ReportFileNotSaved, and the
        // dialog stays open.
        if (ApplyRightsEdit(dialog.session(), openUsers, &failed, openUsersAsRead))
            return true;
        ReportFileNotSaved(failed);
        return false;
    });
    // A type index outside 1..typeCount selects type 1.
    dialog.selectType(typeIndex >= 1 && typeIndex <= dialog.session().typeCount() ? typeIndex : 1);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vantix::app
