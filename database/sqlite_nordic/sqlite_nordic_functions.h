#pragma once

// Plain C declaration, so that the loadable extension's C entry point can
// call it as well as the program's connection code.
#ifdef __cplusplus
extern "C" {
#endif

struct sqlite3;

// Registers the collation NORDIC (case folded, Å Ä Ö after Z) and the
// functions lower, upper and like (every letter folded) on the handle.
// Returns SQLite's result code of the first registration that failed.
int vantix_register_nordic(struct sqlite3 *db);

#ifdef __cplusplus
}
#endif
