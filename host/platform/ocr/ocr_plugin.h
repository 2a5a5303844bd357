#pragma once
// The plain C boundary of the text-recognition plug-in. The host loads the plug-in only when the
// first recognition is asked for, so the recognition library and its language data cost nothing
// at start-up.

extern "C" {

// A recognition engine for languages ("chi_sim+eng"); null when it cannot be initialised (no
// language data, for example). One engine serves one thread at a time.
typedef void* (*LumoOcrOpen)(const char* languages);
// The UTF-8 text of an 8-bit grayscale image; null on failure. Free it with LumoOcrFree.
typedef char* (*LumoOcrRecognize)(void* engine, const unsigned char* pixels, int width, int height,
                                  int bytesPerLine);
typedef void (*LumoOcrFree)(char* text);
typedef void (*LumoOcrClose)(void* engine);
}

#define LUMO_OCR_OPEN "lumo_ocr_open"
#define LUMO_OCR_RECOGNIZE "lumo_ocr_recognize"
#define LUMO_OCR_FREE "lumo_ocr_free"
#define LUMO_OCR_CLOSE "lumo_ocr_close"
