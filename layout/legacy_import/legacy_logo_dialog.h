#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// "Felaktig sökväg": asks for another image when an old layout's logo is
// missing. OK only with a file that exists.
namespace vantix::layout {

class LogoPathDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LogoPathDialog(const QString &missingPath, QWidget *parent = nullptr);
    QString chosenFile() const { return m_chosen; }
    QString message() const;
    // Takes a file picked by the user; closes with OK when it exists.
    bool acceptFile(const QString &file);

private:
    void browse();

    QString m_missing;
    QString m_chosen;
    QLabel *m_label = nullptr;
};

// The chosen file, or "" when cancelled.
QString AskForLogoPath(const QString &missingPath, QWidget *parent = nullptr);

} // namespace vantix::layout
