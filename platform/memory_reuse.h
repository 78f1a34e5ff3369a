#pragma once

// How the C library keeps memory the program has freed.
namespace vantix::platform {

// Set once at start, before anything is allocated in earnest: a card drawn
// into a PDF (a print-all run draws thousands) takes some tens of MB for a
// moment and frees them. glibc would give that memory back to the system
// after every card and fault it in again for the next; kept (up to the
// sizes set here) it is reused. False when the C library refuses a size.
bool KeepFreedMemoryForReuse();

} // namespace vantix::platform
