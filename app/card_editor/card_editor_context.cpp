/*
 * Builds the editor's context from the main window, its card list and its card view: the database,
 * the settings, the zoom, whether the signature shows, the filtered group, the current card and
 * two callbacks into the window.
 */
#include "app/card_editor/card_editor_context.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/window_context.h"
#include "app/rights/user_db_rules.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "printing/card_view/layout_controls.h"

#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

namespace vantix::app {

CardEditorContext CardEditorContextOf(WindowContext &window, const CardListPanel &list,
                                      const CardViewPanel &view)
{
    CardEditorContext context;
    context.cards = &window.cards();
    context.settings = &window.settings();
    context.zoom = printing::ControlTag(view.ui().btLaySize);
    context.signatureShown = !view.ui().paSign->isHidden();
    const database::CardDatabase::CardListControls &controls = window.cards().listControls;
    // Group index 0 leaves groupFilterText empty, so only a chosen group passes its text along.
    if (controls.groupIndex > 0)
        context.groupFilterText = controls.groupText;
    const QModelIndex current = list.ui().DBGrid2->currentIndex();
    // With no current grid row, row 0 is read; on an empty person's-cards model the test fails and
    // currentCardId stays -1.
    const int row = current.isValid() ? current.row() : 0;
    QSqlQueryModel &cards = window.cards().personCards();
    if (row < cards.rowCount())
        context.currentCardId = cards.record(row).value(QStringLiteral("CardID")).toLongLong();
    context.userLayoutFilter = UserLayoutFilter();
    // These lambdas hold the window by reference, so it must outlive every copy of the context.
    context.saveCaptureSettings = [&window] { window.SaveSettingsGroup(CaptureAndExportGroup); };
    context.cardGone = [&window] { window.btGetClick(); };
    return context;
}

} // namespace vantix::app
