#pragma once

#include <QString>

// Qt's standard buttons (OK, Cancel, Yes, No ... of every message box and
// button box) in the program's language: Swedish without a language file,
// else the file's text for the English caption, else Qt's English. The
// installed translator gives Qt's other texts too (qt_texts.h).
namespace vantix {

// The caption of a standard button's English text as Qt gives it ("&Yes");
// "" when the program has no text of its own for it (Qt's stays).
QString StandardButtonText(const QString &qtText);
// Installs the texts on the running application (once; later calls do nothing).
void InstallStandardButtonTexts();

} // namespace vantix
