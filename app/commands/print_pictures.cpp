/*
 * Chooses the photo and signature for printing a person's card: the card panel's copies when it
 * shows that same person, otherwise a fresh database read.
 */
#include "app/commands/print_pictures.h"

#include "database/images/person_images.h"

namespace vantix::app {

std::optional<CardPictures> CardPicturesForPrint(database::DbConnection &connection, qint64 personId,
                                                 qint64 shownPerson, const CardPictures &shown)
{
    // A negative shownPerson never matches, not even a negative personId.
    if (shownPerson >= 0 && shownPerson == personId) {
        CardPictures pictures = shown;
        pictures.shown = true;
        return pictures;
    }
    CardPictures read;
    if (database::ReadPersonImages(connection, personId, &read.photo, &read.signature) ==
        database::PersonPictures::Failed)
        return std::nullopt;
    return read;
}

} // namespace vantix::app
