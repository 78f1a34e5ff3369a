#pragma once

// The main window's print button as a test uses it: on the PDF printer,
// writing its files into a folder, and an item chosen from its drop-down as
// a user chooses it, the first modal window the command opens answered.
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "app/settings/main_settings.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantix::test {

// One print button, "Skriv ut kort", on the PDF printer, each file written
// in outFolder; no ready check asked.
inline void UsePdfPrintButton(app::MainWindow &window, const QString &outFolder)
{
    QDir().mkpath(outFolder);
    printing::SetPdfFileChooser([outFolder](const QString &proposed, const QString &) {
        return QDir(outFolder).filePath(proposed);
    });
    printing::SelectPrinterByName({});
    printing::PrintButtonListSet &buttons = printing::PrintButtonLists();
    buttons = printing::PrintButtonListSet();
    buttons.PrintButtonNames = QStringLiteral("Skriv ut kort\t");
    buttons.PrintButtonPrinters = QString::fromLatin1(printing::kPdfPrinterName) + QLatin1Char('\t');
    window.printCommands().RebuildPrintButtons();
    window.settings().project.common.CheckIfReady = false;
}

// The item of the print button's drop-down, clicked as the event loop
// delivers clicks; the first modal window the command opens is answered,
// and a command that opens none leaves nothing waiting for a later one.
inline void ChooseFromPrintButton(app::MainWindow &window, const char *itemName,
                                  std::function<void(QDialog *)> answer)
{
    QToolButton *button = window.ui.btPrint;
    QMenu *menu = button->menu();
    ASSERT_TRUE(menu);
    auto running = std::make_shared<bool>(true);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [running, poll, answer = std::move(answer)] {
        if (!*running || !answer)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            answer(dialog);
            return;
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
    auto pick = std::make_shared<std::function<void()>>();
    *pick = [menu, pick, itemName] {
        if (!menu->isVisible()) {
            QTimer::singleShot(10, *pick);
            return;
        }
        QAction *item = menu->findChild<QAction *>(QString::fromLatin1(itemName));
        if (!item || !item->isVisible()) {
            menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    };
    bool done = false;
    QTimer::singleShot(0, &window, [&] {
        QTimer::singleShot(0, *pick);
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    *running = false;
}

} // namespace vantix::test
