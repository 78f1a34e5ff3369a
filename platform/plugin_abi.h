#pragma once

/*
 * The binary convention between the program and its plug-in libraries
 * (shared libraries loaded at run time). It is plain C so that a plug-in
 * can be written in any language that produces C functions:
 *
 * - Every export has C linkage and the platform's C calling convention,
 *   and is found by its name.
 * - Texts cross as UTF-16 code units with their count (VantixPluginText),
 *   so every text the program holds arrives unchanged, TABs and NULs
 *   included. A text given to the plug-in stays the caller's: the plug-in
 *   reads it and never writes or frees it.
 * - A plug-in that answers with a text stores a buffer it allocated itself
 *   in the caller's variable (or NULL with length 0 for the empty text).
 *   The caller copies it and hands it back to the plug-in's export
 *   "Dll_FreeW", the only place where it is freed.
 * - No exception (C++ or other) may leave an export.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t VantixUtf16;
#else
#include <uchar.h>
typedef char16_t VantixUtf16;
#endif

#define VANTIX_PLUGIN_EXPORT __attribute__((visibility("default")))

typedef struct VantixPluginText
{
    VantixUtf16 *units;
    int32_t length;
} VantixPluginText;

/* "Dll_ParamsW": a command number and a TAB-separated Name=Value text in,
 * the reply text in the same variable, and a result (0 success, -1 a
 * failure whose text is meant for the user, any other value a failure). */
typedef int32_t (*VantixDllParamsW)(int32_t command, VantixPluginText *data);

/* "Dll_FreeW": frees a text buffer the plug-in handed out. */
typedef void (*VantixDllFreeW)(VantixUtf16 *units);

#ifdef __cplusplus
}
#endif
