#pragma once

/*
 * The exports of the camera and signature-pad plug-ins besides
 * "Dll_ParamsW" (platform/plugin_abi.h holds that one and the text rules).
 * C linkage, the platform's C calling convention, found by name.
 *
 * - An input text is a NUL-ended UTF-16 string owned by the caller.
 * - A reply goes into the caller's buffer of `capacity` UTF-16 units: the
 *   plug-in writes at most capacity - 1 units and a NUL.
 * - A text the plug-in hands back through VantixPluginText follows
 *   plugin_abi.h (the plug-in allocates, "Dll_FreeW" frees).
 * - No exception may leave an export.
 */

#include "platform/plugin_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Canon CD ("Dll_DoCanonSDK...") and PR ("Dll_DoCanonPrSDK...") cameras. */
typedef void (*VantixCanonConnectInit)(const VantixUtf16 *iniPath, VantixUtf16 *reply, int32_t capacity);
typedef int32_t (*VantixCanonDisConnect)(void);
/* GetImageEx, GetImageExAuto and GetImageExSettings: a TAB list whose item 0
 * is the picture file and item 1 (optional) its rotation in degrees. */
typedef void (*VantixCanonReply)(VantixUtf16 *reply, int32_t capacity);
/* The PR library's language lines; NULL when no language is loaded. */
typedef void (*VantixCanonLanguage)(const VantixUtf16 *lines);

/* Signature pad ("dll_ePad_..."). */
typedef int32_t (*VantixPadSignatureStream)(const VantixUtf16 *format);
typedef int32_t (*VantixPadCreateJpeg)(void);
typedef int32_t (*VantixPadImageData)(uint8_t *buffer, int32_t capacity);
typedef void (*VantixPadFreeImageData)(void);
typedef int32_t (*VantixPadSettings)(int32_t mode, VantixPluginText *settings);
typedef void (*VantixPadVersionInfo)(VantixPluginText *text);

#ifdef __cplusplus
}
#endif
