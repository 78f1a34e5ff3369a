/*
 * Wires the reader, stripe-encoder and edit-menu commands to the window and runs them. Reader and
 * encoder choices live in the workstation settings and are written through a SettingsStore when a
 * project is open. The stripe commands share openMagEncoder, which relies on the global
 * EncoderTerminalOpen flag, so the port is opened once and opened again only after a failure or a
 * new encoder choice. The edit items act on the line edit of whichever combo box holds focus, and
 * are enabled afresh each time the menu opens.
 */
#include "app/main_window/main_window.h"

#include "app/card_view/card_view_panel.h"
#include "app/commands/window_command_texts.h"
#include "database/fields/card_fields.h"
#include "database/projects/settings_store.h"
#include "devices/card_reader/card_reader.h"
#include "devices/mag_encoder/mag_encoder.h"
#include "devices/mag_encoder/mag_encoder_dialog.h"
#include "devices/card_reader/reader_settings_dialog.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/progress/status_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

// The card reader and stripe encoder setup, the stripe commands, and the
// hidden edit menu of the filter fields.
namespace vantix::app {

namespace {

QAction *DeviceMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

// The edit field of the focused combo box, or null.
QLineEdit *FocusedComboEdit()
{
    // Walks up from the focus widget because focus usually sits in the combo box's child line
    // edit; a non-editable combo gives a null lineEdit().
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->lineEdit();
    return nullptr;
}

} // namespace

void MainWindow::connectDeviceCommands()
{
    connect(ui.miReader, &QAction::triggered, this, &MainWindow::miReaderClick);
    connect(ui.miCoder, &QAction::triggered, this, &MainWindow::miCoderClick);
    QAction *encode = DeviceMenuItem(ui.pmMag, "miMagEncode", QStringLiteral("Koda kort"));
    QAction *read = DeviceMenuItem(ui.pmMag, "miMagRead", QStringLiteral("Läs kort"));
    QAction *reset = DeviceMenuItem(ui.pmMag, "miMagReset", QStringLiteral("Återställ kodare"));
    // Encode is the default action, so clicking the menu button encodes, as the btMag toolbar
    // button does.
    ui.pmMag->setDefaultAction(encode);
    connect(encode, &QAction::triggered, this, &MainWindow::miMagEncodeClick);
    connect(ui.btMag, &QToolButton::clicked, this, &MainWindow::miMagEncodeClick);
    connect(read, &QAction::triggered, this, &MainWindow::miMagReadClick);
    connect(reset, &QAction::triggered, this, &MainWindow::miMagResetClick);

    // These shortcuts reach handlers that do nothing unless a combo box's edit field has focus.
    ui.miUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ui.miCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    ui.miCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ui.miPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    ui.miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(ui.miEdit, &QMenu::aboutToShow, this, &MainWindow::miEditClick);
    connect(ui.miUndo, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->undo();
    });
    connect(ui.miCut, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->cut();
    });
    connect(ui.miCopy, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->copy();
    });
    connect(ui.miPaste, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->paste();
    });
    connect(ui.miDelete, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->del();
    });
}

void MainWindow::miReaderClick()
{
    if (!m_cards.isOpen())
        return;
    QStringList fieldInfo;
    for (const QString &column : m_cards.VisibleCardColumns())
        fieldInfo << ReaderFieldInfoLine(
            column, m_cards.fields().GetCardFieldTypeText(*m_cards.connection(), column));
    // Edited on a copy so that a cancelled dialog leaves the stored reader settings untouched.
    ReaderSettings chosen = m_settings.workstation.reader;
    if (!devices::ReaderSettings(chosen.interfaceName, chosen.comPort, chosen.searchField,
                                 chosen.searchFormat, chosen.writeField, chosen.writeData, fieldInfo))
        return;
    m_settings.workstation.reader = chosen;
    database::SettingsStore store(*m_cards.connection());
    WriteReaderSettings(store, chosen);
    // The reader is always closed and reopened only when an interface is chosen, so an empty
    // interface name turns the reader off.
    devices::CloseReader();
    if (!chosen.interfaceName.isEmpty())
        OpenReader();
}

void MainWindow::miCoderClick()
{
    CoderSettings &coder = m_settings.workstation.coder;
    QString choice;
    if (!devices::SelectMagEncoder(coder.magEncoderName, coder.magEncoderPort, false, choice))
        return;
    // The dialog's answer is an item list: item 0 is the encoder name, item 1 the port number.
    coder.magEncoderName = GetItem(0, choice);
    coder.magEncoderPort = GetItem(1, choice).toInt();
    ui.btMag->setVisible(!coder.magEncoderName.isEmpty());
    // The separator stays visible while either the stripe button or the Mifare button is shown.
    ui.btMagSep->setVisible(!ui.btMag->isHidden() || !ui.btMifare->isHidden());
    ui.ToolBar1->update();
    // Clearing the flag makes the next stripe command open the newly chosen encoder.
    devices::EncoderTerminalOpen = false;
    if (m_cards.isOpen()) {
        database::SettingsStore store(*m_cards.connection());
        WriteCoderSettings(store, coder);
    }
}

// A port that failed to open is tried again by the next command.
bool MainWindow::openMagEncoder()
{
    if (devices::EncoderTerminalOpen)
        return true;
    const CoderSettings &coder = m_settings.workstation.coder;
    // OpenMagEncoder returns 0 on success; any other value counts as a failure.
    if (devices::OpenMagEncoder(coder.magEncoderName, coder.magEncoderPort, {}) == 0)
        return true;
    devices::EncoderTerminalOpen = false;
    ShowInfo(TranslateText(QStringLiteral("Failed to open com port."),
                           QStringLiteral("Kunde inte öppna comport")));
    return false;
}

void MainWindow::miMagEncodeClick()
{
    // With no encoder chosen, the command opens the encoder setup instead of encoding.
    if (m_settings.workstation.coder.magEncoderName.isEmpty()) {
        miCoderClick();
        return;
    }
    auto &list = m_cards.cardList();
    if (!m_cards.isOpen() || list.rowCount() == 0) {
        ShowInfo(
            TranslateText(QStringLiteral("No card is selected"), QStringLiteral("Inget kort är markerat")));
        return;
    }
    // The tracks come from the shown card's view; a card with all three tracks empty is refused
    // before the port is opened.
    const std::array<QString, 3> &tracks = m_cardView->magTrackTexts();
    if (tracks[0].isEmpty() && tracks[1].isEmpty() && tracks[2].isEmpty()) {
        ShowInfo(TranslateText(QStringLiteral("The selected card does not contain any encoding information."),
                               QStringLiteral("Det markerade kortet innehåller ingen magnetinformation")));
        return;
    }
    if (!openMagEncoder())
        return;
    if (devices::WriteMagTracks(tracks[0], tracks[1], tracks[2]))
        ShowStatusTimed(TranslateText(QStringLiteral("Encoded OK"), QStringLiteral("Kodat OK")), 1000);
    else
        ShowInfo(TranslateText(QStringLiteral("Failed to encode card."),
                               QStringLiteral("Misslyckades att koda kort.")));
}

// A read that was aborted or got no answer in time is a failure, not a
// track to show.
void MainWindow::miMagReadClick()
{
    if (!openMagEncoder())
        return;
    const std::optional<QString> shown = MagReadDisplayText(devices::ReadMagTracks());
    if (shown)
        ShowInfo(*shown);
    else
        ShowInfo(TranslateText(QStringLiteral("Failed to read card."),
                               QStringLiteral("Misslyckades att läsa kort.")));
}

void MainWindow::miMagResetClick()
{
    if (!openMagEncoder())
        return;
    if (!devices::ResetMagEncoder())
        ShowInfo(TranslateText(QStringLiteral("Failed to reset encoder."),
                               QStringLiteral("Misslyckades att återställa kodaren.")));
}

void MainWindow::miEditClick()
{
    QLineEdit *edit = FocusedComboEdit();
    // Cut, copy and delete need a selection and paste needs non-empty clipboard text; without a
    // focused combo edit, every item is disabled.
    const bool selection = edit && edit->hasSelectedText();
    ui.miUndo->setEnabled(edit && edit->isUndoAvailable());
    ui.miCut->setEnabled(selection);
    ui.miCopy->setEnabled(selection);
    ui.miDelete->setEnabled(selection);
    ui.miPaste->setEnabled(edit && !QApplication::clipboard()->text().isEmpty());
}

} // namespace vantix::app
