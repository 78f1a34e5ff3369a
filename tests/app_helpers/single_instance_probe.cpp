// A stand-in for the program in the single-instance tests: it claims the
// name given and tells on its standard output what happened.
//   single_instance_probe <name> wait   listen until asked to come to the front
//   single_instance_probe <name> once   claim and end at once
//   single_instance_probe <name> crash  claim and die without cleaning up
// A check that cannot be made prints "unchecked" and the words telling why
// (empty for a missing folder); the probe then goes on as the program does.
#include "app/start/single_instance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    vantix::app::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    const QByteArray mode = argv[2];
    const vantix::app::InstanceClaim claim = instance.claim();
    if (claim == vantix::app::InstanceClaim::Unchecked)
        std::printf("unchecked\n%s\n", qPrintable(instance.uncheckedText()));
    else
        std::printf("%s\n", claim == vantix::app::InstanceClaim::ThisCopy ? "primary" : "secondary");
    std::fflush(stdout);
    if (claim == vantix::app::InstanceClaim::AnotherCopy || mode == "once")
        return 0;
    if (mode == "crash")
        std::abort();
    QObject::connect(&instance, &vantix::app::SingleInstance::activationRequested, &app, [] {
        std::printf("activated\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
