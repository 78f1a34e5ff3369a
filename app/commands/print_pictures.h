#pragma once

#include <QImage>

#include <optional>

namespace vantix::database {
class DbConnection;
}

// The photo and signature a card of the main window is printed with.
namespace vantix::app {

struct CardPictures
{
    QImage photo;
    QImage signature;
    bool shown = false; // the card panel's own, as it read them
};

// The pictures of the card's person: those the card panel shows when it
// read them for that person (shownPerson), else read now, so that a panel
// cleared for a refused read never prints a card without its photo.
// nullopt when that read failed (LastDbError says why). A person without
// pictures gets empty ones; the print's ready check decides on them.
std::optional<CardPictures> CardPicturesForPrint(database::DbConnection &connection, qint64 personId,
                                                 qint64 shownPerson, const CardPictures &shown);

} // namespace vantix::app
