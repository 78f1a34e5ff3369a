/*
 * Wires and runs the window's tool commands: the layout library and editor, a bulk replace of
 * values over a database column, and a reports menu built from the report folder. Report items in
 * pmReport carry the kReportItem property. BuildReportMenu removes and recreates those items, and
 * one triggered handler, runReportItem, tells them apart from the report manager item by that
 * property. Before a report list is shown or a report is run, SetReportContext hands the current
 * column labels, widths and card database to the data exchange. After the layout editor or the
 * replace has changed data, the current card is shown again or the list is searched again.
 */
#include "app/main_window/main_window.h"

#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/card_view_widgets.h"
#include "app/services/exchange_services.h"
#include "app/image_lists.h"
#include "app/commands/replace_value_dialog.h"
#include "app/commands/replace_value_logic.h"
#include "app/rights/rights.h"
#include "app/commands/window_command_texts.h"
#include "database/fields/card_fields.h"
#include "database/connection/db_connection.h"
#include "database/field_tokens/field_tokens.h"
#include "database/bulk_changes/special_functions.h"
#include "database/bulk_changes/value_replace.h"
#include "editor/window/layout_entries.h"
#include "editor/layout_library/layout_manager_dialog.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/layout_view.h"
#include "printing/card_view/layout_view_names.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QScrollArea>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QToolButton>

#include <functional>

// The layout library and editor, replacing values over a column, and the
// reports menu.
namespace vantix::app {

namespace {

// Name of the dynamic property that marks a pmReport action as a report. Its value is the report
// name; actions without it are the separator and the manager item.
const char kReportItem[] = "reportName";
// Image indexes in the menu image list: one for reports that go to the printer, one for reports
// that go to a file.
constexpr int kReportToPrinterImage = 24;
constexpr int kReportToFileImage = 25;

// Runs an action on a double click of the watched widget.
class DoubleClickRelay : public QObject
{
public:
    // The watched widget is passed as the parent, so the relay is deleted together with it.
    DoubleClickRelay(QObject *parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_action();
            // Returning true swallows the double click, so the watched widget never sees it.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// Built from the live record of the "Data" table and the connection's catalogue, so the list
// follows the table's current columns.
QString VisibleFieldList(database::CardDatabase &cards)
{
    database::DbConnection &connection = *cards.connection();
    return cards.fields().ListCardFields(
        database::CardColumnsOf(connection.database().record(QStringLiteral("Data")), connection.catalogue()),
        true, 0);
}

} // namespace

void MainWindow::connectToolCommands()
{
    connect(ui.miLayoutEditor, &QAction::triggered, this, &MainWindow::miLayoutEditorClick);
    // Added at run time with an objectName, so pmLayoutPopup can find it with findChild and enable
    // or disable it.
    QAction *editLayout = ui.pmLayout->addAction(QStringLiteral("Ändra layout"));
    editLayout->setObjectName(QStringLiteral("miEditLayout"));
    connect(editLayout, &QAction::triggered, this, &MainWindow::miEditLayoutClick);
    connect(viewUi().btEditLayout, &QToolButton::clicked, this, &MainWindow::miEditLayoutClick);
    connect(ui.pmLayout, &QMenu::aboutToShow, this, &MainWindow::pmLayoutPopup);
    // Double clicks on either the front or the back click area open the layout editor. A missing
    // area is skipped.
    for (QWidget *view : std::initializer_list<QWidget *>{viewUi().ImClickFront, viewUi().ImClickBack})
        if (view)
            view->installEventFilter(new DoubleClickRelay(view, [this] { miEditLayoutClick(); }));
    connect(ui.miReplace, &QAction::triggered, this, &MainWindow::miReplaceClick);
    connect(ui.miImportData, &QAction::triggered, this, &MainWindow::miImportDataClick);
    connect(ui.miReports, &QAction::triggered, this, &MainWindow::miReportsClick);
    // The named separator is the anchor BuildReportMenu inserts report items before, which keeps
    // the manager item last.
    ui.pmReport->addSeparator()->setObjectName(QStringLiteral("miReportSep"));
    QAction *manager = ui.pmReport->addAction(QStringLiteral("Rapporthanterare"));
    manager->setObjectName(QStringLiteral("miReportManager"));
    // One handler serves every item of the menu, including report items added later by
    // BuildReportMenu.
    connect(ui.pmReport, &QMenu::triggered, this, &MainWindow::runReportItem);
    connect(ui.btReport, &QToolButton::clicked, ui.btReport, &QToolButton::showMenu);
}

void MainWindow::miLayoutEditorClick()
{
    if (!m_cards.isOpen())
        return;
    auto &cards = m_cards.personCards();
    const int row = personCardRow();
    // Without a current row inside the list, no layout is preselected.
    const QString recordLayout = row >= 0 && row < cards.rowCount()
                                     ? cards.record(row).value(QStringLiteral("Layout")).toString()
                                     : QString();
    QString selected = recordLayout;
    // A layout name without a suffix gets ".kvb" so the library can preselect the file. For
    // example, "Badge" becomes "Badge.kvb".
    if (!selected.isEmpty() && QFileInfo(selected).suffix().isEmpty())
        selected += QStringLiteral(".kvb");
    const QString fieldList = printing::ListLayoutFieldNames(m_cards.fields(), *m_cards.connection());
    // When ManageLayouts returns false, the card view is left as it is.
    if (!editor::ManageLayouts(selected, fieldList, m_settings.project.common.LayoutDirectory, this))
        return;
    // The view is reloaded with the layout name as stored in the record, not the suffixed one.
    if (const auto host = m_cardView->layoutViewHost())
        printing::ShowLayoutOnForm(recordLayout, *host, true);
    m_cardView->UpdateMagTrackInfo();
    ShowCurrentCard();
}

// Only with the layout editor offered and the user's right to it.
void MainWindow::miEditLayoutClick()
{
    if (!m_cards.isOpen() || !ui.miLayoutEditor->isVisible() || !HasRight(QStringLiteral("Layouteditor")))
        return;
    const printing::CardDisplayState &shown = printing::CardDisplay();
    // The back layout file is edited when the notebook's current page is scBak; otherwise the
    // front layout file is edited.
    const QString file = viewUi().nbLayout->currentWidget() == static_cast<QWidget *>(viewUi().scBak)
                             ? shown.ShownBackLayoutFile
                             : shown.ShownFrontLayoutFile;
    // With no layout shown on that side there is nothing to edit.
    if (file.isEmpty())
        return;
    const QString fieldList = printing::ListLayoutFieldNames(m_cards.fields(), *m_cards.connection());
    if (!editor::EditCardLayout(file, fieldList))
        return;
    // Pending events are handled before the layout is loaded onto the form again.
    QApplication::processEvents();
    auto &cards = m_cards.personCards();
    const int row = personCardRow();
    if (row >= 0 && row < cards.rowCount())
        if (const auto host = m_cardView->layoutViewHost())
            printing::ShowLayoutOnForm(cards.record(row).value(QStringLiteral("Layout")).toString(), *host,
                                       true);
    m_cardView->UpdateMagTrackInfo();
    ShowCurrentCard();
}

void MainWindow::pmLayoutPopup()
{
    // The same conditions as miEditLayoutClick checks, evaluated afresh each time the menu opens.
    if (QAction *item = findChild<QAction *>(QStringLiteral("miEditLayout")))
        item->setEnabled(ui.miLayoutEditor->isVisible() && HasRight(QStringLiteral("Layouteditor")));
}

// Also reached without the menu (a test, a shortcut): the right is asked
// here as well as by the item.
void MainWindow::miReplaceClick()
{
    if (!m_cards.isOpen() || !HasRight(QStringLiteral("Ersätt")))
        return;
    database::DbConnection &connection = *m_cards.connection();
    // The special function names and their help are loaded before the dialog opens, which uses
    // them.
    SpecialFunctionWords() = database::GetSpecialFunctionNames();
    SpecialFunctionHelp() = database::GetSpecialFunctionHelp();
    const QString fieldList = VisibleFieldList(m_cards);
    QString answer;
    ReplaceValueDialog(fieldList, true, QString(), answer);
    // An empty answer means the dialog was cancelled.
    if (answer.isEmpty())
        return;
    // The answer is one property string whose items 0 to 5 are the column, the search value, the
    // new value and three "1"/"0" switches.
    const QString column = GetItem(0, answer);
    const QString fromValue = GetItem(1, answer);
    const QString toValue = GetItem(2, answer);
    const QString matchCase = GetItem(3, answer);
    const QString wholeValue = GetItem(4, answer);
    const QString partial = GetItem(5, answer);
    int changed = 0;
    // A search value that resolves to a special function runs that function over the restricted
    // card rows, with no confirmation question. If its settings come back empty, nothing runs.
    if (!database::ResolveSpecialFunctionCommand(fromValue).isEmpty()) {
        const QString settings = database::DescribeSpecialFunction(answer);
        if (settings.isEmpty())
            return;
        changed = database::RunSpecialFunction(QStringLiteral("Data"), m_cards.cardQueryRestriction(),
                                               settings, QStringLiteral("CardID"), connection);
    } else {
        const QString question =
            ReplaceQuestion(m_cards.fields().GetFieldLabel(column), fromValue,
                            database::RenameFieldTokens(toValue, fieldList), wholeValue, partial);
        // Only OK goes on; any other button ends the command without changes.
        if (ShowMessageBoxCaption(question, QStringLiteral("Ersätt"), MbIconQuestion, MbOkCancel) != IdOk)
            return;
        database::ReplaceRequest request;
        request.column = ReplaceLastField().isEmpty() ? column : ReplaceLastField();
        request.search = fromValue;
        request.replacement = toValue;
        // Each switch is on only for the exact text "1".
        request.rowByRow = partial == QLatin1String("1");
        request.wholeValue = wholeValue == QLatin1String("1");
        request.matchCase = matchCase == QLatin1String("1");
        // The rows changed are limited by the same restriction as the current card query.
        request.restriction = m_cards.cardQueryRestriction();
        request.fieldCaptions = fieldList;
        changed = database::ReplaceFieldValues(request, connection);
    }
    ShowInfo(ReplaceResultText(changed));
    // The list is searched again so it shows the changed values.
    btGetClick();
}

// -- Reports.

namespace {

void SetReportContext(database::CardDatabase &cards)
{
    database::DbConnection &connection = *cards.connection();
    const database::CardColumns columns =
        database::CardColumnsOf(connection.database().record(QStringLiteral("Data")), connection.catalogue());
    // Labels come from the "Data" table's current columns and are given together with the field
    // widths and the card database.
    Exchange().SetReportContext(cards.fields().GetFieldLabelList(columns), cards.fields().fieldWidths, cards);
}

} // namespace

void MainWindow::miReportsClick()
{
    if (!m_cards.isOpen())
        return;
    SetReportContext(m_cards);
    QString error;
    Exchange().ShowReports(error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    // The menu is rebuilt after the report list closes, so it matches the report folder again.
    BuildReportMenu();
}

// A report item runs its report; "Rapporthanterare" opens the report list.
void MainWindow::runReportItem(QAction *item)
{
    if (!item)
        return;
    const QString name = item->property(kReportItem).toString();
    // An item without a report name is either the manager item, which opens the report list, or
    // something that does nothing here.
    if (name.isEmpty()) {
        if (item->objectName() == QLatin1String("miReportManager"))
            miReportsClick();
        return;
    }
    // Releases the tool button that opened the menu before the report runs.
    ui.btReport->setDown(false);
    if (!m_cards.isOpen())
        return;
    SetReportContext(m_cards);
    QString error;
    // An error is shown only when the run fails and reports a message.
    if (!Exchange().RunReportByName(name, 1, error) && !error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

void MainWindow::BuildReportMenu()
{
    const QString folder = m_settings.project.common.ReportDirectory;
    Exchange().SetReportFolders(folder, m_projectPath);
    QAction *separator = findChild<QAction *>(QStringLiteral("miReportSep"));
    // Earlier report items are found by their property and removed. deleteLater defers their
    // deletion until control returns to the event loop.
    for (QAction *item : ui.pmReport->actions())
        if (!item->property(kReportItem).toString().isEmpty()) {
            ui.pmReport->removeAction(item);
            item->deleteLater();
        }
    const QStringList names = ReportFileNames(folder);
    // A default report is chosen, the first name found, only when none is set and the folder has
    // reports.
    if (Exchange().DefaultReportName().isEmpty() && !names.isEmpty())
        Exchange().SetDefaultReportName(names.constFirst());
    for (const QString &name : names) {
        auto *item = new QAction(name, ui.pmReport);
        item->setToolTip(name);
        item->setProperty(kReportItem, name);
        // An output kind of 1 gets the file image; every other kind gets the printer image.
        const int image =
            Exchange().GetReportOutputKind(name) == 1 ? kReportToFileImage : kReportToPrinterImage;
        item->setProperty("imageIndex", image);
        item->setIcon(ListImage(ImageList::Menu, image));
        // Each item goes in before the named separator, so the reports stay above the separator
        // and the manager item.
        ui.pmReport->insertAction(separator, item);
    }
    // The manager item is registered with the command rights again after each rebuild.
    if (QAction *manager = findChild<QAction *>(QStringLiteral("miReportManager")))
        RegisterCommandItem(manager);
}

} // namespace vantix::app
