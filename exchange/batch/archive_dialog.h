#pragma once

#include <QDialog>

class QLabel;

namespace vantix::database {
class CardDatabase;
}

// The archive group's statistics: cards, persons and the range of ValidTo.
namespace vantix::exchange {

class ArchiveDialog : public QDialog
{
    Q_OBJECT
public:
    ArchiveDialog(database::CardDatabase &cards, const QString &archiveGroup, QWidget *parent = nullptr);

    QLabel *laCards;
    QLabel *laPersons;
    QLabel *laValidTo;
};

// Shows the statistics of the project's archive group.
void ShowTidyUpArchive();

} // namespace vantix::exchange
