#pragma once

#include <QImage>

#include <functional>

namespace vantix::database {
class RowBuffer;
}

// The main window's record-event entry (log the event, hand it to the
// event export), reached from here through a hook: app/ installs it at
// start. While nothing is installed no event is raised and the call
// answers false.
namespace vantix::exchange {

// The card events.
enum CardEventCode : int {
    CardEventNewPerson = 1,
    CardEventNewCard = 2,
    CardEventChanged = 3,
    CardEventCardDeleted = 4,
    CardEventPersonDeleted = 5,
    CardEventPrinted = 6,
};

// (event, the card's row as it is now, manual, signature or null, photo or
// null) -> true when the event was logged and exported without error.
using CardEventRaiser = std::function<bool(int event, const database::RowBuffer &record, bool manual,
                                           const QImage *signature, const QImage *photo)>;

void SetCardEventRaiser(CardEventRaiser raiser);
bool CardEventRaiserInstalled();
bool RaiseCardEvent(int event, const database::RowBuffer &record, bool manual, const QImage *signature,
                    const QImage *photo);

} // namespace vantix::exchange
