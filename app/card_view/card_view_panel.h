#pragma once

#include "app/card_view/card_view_ui.h"
#include "database/card_list/shown_card_reads.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace vantix::database {
class CardDatabase;
}
namespace vantix::printing {
struct LayoutViewHost;
}

// The card view half of the main window (paRight): the photo and
// signature, the card's two sides and the notes. It shows the card of the
// person's-cards row it is given; the frame shows what the view reports
// (the stripe hint, the layout name) where it wants.
namespace vantix::app {

class CardViewPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CardViewPanel(database::CardDatabase &cards, QWidget *parent = nullptr);

    const CardViewUi &ui() const { return m_ui; }

    // The photo, signature, layout with the record and notes of a showing
    // of the person's-cards list's row; false when there was no card to show
    // in full: the stripe texts are cleared then, and nothing of a card
    // shown before stays (a card that could not be read is said so instead).
    bool ShowCardInfo(const database::ShownCardReads::Showing &showing);
    // Shows no card and no layout line, reading nothing.
    void LetGoOfShownCard();
    // The layout line (lvRight) of the person's-cards list's row.
    void ShowLayoutLine(int personCardRow);
    void UpdateMagTrackInfo();
    // Says in the layout page why the layout view shows no card (or no
    // back), after `before` when given, or hides the saying.
    void showLayoutNotShown(const QString &before = {});
    void ClearMagTrackInfo();
    // The person whose stored photo and signature the panel shows, read for
    // the card shown (none is a read too); -1 while it shows none it read.
    qint64 picturesPerson() const { return m_picturesPerson; }
    // The pictures shown are no longer the stored ones (a picture removed):
    // a print reads them again.
    void PicturesNoLongerStored() { m_picturesPerson = -1; }
    // The stripe texts of the layout last shown.
    const std::array<QString, 3> &magTrackTexts() const { return m_magTrackTexts; }

    void setLayoutZoom(int percent);
    void showSignaturePanel(bool shown);
    // The card view shows the back while btBack is pressed and enabled.
    void showCardSide(bool back);
    // The card view's components as the layout view finds them.
    std::optional<printing::LayoutViewHost> layoutViewHost();

signals:
    // The hint of the frame's stripe button: the shown card's tracks, or
    // empty when cleared.
    void magTrackHintChanged(const QString &hint);
    // The layout a card was just shown with (the status bar's second panel).
    void layoutShown(const QString &layoutName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Empties the view; why (when not empty) is said on the layout page.
    void showNoCard(const QString &why);

    database::CardDatabase &m_cards;
    CardViewUi m_ui;
    std::array<QString, 3> m_magTrackTexts;
    bool m_arrangePending = false;
    qint64 m_picturesPerson = -1;
};

} // namespace vantix::app
