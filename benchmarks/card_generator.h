#pragma once

#include <QString>

namespace vantix::database {
class DbConnection;
}

// Generated persons and cards for the benchmarks and the demo project:
// Swedish names, client numbers, card numbers, groups, statuses, validity
// dates and addresses, every person with a photo thumbnail. The same
// options always give the same rows.
namespace vantix::bench {

struct CardSetOptions
{
    int persons = 100000;
    int cards = 125000; // the cards after the persons' first go to random persons
    QString layout;     // the layout every card names; "" for none
    bool fullPhotos = false; // the photo itself besides the thumbnail
    bool activeCards = false; // every card active instead of a random status
    bool ownPhotos = false;   // every person's photo drawn for that person alone
    bool largePhotos = false; // own photos of 600x800 (about 98 KB) instead of 240x320
    bool signatures = false;  // every person with a signature of its own
    int wideRowBytes = 0;     // the address and e-mail columns filled to about this many bytes a row
};

// Fills "Data" and "Images" of an empty card database in one transaction;
// false with the reason in *error.
bool GenerateCards(database::DbConnection &connection, const CardSetOptions &options, QString *error = nullptr);

} // namespace vantix::bench
