#include "app/card_editor/card_editor_context.h"

#include "app/main_window/main_window.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/rights/user_db_rules.h"
#include "printing/card_view/layout_controls.h"

#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

namespace vantix::app {

CardEditorContext CardEditorContextOf(MainWindow &window)
{
    CardEditorContext context;
    context.cards = &window.cards();
    context.settings = &window.settings();
    context.zoom = printing::ControlTag(window.cardView().ui().btLaySize);
    context.signatureShown = !window.cardView().ui().paSign->isHidden();
    const database::CardDatabase::CardListControls &list = window.cards().listControls;
    if (list.groupIndex > 0)
        context.groupFilterText = list.groupText;
    const QModelIndex current = window.cardList().ui().DBGrid2->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    QSqlQueryModel &cards = window.cards().personCards();
    if (row < cards.rowCount())
        context.currentCardId = cards.record(row).value(QStringLiteral("CardID")).toLongLong();
    context.userLayoutFilter = UserLayoutFilter();
    context.saveCaptureSettings = [&window] { window.SaveSettingsGroup(CaptureAndExportGroup); };
    return context;
}

} // namespace vantix::app
