#pragma once

#include "database/cards/record_operations.h"

#include <QObject>
#include <QString>

#include <optional>

// The external chip unit, the print buttons' chip station commands and the
// serial card reader's readings.
namespace vantix::app {

class PrintCommandGroup;
class WindowContext;
struct MainWindowUi;

class ChipCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects the chip commands of the frame and fills the print buttons'
    // "Mifare" sub-menu, so the print commands come first.
    ChipCommandGroup(WindowContext &window, const MainWindowUi &ui, PrintCommandGroup &print,
                     QObject *parent);
    ~ChipCommandGroup() override;

    // The customer's external chip unit kinds and chip printer kinds, read
    // at start-up (the settings dialogs offer only these).
    void setMifareChoices(const QString &externalTypes, const QString &printers);
    const QString &mifareExternalTypes() const { return m_mifareExternalTypes; }
    const QString &mifarePrinters() const { return m_mifarePrinters; }

    void miMifareExternalClick();
    // The chip settings dialog for one print button (the button editor's callback).
    bool EditButtonChipSettings(QString &settings);
    void btMifareClick();
    void pmMifareExternalPopup();
    void miMifareExternalReadChipClick();
    void miMifareExternalClearChipClick();
    void miMifareExternalShowChiplayoutClick();
    void miPrintMifareClick();
    // tag 0 read the id and encode, 1 read the id, 2 encode.
    void miPrintMifareReadIDEncodeClick(int tag);
    void miPrintMifareReadChipClick();
    void miPrintMifareClearChipClick();
    void miPrintMifareShowChipLayoutClick();
    // Opens the card reader of the workstation's settings, if it names one.
    void OpenReader();
    // One reading of the card reader.
    void ReaderDataReceived(const QString &reading);
    // The card columns' labels the settings dialogs offer; "" when no
    // database is open.
    QString cardColumnList();

signals:
    // The reader found a card: the list shows its row, its person's cards
    // and the card.
    void currentListRowToShow();
    // The reader wrote into a card: the group list is to be filled again.
    void groupListOutdated();

private:
    QString chipLayoutOfCurrentCard();
    std::optional<database::RowBuffer> cardWithChipLayout(QString &chipLayout);
    bool storeChipId(database::RowBuffer card, const QString &field, const QString &uid, bool logged);
    void printButtonChipStation(bool clear);

    WindowContext &m_window;
    const MainWindowUi &m_ui;
    PrintCommandGroup &m_print;
    QString m_mifareExternalTypes;
    QString m_mifarePrinters;
    bool m_readerOpened = false;
};

} // namespace vantix::app
