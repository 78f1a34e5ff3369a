/*
 * Wires the frame's layout, replace and report commands to the card database and the window
 * context, and carries each command from its guard through its dialog to a refresh of the card
 * view or the list. The layout commands open the library or the editor and then draw the current
 * card's layout again. The replace command reads the field list afresh, asks through
 * ReplaceValueDialog, and then runs either a special function or a checked, confirmed replacement.
 * The report commands refresh the report context before each use, and the menu's report items are
 * rebuilt above a fixed separator.
 */
#include "app/commands/tool_command_group.h"

#include "app/card_view/card_view_panel.h"
#include "app/card_view_widgets.h"
#include "app/commands/replace_value_dialog.h"
#include "app/commands/replace_value_logic.h"
#include "app/commands/window_command_texts.h"
#include "app/commands/window_context.h"
#include "app/frame_widgets.h"
#include "app/image_lists.h"
#include "app/main_window/main_window_ui.h"
#include "app/rights/rights.h"
#include "app/services/exchange_services.h"
#include "app/settings/main_settings.h"
#include "database/bulk_changes/special_functions.h"
#include "database/bulk_changes/value_replace.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/field_tokens/field_tokens.h"
#include "database/fields/card_fields.h"
#include "editor/layout_library/layout_manager_dialog.h"
#include "editor/window/layout_entries.h"
#include "exchange/reports/report_query.h"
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

#include <initializer_list>
#include <optional>
#include <utility>

namespace vantix::app {

namespace {

// This dynamic property marks a menu action as a report item and holds its report name; actions
// without it are left alone by BuildReportMenu and runReportItem.
const char kReportItem[] = "reportName";
// These are indices into the menu image list: a report whose output kind is 1 gets the file image,
// and any other gets the printer image.
constexpr int kReportToPrinterImage = 24;
constexpr int kReportToFileImage = 25;
// As good as none: 0 would wait for ever on PostgreSQL.
constexpr int kNoLockWaitMilliseconds = 1;

// The fields offered to change, from the columns read now; empty with
// *failure where they could not be read.
QString VisibleFieldList(database::CardDatabase &cards, QString *failure)
{
    // The columns are read now rather than taken from a held list; an empty record returns
    // nothing, with failure as ReadCardColumns set it.
    database::DbConnection &connection = *cards.connection();
    const QSqlRecord columns = database::ReadCardColumns(connection, failure);
    if (columns.isEmpty())
        return {};
    return cards.fields().ListCardFields(database::CardColumnsOf(columns, connection.catalogue()), true, 0);
}

} // namespace

ToolCommandGroup::ToolCommandGroup(WindowContext &window, const MainWindowUi &ui, CardViewPanel &view,
                                   QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_view(view)
{
    connect(m_ui.miLayoutEditor, &QAction::triggered, this, &ToolCommandGroup::miLayoutEditorClick);
    m_editLayout = m_ui.pmLayout->addAction(QStringLiteral("Ändra layout"));
    m_editLayout->setObjectName(QStringLiteral("miEditLayout"));
    connect(m_editLayout, &QAction::triggered, this, &ToolCommandGroup::miEditLayoutClick);
    connect(m_view.ui().btEditLayout, &QToolButton::clicked, this, &ToolCommandGroup::miEditLayoutClick);
    connect(m_ui.pmLayout, &QMenu::aboutToShow, this, &ToolCommandGroup::pmLayoutPopup);
    // Either card side may be absent; a double click on a side that is present edits its layout,
    // as the button does.
    for (QWidget *side : std::initializer_list<QWidget *>{m_view.ui().ImClickFront, m_view.ui().ImClickBack})
        if (side)
            side->installEventFilter(new DoubleClickFilter(side, [this] { miEditLayoutClick(); }));
    connect(m_ui.miReplace, &QAction::triggered, this, &ToolCommandGroup::miReplaceClick);
    connect(m_ui.miReports, &QAction::triggered, this, &ToolCommandGroup::miReportsClick);
    // The separator is the anchor: BuildReportMenu inserts report items before it, so they stay
    // above the manager entry.
    m_reportSeparator = m_ui.pmReport->addSeparator();
    m_reportSeparator->setObjectName(QStringLiteral("miReportSep"));
    m_reportManager = m_ui.pmReport->addAction(QStringLiteral("Rapporthanterare"));
    m_reportManager->setObjectName(QStringLiteral("miReportManager"));
    connect(m_ui.pmReport, &QMenu::triggered, this, &ToolCommandGroup::runReportItem);
    // The report button only opens the menu; a report runs from its item through runReportItem.
    connect(m_ui.btReport, &QToolButton::clicked, m_ui.btReport, &QToolButton::showMenu);
}

void ToolCommandGroup::miLayoutEditorClick()
{
    database::CardDatabase &cardDb = m_window.cards();
    if (!cardDb.isOpen())
        return;
    auto &cards = cardDb.personCards();
    const int row = m_window.personCardRow();
    // A row out of range leaves the layout empty, and the library opens with nothing selected.
    const QString recordLayout = row >= 0 && row < cards.rowCount()
                                     ? cards.record(row).value(QStringLiteral("Layout")).toString()
                                     : QString();
    QString selected = recordLayout;
    // A layout stored without an extension is offered with ".kvb": "Kort" becomes "Kort.kvb",
    // while "Kort.kvb" stays as it is.
    if (!selected.isEmpty() && QFileInfo(selected).suffix().isEmpty())
        selected += QStringLiteral(".kvb");
    const QString fieldList = printing::ListLayoutFieldNames(cardDb.fields(), *cardDb.connection());
    if (!editor::ManageLayouts(selected, fieldList, m_window.settings().project.common.LayoutDirectory,
                               m_window.dialogParent()))
        return;
    // The stored name, without the added extension, is drawn again, and then the mag-track info
    // and the card view are refreshed.
    if (const auto host = m_view.layoutViewHost())
        printing::ShowLayoutOnForm(recordLayout, *host, true);
    m_view.UpdateMagTrackInfo();
    m_window.ShowCurrentCard();
}

// Only with the layout editor offered and the user's right to it.
void ToolCommandGroup::miEditLayoutClick()
{
    database::CardDatabase &cardDb = m_window.cards();
    if (!cardDb.isOpen() || !m_ui.miLayoutEditor->isVisible() || !HasRight(QStringLiteral("Layouteditor")))
        return;
    const printing::CardDisplayState &shown = printing::CardDisplay();
    // The side on show decides the file: the back file when the back page is current, otherwise
    // the front file.
    const QString file = m_view.ui().nbLayout->currentWidget() == static_cast<QWidget *>(m_view.ui().scBak)
                             ? shown.ShownBackLayoutFile
                             : shown.ShownFrontLayoutFile;
    if (file.isEmpty())
        return;
    const QString fieldList = printing::ListLayoutFieldNames(cardDb.fields(), *cardDb.connection());
    if (!editor::EditCardLayout(file, fieldList))
        return;
    // Queued events run before the layout is drawn again.
    QApplication::processEvents();
    auto &cards = cardDb.personCards();
    const int row = m_window.personCardRow();
    if (row >= 0 && row < cards.rowCount())
        if (const auto host = m_view.layoutViewHost())
            printing::ShowLayoutOnForm(cards.record(row).value(QStringLiteral("Layout")).toString(), *host,
                                       true);
    m_view.UpdateMagTrackInfo();
    m_window.ShowCurrentCard();
}

void ToolCommandGroup::pmLayoutPopup()
{
    // The item is enabled by the same two conditions that miEditLayoutClick checks.
    m_editLayout->setEnabled(m_ui.miLayoutEditor->isVisible() && HasRight(QStringLiteral("Layouteditor")));
}

// Also reached without the menu (a test, a shortcut): the right is asked
// here as well as by the item.
void ToolCommandGroup::miReplaceClick()
{
    database::CardDatabase &cards = m_window.cards();
    if (!HasRight(QStringLiteral("Ersätt")) || !m_window.readyCards())
        return;
    database::DbConnection &connection = *cards.connection();
    // The words and help are stored before the dialog opens, so the dialog's special-function list
    // reads the current ones.
    SpecialFunctionWords() = database::GetSpecialFunctionNames();
    SpecialFunctionHelp() = database::GetSpecialFunctionHelp();
    QString failure;
    const QString fieldList = VisibleFieldList(cards, &failure);
    // No column at all is a read that failed, not a table without fields.
    if (fieldList.isEmpty()) {
        ShowMessageBoxFlags(failure, MbIconWarning);
        return;
    }
    QString answer;
    ReplaceValueDialog(fieldList, true, QString(), answer);
    if (answer.isEmpty())
        return;
    // The answer is ReplaceSpec's TAB list: 0 column, 1 from, 2 to, 3 case, 4 whole, 5 partial.
    const QString column = GetItem(0, answer);
    const QString fromValue = GetItem(1, answer);
    const QString toValue = GetItem(2, answer);
    const QString matchCase = GetItem(3, answer);
    const QString wholeValue = GetItem(4, answer);
    const QString partial = GetItem(5, answer);
    int changed = 0;
    bool failed = false;
    // A from value that resolves to a special function runs that function over the restricted
    // cards instead of a replacement; an empty description stops here.
    if (!database::ResolveSpecialFunctionCommand(fromValue).isEmpty()) {
        const QString settings = database::DescribeSpecialFunction(answer);
        if (settings.isEmpty())
            return;
        changed = database::RunSpecialFunction(QStringLiteral("Data"), cards.cardQueryRestriction(), settings,
                                               QStringLiteral("CardID"), connection, &failed);
    } else {
        database::ReplaceRequest request;
        request.column = ReplaceLastField().isEmpty() ? column : ReplaceLastField();
        request.search = fromValue;
        request.replacement = toValue;
        // The dialog's "1"/"0" flags become booleans, and the partial flag selects replacement row
        // by row.
        request.rowByRow = partial == QLatin1String("1");
        request.wholeValue = wholeValue == QLatin1String("1");
        request.matchCase = matchCase == QLatin1String("1");
        // Only the cards within the current search restriction are changed.
        request.restriction = cards.cardQueryRestriction();
        request.fieldCaptions = fieldList;
        // A value the column cannot take is refused before the question.
        if (const QString problem = database::ReplacementProblem(request, connection); !problem.isEmpty()) {
            ShowMessageBoxFlags(problem, MbIconWarning);
            return;
        }
        // The question shows the column's label and the replacement with its field tokens renamed,
        // while the request keeps toValue as the dialog gave it.
        const QString question =
            ReplaceQuestion(cards.fields().GetFieldLabel(column), fromValue,
                            database::RenameFieldTokens(toValue, fieldList), wholeValue, partial);
        if (ShowMessageBoxCaption(question, QStringLiteral("Ersätt"), MbIconQuestion, MbOkCancel) != IdOk)
            return;
        changed = database::ReplaceFieldValues(request, connection, &failed);
    }
    // A change that failed has been told and changed nothing: no count.
    if (failed)
        return;
    ShowInfo(ReplaceResultText(changed));
    // The list is searched again, so that it shows the changed values.
    m_window.btGetClick();
}

// -- Reports.

namespace {

// The fields a report may use are the card table's columns as they are
// now: the column list is read again without a wait, so that another
// workstation's lock holds up only what a report reads when it runs (and
// is told there). Beside such a lock the list held serves; none held gives
// no field list, with the reason, never an empty one.
void SetReportContext(database::CardDatabase &cards)
{
    database::DbConnection &connection = *cards.connection();
    QString failure;
    bool read = false;
    {
        // noWait is scoped to this block, so it covers only the catalogue read.
        database::ShortLockWait noWait(connection, kNoLockWaitMilliseconds);
        read = connection.readCatalogueAgain(&failure);
    }
    // The table is looked up only when the read succeeded or a catalogue is still held.
    const database::TableInfo *table = read || connection.catalogueHeld()
                                           ? connection.catalogue().table(QStringLiteral("Data"))
                                           : nullptr;
    std::optional<QString> fields;
    if (table) {
        database::CardColumns columns;
        for (const database::ColumnInfo &column : table->columns)
            columns.push_back({column.name, column.fieldType, column.readOnly()});
        fields = cards.fields().GetFieldLabelList(columns);
    } else if (read || connection.catalogueHeld()) {
        failure = connection.catalogueError();
    }
    // With no table, fields stays nullopt, so Exchange gets no field list together with the
    // reason.
    Exchange().SetReportContext(fields, failure, cards.fields().fieldWidths, cards);
}

} // namespace

void ToolCommandGroup::miReportsClick()
{
    database::CardDatabase &cards = m_window.cards();
    if (!m_window.readyCards())
        return;
    // The context is set before the report list opens, and the menu is rebuilt afterwards from the
    // folder as it then stands.
    SetReportContext(cards);
    QString error;
    Exchange().ShowReports(error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    BuildReportMenu();
}

// A report item runs its report; "Rapporthanterare" opens the report list.
void ToolCommandGroup::runReportItem(QAction *item)
{
    if (!item)
        return;
    const QString name = item->property(kReportItem).toString();
    // An action without a report name does nothing unless it is the manager entry.
    if (name.isEmpty()) {
        if (item->objectName() == QLatin1String("miReportManager"))
            miReportsClick();
        return;
    }
    m_ui.btReport->setDown(false);
    database::CardDatabase &cards = m_window.cards();
    if (!m_window.readyCards())
        return;
    SetReportContext(cards);
    QString error;
    // A message is shown only when the run fails and leaves an error text.
    if (!Exchange().RunReportByName(name, 1, error) && !error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

void ToolCommandGroup::BuildReportMenu()
{
    const QString folder = m_window.settings().project.common.ReportDirectory;
    Exchange().SetReportFolders(folder, m_window.projectPath());
    // actions() returns a list by value, so removing actions inside the loop leaves the loop
    // intact; deleteLater defers each deletion.
    for (QAction *item : m_ui.pmReport->actions())
        if (!item->property(kReportItem).toString().isEmpty()) {
            m_ui.pmReport->removeAction(item);
            item->deleteLater();
        }
    const QStringList names = ReportFileNames(folder);
    // The first name in sorted order becomes the default report only when none is set yet.
    if (Exchange().DefaultReportName().isEmpty() && !names.isEmpty())
        Exchange().SetDefaultReportName(names.constFirst());
    for (const QString &name : names) {
        auto *item = new QAction(name, m_ui.pmReport);
        item->setToolTip(name);
        item->setProperty(kReportItem, name);
        const int image =
            Exchange().GetReportOutputKind(name) == 1 ? kReportToFileImage : kReportToPrinterImage;
        item->setProperty("imageIndex", image);
        item->setIcon(ListImage(ImageList::Menu, image));
        m_ui.pmReport->insertAction(m_reportSeparator, item);
    }
    // The manager entry is registered on every rebuild, so it takes its rights.
    m_window.RegisterCommandItem(m_reportManager);
}

} // namespace vantix::app
