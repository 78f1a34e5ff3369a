// The program: one copy per user, the main window's start-up, then its
// events until the window closes.
#include "app/main_window/main_window.h"
#include "app/card_list/card_list_panel.h"
#include "app/start/qt_runtime_folder.h"
#include "app/start/single_instance.h"
#include "app/start/start_trace.h"
#include "foundation/messages/message_sink.h"
#include "foundation/messages/qt_message_box.h"
#include "foundation/language/standard_button_texts.h"
#include "foundation/controls/window_fit.h"
#include "platform/memory_reuse.h"
#include "platform/memory_status.h"
#include "resources/icons/program_icons.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// Development check: end once the window shows, telling how many cards the
// list holds (exit code 1 for none) and the process's peak memory.
constexpr char kExitWhenShownOption[] = "--exit-when-shown";

} // namespace

int main(int argc, char **argv)
{
    // A file size limit (ulimit -f) fails the write that passes it with
    // EFBIG, which the writers tell, rather than ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Refused, the program only runs slower.
    vantix::platform::KeepFreedMemoryForReuse();
    vantix::app::StartTraceClock();
    vantix::app::QtRuntimeFolderGuard qtRuntimeFolder;
    QApplication app(argc, argv);
    qtRuntimeFolder.restore();
    QApplication::setApplicationName(QLatin1String(vantix::app::kApplicationTitle));
    QApplication::setWindowIcon(vantix::ProgramIcon(QStringLiteral("main/logo")));
    vantix::InstallQtMessageBoxHandler();
    vantix::InstallStandardButtonTexts();
    vantix::InstallDialogTitleFit();
    vantix::InstallRoomAboveCapitalsInRows();

    vantix::app::SingleInstance instance;
    switch (instance.claim()) {
    case vantix::app::InstanceClaim::AnotherCopy:
        return 0;
    case vantix::app::InstanceClaim::Unchecked:
        // Told, and the program runs without the check.
        if (!instance.uncheckedText().isEmpty())
            vantix::ShowMessage(
                {QApplication::applicationName(), instance.uncheckedText(), vantix::MbIconInformation});
        break;
    case vantix::app::InstanceClaim::ThisCopy:
        break;
    }
    vantix::app::MainWindow window;
    QObject::connect(&instance, &vantix::app::SingleInstance::activationRequested, &window,
                     &vantix::app::MainWindow::bringToFront);
    if (!window.start())
        return 0;
    window.show();
    vantix::app::TraceStartStep(QStringLiteral("window shown"));

    int checkResult = 0;
    if (QApplication::arguments().contains(QLatin1String(kExitWhenShownOption))) {
        QTimer::singleShot(0, &window, [&window, &checkResult] {
            const int rows = window.cardList().ui().DBGrid1->model() ? window.cardList().ui().DBGrid1->model()->rowCount() : 0;
            const qint64 peak =
                vantix::platform::ProcKilobyteField(vantix::platform::ReadSystemMemory().processStatus, "VmHWM");
            // Rows the user sees: a collapsed list shows none.
            const QTableView *list = window.cardList().ui().DBGrid1;
            int inView = 0;
            for (int row = 0; row < rows && list->isVisible(); ++row)
                if (list->rowViewportPosition(row) >= 0 && list->rowHeight(row) > 0 &&
                    list->rowViewportPosition(row) < list->viewport()->height())
                    ++inView;
            std::printf("Main window shown: %s\nCards listed: %d\nCards in view: %d\nPeak memory: %lld kB\n",
                        qPrintable(window.windowTitle()), rows, inView, peak / 1024);
            std::fflush(stdout);
            checkResult = rows > 0 && inView > 0 ? 0 : 1;
            window.close();
        });
    }
    const int result = app.exec();
    return result != 0 ? result : checkResult;
}
