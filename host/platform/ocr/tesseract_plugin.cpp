// The text-recognition plug-in over Tesseract (LSTM engine).

#include "host/platform/ocr/ocr_plugin.h"

#include <tesseract/baseapi.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Tesseract's OpenMP teams make recognition several times slower on two cores. The OpenMP runtime
// is loaded long before this plug-in (Qt's hashing library needs it), so OMP_THREAD_LIMIT can no
// longer be set for it; instead every parallel region started from a recognising thread runs on
// that thread alone: with no active levels allowed, a team has one thread.
void keepOnThisThread() {
    using SetInt = void (*)(int);
    static const auto setMaxActiveLevels =
        reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    static const auto setNumThreads =
        reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setMaxActiveLevels) {
        setMaxActiveLevels(0);
    }
    if (setNumThreads) {
        setNumThreads(1);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* lumo_ocr_open(const char* languages) {
    keepOnThisThread();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    // Keeps the spacing of the source between words instead of collapsing it.
    api->SetVariable("preserve_interword_spaces", "1");
    return api.release();
}

__attribute__((visibility("default"))) char* lumo_ocr_recognize(void* engine,
                                                                const unsigned char* pixels,
                                                                int width, int height,
                                                                int bytesPerLine) {
    keepOnThisThread();
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    api->SetImage(pixels, width, height, 1, bytesPerLine);
    api->SetSourceResolution(300);
    std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    if (!text) {
        return nullptr;
    }
    const std::size_t size = std::strlen(text.get()) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy) {
        std::memcpy(copy, text.get(), size);
    }
    return copy;
}

__attribute__((visibility("default"))) void lumo_ocr_free(char* text) {
    std::free(text);
}

__attribute__((visibility("default"))) void lumo_ocr_close(void* engine) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    api->End();
    delete api;
}
}
