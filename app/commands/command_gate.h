#pragma once

#include "database/cards/record_operations.h"

#include <QString>

namespace vantix::database {
class CardDatabase;
}

// The one gate of the main window's commands that work on the card
// database or on a card's data. A command asks here first and stops when it
// gets nothing; whatever stopped it has been told. The command groups pass
// it through WindowContext::readyCards, and reach a card's data only through
// WindowContext::cardForCommand, which passes it too (both in
// command_gate.cpp); the card list's search passes it here.
namespace vantix::app {

// The open database, ready for a command; null when none is open (nothing
// to tell) or its server connection is gone (told, with the way back).
database::CardDatabase *CardsReadyForCommand(database::CardDatabase &cards);

using database::CardNotReadText;
// A command for a card with none current: "Inget kort är markerat."
QString NoCardSelectedText();

} // namespace vantix::app
