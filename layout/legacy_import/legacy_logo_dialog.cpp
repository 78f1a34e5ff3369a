/*
 * A modal question shown when an old layout's logo file is missing. It shows the missing path and
 * offers a browse button and a cancel button. The dialog closes with OK only through acceptFile,
 * and only for a file that exists. Cancelling the file dialog, or picking a path that is not a
 * file, leaves the question open. AskForLogoPath runs it and gives the chosen file, or "" after
 * Cancel.
 */
#include "layout/legacy_import/legacy_logo_dialog.h"

#include "foundation/files/stored_path.h"
#include "layout/layout_texts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::layout {

LogoPathDialog::LogoPathDialog(const QString &missingPath, QWidget *parent)
    : QDialog(parent)
    , m_missing(missingPath)
{
    setWindowTitle(LayoutText("Wrong path", QString::fromUtf8("Felaktig sökväg")));
    m_label = new QLabel(message(), this);
    auto *browseButton =
        new QPushButton(LayoutText("Give another path", QString::fromUtf8("Ange annan sökväg")), this);
    auto *cancelButton = new QPushButton(LayoutText("Cancel", "Avbryt"), this);
    connect(browseButton, &QPushButton::clicked, this, &LogoPathDialog::browse);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(browseButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(buttons);
}

// The missing path is shown as stored, between the two texts.
QString LogoPathDialog::message() const
{
    return LayoutText("Can not find logo:", "Kan inte hitta logo:") + "\r\n" + m_missing + "\r\n\r\n" +
           LayoutText("Give another path to the logo or cancel.",
                      QString::fromUtf8("Ange annan sökväg till logon eller avbryt."));
}

bool LogoPathDialog::acceptFile(const QString &file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    m_chosen = file;
    accept();
    return true;
}

void LogoPathDialog::browse()
{
    const QString filters = QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG (*.jpg *.jpeg);;"
                                           "Bitmap (*.bmp);;Icon (*.ico);;Enhanced metafile (*.emf);;"
                                           "Metafile (*.wmf)");
    // The file dialog opens at the native form of the missing path.
    acceptFile(QFileDialog::getOpenFileName(this, windowTitle(), StoredToNative(m_missing), filters));
}

QString AskForLogoPath(const QString &missingPath, QWidget *parent)
{
    LogoPathDialog dialog(missingPath, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenFile() : QString();
}

} // namespace vantix::layout
