#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/card_view_widgets.h"
#include "app/image_lists.h"
#include "database/fields/card_fields.h"
#include "database/cards/notes.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "foundation/language/language.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_record_source.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

// The card information panel: the person's photo and signature, the card
// layout with the record's values, the notes, the list positions and the
// layout line. It always describes the person's-cards list's current card.
namespace vantix::app {

namespace {

constexpr int kNotesWrittenImage = 2;
constexpr int kNoNotesImage = 3;

QString LabelledValue(const QString &label, const QString &value)
{
    return QStringLiteral("%1: %2").arg(label, value);
}

} // namespace

void MainWindow::ShowCardInfo()
{
    if (!m_cards.isOpen())
        return;
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = m_cardList->personCardRow();
    if (cards.rowCount() == 0 || row < 0 || row >= cards.rowCount()) {
        ClearMagTrackInfo();
        return;
    }
    ClearMagTrackInfo();
    const QSqlRecord listed = cards.record(row);
    database::RowBuffer buffer(*m_cards.connection());
    if (!buffer.open(listed.value(QStringLiteral("CardID")).toLongLong()) || buffer.isEmpty())
        return;
    const qint64 personId = buffer.value(QStringLiteral("PersonID")).toLongLong();
    const qint64 cardId = buffer.value(QStringLiteral("CardID")).toLongLong();
    QImage photo;
    QImage signature;
    database::LoadPersonImages(*m_cards.connection(), personId, &photo, &signature);
    viewUi().imFoto->setPicture(photo.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(photo));
    viewUi().imSign->setPicture(signature.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(signature));
    viewUi().pbFoto->update();
    viewUi().pbSign->update();

    const QString layoutName = buffer.value(QStringLiteral("Layout")).toString();
    if (const auto host = layoutViewHost()) {
        printing::ShowLayoutOnForm(layoutName, *host, false);
        ui.statusPanels[1]->setText(layoutName);
        const QString header = printing::GetLayoutHeaderLine(QString());
        bool hasStripe = false;
        for (const char *track : {"mt1", "mt2", "mt3"})
            hasStripe = hasStripe || !layout::GetLayoutValue(QLatin1String(track), header).isEmpty();
        viewUi().btLayoutHasMag->setVisible(hasStripe);
        const printing::CardRecordSource source(buffer);
        printing::ShowRecordInLayoutView(source, m_cards.connection(), *host);
        UpdateMagTrackInfo();
        printing::ArrangeLayoutView(*host);
    }

    const QString personNote = database::GetPersonNote(*m_cards.connection(), personId);
    const QString cardNote = database::GetCardNote(*m_cards.connection(), cardId);
    viewUi().mAntPers->setPlainText(personNote);
    viewUi().mAntKort->setPlainText(cardNote);
    viewUi().pcInfo->setTabIcon(viewUi().pcInfo->indexOf(viewUi().tsAnt),
                          ListImage(ImageList::Info, personNote.isEmpty() && cardNote.isEmpty() ? kNoNotesImage
                                                                                                : kNotesWrittenImage));
    m_cardList->showListPositions();
    ShowLayoutLine();
}

void MainWindow::ShowLayoutLine()
{
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = m_cardList->personCardRow();
    const QString layoutName =
        row >= 0 && row < cards.rowCount() ? cards.record(row).value(QStringLiteral("Layout")).toString() : QString();
    viewUi().lvRight->clear();
    auto *line = new QTreeWidgetItem(viewUi().lvRight);
    line->setText(0, LabelledValue(m_cards.fields().GetFieldLabel(QStringLiteral("Layout")), layoutName));
    viewUi().lvRight->setColumnWidth(0, viewUi().lvRight->viewport()->width());
}

// The stripe texts of the layout just shown become the hint of btMag.
void MainWindow::UpdateMagTrackInfo()
{
    const QStringList tracks = printing::GetLayoutMagTracks().split(QLatin1Char('\t'));
    for (int n = 0; n < 3; ++n)
        m_magTrackTexts[std::size_t(n)] = tracks.value(n);
    ui.btMag->setToolTip(MagTrackHint(tracks));
}

void MainWindow::ClearMagTrackInfo()
{
    m_magTrackTexts = {};
    ui.btMag->setToolTip(QString());
}

} // namespace vantix::app
