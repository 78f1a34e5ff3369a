/*
 * Builds and runs the main window's print commands: the print copy drop-down, the toolbar print
 * buttons made from the print button lists, the print and preview menus used when buttons are
 * shown as a list, and the batch runs over the card list. Each print button stores its index in a
 * property, and a HoverWatch writes that index to m_printButtonUnderMouse. pmPrintCopyPopup copies
 * it into m_printButtonForMenu, which the drop-down's items then print with. PrintCurrentCard and
 * miPrintAllClick share the m_printing flag and disable the print buttons while they run. After
 * each edit of the print buttons, RebuildPrintButtons tears down the made buttons and items and
 * builds them again.
 */
#include "app/commands/print_command_group.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/card_events.h"
#include "app/commands/command_gate.h"
#include "app/commands/print_commands.h"
#include "app/commands/print_pictures.h"
#include "app/commands/window_context.h"
#include "app/image_lists.h"
#include "app/main_window/main_window_ui.h"
#include "app/services/exchange_services.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "devices/chip_settings/mifare_settings.h"
#include "exchange/batch/card_batch.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/system/app_folders.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/engine/print_engine.h"
#include "printing/print_buttons/print_button_dialog.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace vantix::app {

namespace {

// These are dynamic property names: one holds a button's index, the other marks buttons made at
// run time. printToolButtons uses the marker, so btPrint (index 0, no marker) is never collected
// or deleted.
const char kPrintButtonIndex[] = "printButtonIndex";
const char kMadePrintButton[] = "madePrintButton";

// tag is stored as the action's data. The copy menu items carry 0, 1 or 2, which their triggered
// handlers pass on as the copy mode.
QAction *PrintMenuItem(QMenu *menu, const char *name, const QString &caption, int tag = 0)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setData(tag);
    return item;
}

// findChild searches all descendants of the menu, so named items and the named separator are found
// wherever they were added.
QAction *FindPrintCopyItem(const QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QLatin1String(name));
}

// Calls back when the mouse enters or moves over the watched button
// (PrintButtonUnderMouse: the drop-down belongs to that button).
class HoverWatch final : public QObject
{
public:
    HoverWatch(QWidget *button, std::function<void()> onHover)
        : QObject(button)
        , m_onHover(std::move(onHover))
    {
        button->installEventFilter(this);
    }
    // Enter, move and press all set the index, so it is current before the drop-down opens. The
    // event is never consumed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove ||
            event->type() == QEvent::MouseButtonPress)
            m_onHover();
        return false;
    }

private:
    std::function<void()> m_onHover;
};

// The flags the main window hands the print button editors.
printing::PrintButtonEditFlags WindowEditFlags(const QString &mifarePrinters)
{
    printing::PrintButtonEditFlags flags;
    flags.clientLayoutsOnly = false;
    flags.showStatus = true;
    flags.showMultiPage = false;
    flags.showCopy = true;
    flags.showHttp = false;
    flags.nameEditable = true;
    flags.showMifare = !mifarePrinters.isEmpty();
    flags.showMagEncode = false;
    return flags;
}

} // namespace

PrintCommandGroup::PrintCommandGroup(WindowContext &window, const MainWindowUi &ui, CardListPanel &list,
                                     CardViewPanel &view, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_list(list)
    , m_view(view)
{
    QMenu *m = m_ui.pmPrintCopy;
    // The two items with tag 0 never show together: pmPrintCopyPopup shows either the three copy
    // choices or the single "Markerad" item.
    PrintMenuItem(m, "miPrintCardCopy", QStringLiteral("Markerad && kopia"), 0);
    PrintMenuItem(m, "miPrintCardOnly", QStringLiteral("Markerad utan kopia"), 1);
    PrintMenuItem(m, "miPrintCopyOnly", QStringLiteral("Endast kopia"), 2);
    PrintMenuItem(m, "miPrintCard", QStringLiteral("Markerad"), 0);
    QAction *ready = PrintMenuItem(m, "miPrintAllReadyForPrint", QStringLiteral("Klara för tillverkning..."));
    QAction *all = PrintMenuItem(m, "miPrintAll", QStringLiteral("Alla i listan..."));
    m->addSeparator();
    QAction *preview = PrintMenuItem(m, "miPrintPreviewEx", QStringLiteral("Granska"));
    m->addSeparator();
    auto *chip = new QMenu(QStringLiteral("Mifare"), m);
    chip->setObjectName(QStringLiteral("miPrintMifare"));
    chip->menuAction()->setObjectName(QStringLiteral("miPrintMifareItem"));
    m->addMenu(chip);
    m->addSeparator()->setObjectName(QStringLiteral("miPrintMifareSep"));
    QAction *settings = PrintMenuItem(m, "miPrintSettings", QStringLiteral("Inställningar..."));

    connect(m, &QMenu::aboutToShow, this, &PrintCommandGroup::pmPrintCopyPopup);
    // Each copy item reads its copy mode from its data when triggered and prints with the button
    // that last opened the menu. A negative m_printButtonForMenu makes them do nothing.
    for (const char *name : {"miPrintCardCopy", "miPrintCardOnly", "miPrintCopyOnly", "miPrintCard"}) {
        QAction *item = FindPrintCopyItem(m, name);
        connect(item, &QAction::triggered, this, [this, item] {
            if (m_printButtonForMenu >= 0)
                PrintCurrentCard(printing::PrintModePrint, m_printButtonForMenu, item->data().toInt());
        });
    }
    // Preview from the copy menu always uses the card-then-copy mode, whatever copy choices the
    // button has.
    connect(preview, &QAction::triggered, this, [this] {
        if (m_printButtonForMenu >= 0)
            PrintCurrentCard(printing::PrintModePreview, m_printButtonForMenu,
                             printing::CopyModeCardThenCopy);
    });
    connect(all, &QAction::triggered, this, &PrintCommandGroup::miPrintAllClick);
    connect(ready, &QAction::triggered, this, &PrintCommandGroup::miPrintAllReadyForPrintClick);
    connect(settings, &QAction::triggered, this, [this] {
        if (m_printButtonForMenu >= 0)
            editPrintButton(m_printButtonForMenu);
    });
    connect(m_ui.miPrinterSettings, &QAction::triggered, this, &PrintCommandGroup::miPrinterSettingsClick);

    // btPrint is print button 0; the buttons made later copy its wiring.
    m_ui.btPrint->setProperty(kPrintButtonIndex, 0);
    m_ui.btPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    // Hovering btPrint sets index 0 before its drop-down opens.
    new HoverWatch(m_ui.btPrint, [this] { m_printButtonUnderMouse = 0; });
    connect(m_ui.btPrint, &QToolButton::clicked, this, [this] {
        // The click prints only while btPrint carries the copy menu. In list mode its menu is
        // m_pmPrintButtons with an instant popup, and printing goes through that menu's items.
        if (m_ui.btPrint->isEnabled() && m_ui.btPrint->menu() == m_ui.pmPrintCopy)
            PrintCurrentCard(printing::PrintModePrint, 0, printing::CopyModeCardThenCopy);
    });
    connect(m_ui.btPrint, &QWidget::customContextMenuRequested, this, [this] { editPrintButton(0); });

    m_pmPrintButtons = new QMenu(m_window.dialogParent());
    m_pmPrintButtons->setObjectName(QStringLiteral("pmPrintButtons"));
    // m_miPreview is a submenu action; RebuildPrintButtons fills its menu with one preview item
    // per button.
    m_miPreview = m_pmPrintButtons->addMenu(new QMenu(QStringLiteral("Granska"), m_pmPrintButtons));
    m_miPreview->setObjectName(QStringLiteral("miPreview"));
    m_miPrint = PrintMenuItem(m_pmPrintButtons, "miPrint", QStringLiteral("&Skriv ut"), 0);
    // m_miPrint prints by its own tag only while it has no submenu. When button 0 has a copy
    // printer it gets a submenu, and that submenu's items print instead.
    connect(m_miPrint, &QAction::triggered, this, [this] {
        if (!m_miPrint->menu())
            printFromTag(m_miPrint, false);
    });
    m_pmPrintButtonsPreview = new QMenu(m_window.dialogParent());
    m_pmPrintButtonsPreview->setObjectName(QStringLiteral("pmPrintButtonsPreview"));
    m_miPrintPreview =
        PrintMenuItem(m_pmPrintButtonsPreview, "miPrintPreview", QStringLiteral("&Skriv ut"), 0);
    connect(m_miPrintPreview, &QAction::triggered, this, [this] { printFromTag(m_miPrintPreview, true); });
    // The preview button always previews button 0 with the card only; previewMode picks the front
    // or the back.
    connect(m_ui.btPreview, &QToolButton::clicked, this,
            [this] { PrintCurrentCard(previewMode(), 0, printing::CopyModeCardOnly); });
}

// An item made at run time: its Tag says which button and copy mode.
QAction *PrintCommandGroup::addPrintItem(QMenu *menu, const QString &caption, const QIcon &image, int tag,
                                         bool preview)
{
    QAction *item = menu->addAction(image, caption);
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, item, preview] { printFromTag(item, preview); });
    return item;
}

// 11 while the card view shows the back, else 1.
int PrintCommandGroup::previewMode() const
{
    const auto *sides = m_view.ui().nbLayout;
    return sides && sides->currentIndex() == 1 ? printing::PrintModePreviewBack : printing::PrintModePreview;
}

void PrintCommandGroup::printFromTag(QAction *item, bool preview)
{
    // Only the button and the copy mode come from the tag. Whether to print or preview, and which
    // side, is decided here.
    const PrintTagChoice choice = DecodePrintTag(item->data().toInt());
    PrintCurrentCard(preview ? previewMode() : int(printing::PrintModePrint), choice.button, choice.copyMode);
}

QList<QToolButton *> PrintCommandGroup::printToolButtons() const
{
    QList<QToolButton *> buttons;
    // Only direct children of ToolBar1 that carry the made marker are collected. They are sorted
    // by stored index, so the order follows the print button list and not the order of the
    // children.
    for (QToolButton *button : m_ui.ToolBar1->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (button->property(kMadePrintButton).toBool())
            buttons << button;
    std::sort(buttons.begin(), buttons.end(), [](QToolButton *a, QToolButton *b) {
        return a->property(kPrintButtonIndex).toInt() < b->property(kPrintButtonIndex).toInt();
    });
    return buttons;
}

void PrintCommandGroup::setPrintButtonsEnabled(bool enabled)
{
    m_ui.btPrint->setEnabled(enabled);
    m_ui.btPreview->setEnabled(enabled);
    for (QToolButton *button : printToolButtons())
        button->setEnabled(enabled);
}

// The list the card was not printed from shows what the print wrote.
void PrintCommandGroup::requeryOtherList(bool fromPersonCards)
{
    if (!m_window.cards().isOpen())
        return;
    if (!fromPersonCards) {
        const int row = m_window.personCardRow();
        m_window.cards().ShowCurrentPersonCards();
        if (row >= 0 && row < m_window.cards().personCards().rowCount())
            m_list.ui().DBGrid2->setCurrentIndex(m_window.cards().personCards().index(row, 0));
        return;
    }
    auto &list = m_window.cards().cardList();
    const int row = qMax(0, m_list.ui().DBGrid1->currentIndex().row());
    m_window.cards().RefreshCardList();
    if (list.rowCount() > 0)
        m_list.ui().DBGrid1->setCurrentIndex(list.index(qMin(row, list.rowCount() - 1), 0));
}

bool PrintCommandGroup::PrintCurrentCard(int printMode, int buttonIndex, int copyMode)
{
    // Refuses a second print while one is running and returns false.
    if (m_printing)
        return false;
    std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (!card)
        return false;
    // The panel's pictures only when it read them for this card's person;
    // a read refused prints nothing rather than a card without its photo.
    database::DbConnection &connection = *card->connection();
    database::ClearLastDbError();
    const std::optional<CardPictures> pictures =
        CardPicturesForPrint(connection, database::GetPersonID(*card), m_view.picturesPerson(),
                             {m_view.ui().imFoto->picture().image(), m_view.ui().imSign->picture().image()});
    if (!pictures) {
        ShowMessageBoxFlags(CardNotReadText(database::LastDbErrorReason(connection)), MbIconWarning);
        return false;
    }
    m_printing = true;
    // The earlier enabled state is restored at the end, so buttons that were already disabled
    // before the print stay disabled.
    const bool wasEnabled = m_ui.btPrint->isEnabled();
    if (wasEnabled)
        setPrintButtonsEnabled(false);
    printing::CardPrintSettings().checkIfReady = m_window.settings().project.common.CheckIfReady;
    // A card whose key differs from the main list's CardID came from the person's cards list. This
    // decides which list requeryOtherList reloads.
    const bool fromPersonCards =
        card->key() != m_window.mainListRecord().value(QStringLiteral("CardID")).toLongLong();
    m_list.ui().DBGrid1->setEnabled(false);
    m_list.ui().DBGrid2->setEnabled(false);
    const QImage &signature = pictures->signature;
    const QImage &photo = pictures->photo;
    // The card's preview offers "Skriv ut" whatever a report's preview left.
    printing::Engine().previewPrintAllowed = true;
    printing::Engine().previewPrintChosen = false;
    // File names written earlier are taken and dropped, so the closing message names only the
    // files of this job.
    printing::TakeWrittenPdfFiles();
    int mode = printMode;
    printing::CardPrintResult result =
        printing::RunCardPrintJob(mode, buttonIndex, *card, copyMode, signature, photo);
    // "Skriv ut" in the preview prints the card it showed.
    if (result.printed && mode != printing::PrintModePrint &&
        std::exchange(printing::Engine().previewPrintChosen, false)) {
        mode = printing::PrintModePrint;
        result = printing::RunCardPrintJob(mode, buttonIndex, *card, copyMode, signature, photo);
    }
    const bool printed = result.printed;
    // Only a real print raises the print event; a preview that was not printed from does not.
    if (printed && mode == printing::PrintModePrint) {
        const QSqlRecord record = RecordOfBuffer(*card);
        // A write-back that met another workstation's lock (or a lost
        // server) has had its lock time: the event's log row waits only
        // briefly, and is lost unsaid when it cannot be written.
        std::optional<database::ShortLockWait> brief;
        if (result.notRecorded)
            brief.emplace(connection);
        // The event carries the pictures the card was printed with.
        if (pictures->shown) {
            m_window.RaiseCardEvent(CardEventPrint, &record);
        } else {
            // When the panel's pictures were not the ones printed, the printed images are
            // converted to JPEG graphics for the event. A null image becomes an empty graphic.
            const auto graphic = [](const QImage &image) {
                return image.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(image);
            };
            const layout::Graphic printedSignature = graphic(signature);
            const layout::Graphic printedPhoto = graphic(photo);
            m_window.RaiseCardEvent(CardEventPrint, &record, false, &printedSignature, &printedPhoto);
        }
    }
    // %1 takes the file names this job wrote.
    printing::TellWrittenPdfFiles(printing::TakeWrittenPdfFiles(), QStringLiteral("The card was written to %1"),
                                  QStringLiteral("Kortet skrevs till %1"));
    m_list.ui().DBGrid1->setEnabled(true);
    m_list.ui().DBGrid2->setEnabled(true);
    requeryOtherList(fromPersonCards);
    // The buttons are switched back only when their state differs from the state before the print.
    if (m_ui.btPrint->isEnabled() != wasEnabled)
        setPrintButtonsEnabled(wasEnabled);
    m_printing = false;
    return printed;
}

void PrintCommandGroup::pmPrintCopyPopup()
{
    // The last hovered button becomes the menu's button. The chip settings in that button's Mifare
    // list entry decide the encoder kind, and with it which items are shown.
    m_printButtonForMenu = m_printButtonUnderMouse;
    const printing::PrintButtonListSet &lists = printing::PrintButtonLists();
    const QString chipSettings = printing::UnpackSettings(
        GetItem(m_printButtonForMenu, lists.PrintButtonMifare), printing::kItemTabMarker);
    const PrintCopyMenuState state =
        PrintCopyMenuFor(lists, m_printButtonForMenu, devices::GetMifareEncoderKind(chipSettings));
    QMenu *m = m_ui.pmPrintCopy;
    FindPrintCopyItem(m, "miPrintCard")->setVisible(state.cardOnly);
    for (const char *name : {"miPrintCardCopy", "miPrintCardOnly", "miPrintCopyOnly"})
        FindPrintCopyItem(m, name)->setVisible(state.copyChoices);
    // The default item follows the visible group: "Markerad && kopia" when the button has copy
    // choices, else "Markerad".
    m->setDefaultAction(FindPrintCopyItem(m, state.copyChoices ? "miPrintCardCopy" : "miPrintCard"));
    const QIcon image = ListImage(ImageList::Menu, PrintButtonMenuImage(lists, m_printButtonForMenu));
    for (const char *name : {"miPrintCardCopy", "miPrintCardOnly", "miPrintCopyOnly", "miPrintCard",
                             "miPrintAll", "miPrintAllReadyForPrint"})
        FindPrintCopyItem(m, name)->setIcon(image);
    // The Mifare submenu and its separator are shown and hidden together.
    FindPrintCopyItem(m, "miPrintMifareItem")->setVisible(state.mifare);
    FindPrintCopyItem(m, "miPrintMifareSep")->setVisible(state.mifare);
    FindPrintCopyItem(m, "miPrintAllReadyForPrint")->setVisible(state.readyForProduction);
}

void PrintCommandGroup::miPrintAllClick()
{
    if (m_printButtonForMenu < 0 || m_printing || !m_window.readyCards())
        return;
    auto &list = m_window.cards().cardList();
    int count = list.rowCount();
    // The run takes at most count rows, starting at the current one. With start 10, count 5 and 12
    // rows, it prints rows 10 and 11.
    if (!Exchange().AskPrintAllMax(count, QString(), QString()))
        return;
    m_printing = true;
    setPrintButtonsEnabled(false);
    printing::CardPrintSettings().checkIfReady = m_window.settings().project.common.CheckIfReady;
    const int start = qMax(0, m_list.ui().DBGrid1->currentIndex().row());
    // The run keeps a card's id, taken from the list's keys: no row is read
    // for it.
    QList<qint64> cardIds;
    for (int row = start; row < list.rowCount() && row < start + count; ++row)
        cardIds << list.cardIdAt(row);
    // The same run as "Klara för tillverkning...", without its progress
    // window: the list shows the card being printed.
    exchange::PrintRunSteps steps;
    steps.progress = false;
    // beforeCard moves the list's selection to each card as it prints, counting from start.
    steps.beforeCard = [this, &list, start](int index) {
        m_list.ui().DBGrid1->setCurrentIndex(list.index(start + index, 0));
    };
    // A card that cannot be read (another workstation's lock) ends the run
    // rather than making each card after it wait the same lock; once the
    // list knows the lock, the card waits only the short wait.
    steps.stopAtUnreadCard = true;
    steps.lockKnown = [&list] { return list.readsRefused(); };
    const exchange::PrintAllResult result =
        exchange::PrintCards(*m_window.cards().connection(), cardIds, m_printButtonForMenu, steps);
    if (!result.available)
        ShowInfo(exchange::PrintingNotAvailableText());
    // The cards found gone are named in the run's closing words.
    exchange::TellPrintRunEnd(result, int(cardIds.size()));
    // A notRead of zero or more marks a run that stopped at a card it could not read.
    const bool stopped = result.notRead >= 0;
    if (stopped)
        ShowMessageBoxFlags(CardNotReadText(result.notReadReason), MbIconWarning);
    // The selection returns to the starting row if that row still exists.
    if (start < list.rowCount())
        m_list.ui().DBGrid1->setCurrentIndex(list.index(start, 0));
    // A run the lock stopped before it printed a card changed nothing: the
    // person's cards stay as they were.
    if (!stopped || !result.printed.isEmpty())
        requeryOtherList(false);
    setPrintButtonsEnabled(true);
    m_printing = false;
    // Emitted only after the print buttons have been enabled again.
    emit rightsToApply();
}

void PrintCommandGroup::miPrintAllReadyForPrintClick()
{
    if (m_printButtonForMenu < 0 || !m_window.readyCards())
        return;
    printing::CardPrintSettings().checkIfReady = m_window.settings().project.common.CheckIfReady;
    QString error;
    // Only a run that recorded a card changes the person's cards. Cards that
    // could not be read (told), a cancel or a run a lock stopped before it
    // recorded any leave them as they were: read again, they would wait out
    // the same lock a second time.
    if (Exchange().PrintAllReadyForProduction(m_printButtonForMenu, error))
        requeryOtherList(false);
    else if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

void PrintCommandGroup::editPrintButton(int index)
{
    // An out-of-range index is ignored. A negative result from the editor means nothing is rebuilt
    // or saved.
    if (index < 0 || index >= printing::CountPrintButtons(printing::PrintButtonLists()))
        return;
    if (printing::EditPrinterButton(index, WindowEditFlags(m_mifarePrinters)) < 0)
        return;
    RebuildPrintButtons();
    m_window.SaveSettingsGroup(PrintButtonsGroup);
}

void PrintCommandGroup::miPrinterSettingsClick()
{
    const bool offered = printing::PrintButtonsListChoiceOffered;
    // PrintButtonsListChoiceOffered is cleared while the dialog runs and set back to its earlier
    // value before the result is checked.
    printing::PrintButtonsListChoiceOffered = false;
    const bool changed = printing::EditPrinterButtons(WindowEditFlags(m_mifarePrinters));
    printing::PrintButtonsListChoiceOffered = offered;
    if (!changed)
        return;
    RebuildPrintButtons();
    m_window.SaveSettingsGroup(PrintButtonsGroup);
}

void PrintCommandGroup::RebuildPrintButtons()
{
    const printing::PrintButtonListSet &lists = printing::PrintButtonLists();
    const int n = printing::CountPrintButtons(lists);
    // The print settings are refreshed before the buttons and menus are rebuilt from the lists.
    printing::CardPrintSettings().checkIfReady = m_window.settings().project.common.CheckIfReady;
    printing::CardPrintSettings().programFolder = GetAppFolder();
    // Made buttons are deleted at once, and dropped items' submenus through deleteLater. Only the
    // fixed actions m_miPreview, m_miPrint and m_miPrintPreview remain.
    for (QToolButton *button : printToolButtons())
        delete button;
    const auto dropItem = [](QAction *item) {
        if (QMenu *sub = item->menu())
            sub->deleteLater();
        delete item;
    };
    for (QAction *item : m_pmPrintButtons->actions())
        if (item != m_miPreview && item != m_miPrint)
            dropItem(item);
    // m_miPrint loses the submenu from the previous build, so the next build starts without one.
    if (QMenu *sub = m_miPrint->menu()) {
        m_miPrint->setMenu(static_cast<QMenu *>(nullptr));
        sub->deleteLater();
    }
    m_miPreview->menu()->clear();
    for (QAction *item : m_pmPrintButtonsPreview->actions())
        if (item != m_miPrintPreview)
            dropItem(item);

    // The preview list.
    m_miPrintPreview->setText(GetItem(0, lists.PrintButtonNames));
    m_miPrintPreview->setIcon(ListImage(ImageList::Menu, PrintButtonMenuImage(lists, 0)));
    // From button 1 on, a button with a copy printer gets a preview submenu with two choices, tags
    // 1000+i and 2000+i. Any other button gets one item with tag i.
    for (int i = 1; i < n; ++i) {
        const QString name = GetItem(i, lists.PrintButtonNames);
        const QIcon image = ListImage(ImageList::Menu, PrintButtonMenuImage(lists, i));
        if (PrintButtonHasCopyPrinter(lists, i)) {
            QMenu *sub = new QMenu(name, m_pmPrintButtonsPreview);
            sub->setIcon(image);
            m_pmPrintButtonsPreview->addMenu(sub);
            addPrintItem(sub, QStringLiteral("Markerad utan kopia"), {}, 1000 + i, true);
            addPrintItem(sub, QStringLiteral("Endast kopia"), {}, 2000 + i, true);
        } else {
            addPrintItem(m_pmPrintButtonsPreview, name, image, i, true);
        }
    }

    // bar may be null when ToolBar1 has no box layout.
    auto *bar = qobject_cast<QBoxLayout *>(m_ui.ToolBar1->layout());
    m_ui.btPreview->hide();
    // In list mode m_miPreview is removed first and added back after the loop, so the preview
    // submenu ends up last in the menu.
    if (printing::ShowPrintButtonsAsList) {
        m_pmPrintButtons->removeAction(m_miPreview);
        for (int i = 0; i < n; ++i) {
            const QString name = GetItem(i, lists.PrintButtonNames);
            const QIcon image = ListImage(ImageList::Menu, PrintButtonMenuImage(lists, i));
            const bool copies = PrintButtonHasCopyPrinter(lists, i);
            QAction *item = m_miPrint;
            // Button 0 reuses m_miPrint and also renames btPrint.
            if (i == 0) {
                m_miPrint->setText(name);
                m_miPrint->setIcon(image);
                m_ui.btPrint->setText(printing::PrintButtonCaption(name));
                m_ui.btPrint->setIcon(image);
            } else if (copies) {
                item = m_pmPrintButtons->addAction(image, name);
            } else {
                item = addPrintItem(m_pmPrintButtons, name, m_ui.btPrint->icon(), i, false);
            }
            // A button with copy printers gets a three-choice submenu on its item. For button 0
            // that item is m_miPrint, whose own triggered handler then does nothing.
            if (copies) {
                auto *sub = new QMenu(name, m_pmPrintButtons);
                addPrintItem(sub, QStringLiteral("Markerad && kopia"), {}, i, false);
                addPrintItem(sub, QStringLiteral("Markerad utan kopia"), {}, 1000 + i, false);
                addPrintItem(sub, QStringLiteral("Endast kopia"), {}, 2000 + i, false);
                item->setMenu(sub);
            }
            // Each button gets a preview entry with tag 1000+i.
            addPrintItem(m_miPreview->menu(), name, ListImage(ImageList::Menu, ImagePreview), 1000 + i, true);
        }
        m_pmPrintButtons->addAction(m_miPreview);
        m_ui.btPrint->setMenu(m_pmPrintButtons);
        m_ui.btPrint->setPopupMode(QToolButton::InstantPopup);
    } else {
        // New buttons are inserted right after btPrint, in index order. Without a box layout the
        // position is -1 and no button is inserted into the bar.
        int position = bar ? bar->indexOf(m_ui.btPrint) + 1 : -1;
        for (int i = 1; i < n; ++i) {
            auto *button = new QToolButton(m_ui.ToolBar1);
            button->setObjectName(QStringLiteral("btPrint%1").arg(i));
            button->setText(printing::PrintButtonCaption(GetItem(i, lists.PrintButtonNames)));
            button->setToolTip(PrintButtonHint(lists, i, false));
            button->setIcon(m_ui.btPrint->icon());
            button->setIconSize(m_ui.btPrint->iconSize());
            button->setToolButtonStyle(m_ui.btPrint->toolButtonStyle());
            button->setAutoRaise(true);
            // Every made button shares pmPrintCopy; the HoverWatch tells which button opened it.
            button->setMenu(m_ui.pmPrintCopy);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            button->setProperty(kPrintButtonIndex, i);
            button->setProperty(kMadePrintButton, true);
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            new HoverWatch(button, [this, i] { m_printButtonUnderMouse = i; });
            connect(button, &QToolButton::clicked, this, [this, i, button] {
                if (button->isEnabled())
                    PrintCurrentCard(printing::PrintModePrint, i, printing::CopyModeCardThenCopy);
            });
            connect(button, &QWidget::customContextMenuRequested, this, [this, i] { editPrintButton(i); });
            if (bar)
                bar->insertWidget(position++, button);
            m_window.RegisterCommandItem(button, QStringLiteral("btPrint"));
        }
        m_ui.btPrint->setText(printing::PrintButtonCaption(GetItem(0, lists.PrintButtonNames)));
        m_ui.btPrint->setToolTip(PrintButtonHint(lists, 0, true));
        m_ui.btPrint->setMenu(m_ui.pmPrintCopy);
        m_ui.btPrint->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The preview drop-down is offered only with two or more buttons. With one button, btPreview
    // has no menu.
    m_ui.btPreview->setMenu(n >= 2 ? m_pmPrintButtonsPreview : nullptr);
    m_ui.btPreview->setPopupMode(n >= 2 ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    emit rightsToApply();
}

} // namespace vantix::app
