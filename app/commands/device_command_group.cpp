/*
 * Wires the card-reader and stripe-encoder setup, the stripe commands and the combo-box edit menu
 * to their handlers. The setup dialogs edit m_window's workstation settings and store them through
 * a SettingsStore on the card connection. Encode, read and reset each call openMagEncoder first,
 * which trusts the global devices::EncoderTerminalOpen flag that the encoder setup clears.
 * Encoding takes its three track texts from the MagTrackTexts callback, and miEditClick enables
 * the edit items just before that menu shows.
 */
#include "app/commands/device_command_group.h"

#include "app/card_view/card_view_panel.h"
#include "app/commands/window_command_texts.h"
#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/fields/card_fields.h"
#include "database/projects/settings_store.h"
#include "devices/card_reader/card_reader.h"
#include "devices/card_reader/reader_settings_dialog.h"
#include "devices/mag_encoder/mag_encoder.h"
#include "devices/mag_encoder/mag_encoder_dialog.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/text/property_string.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <optional>
#include <utility>

namespace vantix::app {

namespace {

// Appends an item with the caption to menu and gives it name as object name; the caller connects
// it.
QAction *DeviceMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

// The edit field of the focused combo box, or null.
QLineEdit *FocusedComboEdit()
{
    // Walks up from the focus widget through its parents, so focus on a combo's inner line edit
    // still finds the combo; the first combo met decides, and a combo that is not editable yields
    // null from lineEdit().
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->lineEdit();
    return nullptr;
}

} // namespace

DeviceCommandGroup::DeviceCommandGroup(WindowContext &window, const MainWindowUi &ui,
                                       MagTrackTexts magTrackTexts, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_magTrackTexts(std::move(magTrackTexts))
{
    connect(m_ui.miReader, &QAction::triggered, this, &DeviceCommandGroup::miReaderClick);
    connect(m_ui.miCoder, &QAction::triggered, this, &DeviceCommandGroup::miCoderClick);
    QAction *encode = DeviceMenuItem(m_ui.pmMag, "miMagEncode", QStringLiteral("Koda kort"));
    QAction *read = DeviceMenuItem(m_ui.pmMag, "miMagRead", QStringLiteral("Läs kort"));
    QAction *reset = DeviceMenuItem(m_ui.pmMag, "miMagReset", QStringLiteral("Återställ kodare"));
    m_ui.pmMag->setDefaultAction(encode);
    connect(encode, &QAction::triggered, this, &DeviceCommandGroup::miMagEncodeClick);
    connect(m_ui.btMag, &QToolButton::clicked, this, &DeviceCommandGroup::miMagEncodeClick);
    connect(read, &QAction::triggered, this, &DeviceCommandGroup::miMagReadClick);
    connect(reset, &QAction::triggered, this, &DeviceCommandGroup::miMagResetClick);

    // Standard editing keys; each handler below does nothing unless a combo-box edit has focus.
    m_ui.miUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_ui.miCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    m_ui.miCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_ui.miPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    m_ui.miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // Enabled states are worked out each time the menu is about to open, from the focus at that
    // moment.
    connect(m_ui.miEdit, &QMenu::aboutToShow, this, &DeviceCommandGroup::miEditClick);
    connect(m_ui.miUndo, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->undo();
    });
    connect(m_ui.miCut, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->cut();
    });
    connect(m_ui.miCopy, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->copy();
    });
    connect(m_ui.miPaste, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->paste();
    });
    connect(m_ui.miDelete, &QAction::triggered, this, [] {
        if (QLineEdit *edit = FocusedComboEdit())
            edit->del();
    });
}

void DeviceCommandGroup::miReaderClick()
{
    if (!m_window.readyCards())
        return;
    // One line per visible card column, with its field type text, for the dialog to show.
    QStringList fieldInfo;
    for (const QString &column : m_window.cards().VisibleCardColumns())
        fieldInfo << ReaderFieldInfoLine(
            column, m_window.cards().fields().GetCardFieldTypeText(*m_window.cards().connection(), column));
    // A copy is edited by the dialog, so cancelling leaves the settings as they were.
    ReaderSettings chosen = m_window.settings().workstation.reader;
    if (!devices::ReaderSettings(chosen.interfaceName, chosen.comPort, chosen.searchField,
                                 chosen.searchFormat, chosen.writeField, chosen.writeData, fieldInfo))
        return;
    // Kept in memory and written to the database, then the old reader is closed; readerToOpen is
    // only emitted when an interface is named, so clearing it leaves the reader closed.
    m_window.settings().workstation.reader = chosen;
    database::SettingsStore store(*m_window.cards().connection());
    WriteReaderSettings(store, chosen);
    devices::CloseReader();
    if (!chosen.interfaceName.isEmpty())
        emit readerToOpen();
}

void DeviceCommandGroup::miCoderClick()
{
    CoderSettings &coder = m_window.settings().workstation.coder;
    QString choice;
    // coder is a reference into the settings, so the fields below change them directly; a
    // cancelled dialog changes nothing.
    if (!devices::SelectMagEncoder(coder.magEncoderName, coder.magEncoderPort, false, choice))
        return;
    coder.magEncoderName = GetItem(0, choice);
    coder.magEncoderPort = GetItem(1, choice).toInt();
    m_ui.btMag->setVisible(!coder.magEncoderName.isEmpty());
    // The separator shows while either the stripe or the Mifare button is not hidden.
    m_ui.btMagSep->setVisible(!m_ui.btMag->isHidden() || !m_ui.btMifare->isHidden());
    m_ui.ToolBar1->update();
    // Marks the encoder closed so the next stripe command opens it with the new name and port.
    devices::EncoderTerminalOpen = false;
    // With no open card database the choice stays in memory only.
    if (m_window.cards().isOpen()) {
        database::SettingsStore store(*m_window.cards().connection());
        WriteCoderSettings(store, coder);
    }
}

// A port that failed to open is tried again by the next command.
bool DeviceCommandGroup::openMagEncoder()
{
    if (devices::EncoderTerminalOpen)
        return true;
    const CoderSettings &coder = m_window.settings().workstation.coder;
    // A result of 0 counts as opened; any other result clears the flag and shows a message.
    if (devices::OpenMagEncoder(coder.magEncoderName, coder.magEncoderPort, {}) == 0)
        return true;
    devices::EncoderTerminalOpen = false;
    ShowInfo(TranslateText(QStringLiteral("Failed to open com port."),
                           QStringLiteral("Kunde inte öppna comport")));
    return false;
}

void DeviceCommandGroup::miMagEncodeClick()
{
    // With no encoder named the setup dialog is shown instead, and nothing is encoded even if one
    // is chosen there.
    if (m_window.settings().workstation.coder.magEncoderName.isEmpty()) {
        miCoderClick();
        return;
    }
    auto &list = m_window.cards().cardList();
    // Needs an open database with at least one row in the card list.
    if (!m_window.cards().isOpen() || list.rowCount() == 0) {
        ShowInfo(
            TranslateText(QStringLiteral("No card is selected."), QStringLiteral("Inget kort är markerat.")));
        return;
    }
    const std::array<QString, 3> tracks = m_magTrackTexts();
    // Encoding goes on when at least one of the three tracks has text; the empty ones are passed
    // as they are.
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
void DeviceCommandGroup::miMagReadClick()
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

void DeviceCommandGroup::miMagResetClick()
{
    if (!openMagEncoder())
        return;
    if (!devices::ResetMagEncoder())
        ShowInfo(TranslateText(QStringLiteral("Failed to reset encoder."),
                               QStringLiteral("Misslyckades att återställa kodaren.")));
}

void DeviceCommandGroup::miEditClick()
{
    // Cut, copy and delete need selected text, undo needs an undo step and paste needs clipboard
    // text; with no focused combo edit all five are disabled.
    QLineEdit *edit = FocusedComboEdit();
    const bool selection = edit && edit->hasSelectedText();
    m_ui.miUndo->setEnabled(edit && edit->isUndoAvailable());
    m_ui.miCut->setEnabled(selection);
    m_ui.miCopy->setEnabled(selection);
    m_ui.miDelete->setEnabled(selection);
    m_ui.miPaste->setEnabled(edit && !QApplication::clipboard()->text().isEmpty());
}

} // namespace vantix::app
