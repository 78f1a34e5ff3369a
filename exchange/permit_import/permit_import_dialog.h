#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vantix::database {
class CardDatabase;
}

// "Importera ansökningar": the waiting import files, chosen and imported.
namespace vantix::exchange {

class PermitImportDialog : public QDialog
{
    Q_OBJECT
public:
    // files: the detail lines of the listing (name, size, date, folder).
    PermitImportDialog(database::CardDatabase &cards, const QStringList &files, QWidget *parent = nullptr);
    QStringList selectedFiles() const;
    // OK: imports the chosen files; closes when none failed, else lists
    // what the folder holds after the run.
    void importSelected();

    QTableWidget *lvFiles;
    QLabel *laCount;
    QPushButton *btMarkAll;
    QPushButton *btMarkNone;
    QPushButton *btOK;
    QPushButton *btCancel;

private:
    void fillFiles(const QStringList &files);
    void updateButtons();
    void showFile(int row);

    database::CardDatabase &m_cards;
};

// Fetches new files through the web-service plug-in (when there is one),
// lists the import folder ("Det finns ingenting att importera" and false
// when it is empty) and runs the dialog; true when it closed with OK.
bool ImportPermitFiles(database::CardDatabase &cards);

} // namespace vantix::exchange
