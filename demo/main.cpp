// Makes the demo installation in the folder given:
//   vantix_demo <program folder>
// It writes files only, so it needs no display: the pictures and layouts
// are drawn offscreen.
#include "demo/demo_project.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantix_demo <program folder>\n");
        return 2;
    }
    QString error;
    if (!vantix::demo::CreateDemoProgramFolder(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "vantix_demo: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Demo project made in %s\n", argv[1]);
    return 0;
}
