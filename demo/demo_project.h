#pragma once

#include <QString>

// The demo installation the README's start command opens: a program folder
// with one SQLite project "Demo" of a few persons with photos, a card
// layout, a print button that writes a PDF file, the report "Kortlista",
// a customer details file and a user list in system-user mode (everyone who starts it is logged in as
// administrator under their own account name).
namespace vantix::demo {

inline constexpr char kDemoProject[] = "Demo";
inline constexpr char kDemoLayout[] = "Kort";
inline constexpr char kDemoReport[] = "Kortlista";
inline constexpr int kDemoPersons = 12;
inline constexpr int kDemoCards = 15;

// Creates the demo in programFolder (made when missing). False, with the
// reason in *error, when it cannot; a folder that already holds the demo
// project is left alone and counts as a failure.
bool CreateDemoProgramFolder(const QString &programFolder, QString *error);

} // namespace vantix::demo
