// Text recognition with the Windows OCR engine (Windows.Media.Ocr) of the user's profile
// languages: the bytes go into an in-memory stream through a data writer, the bitmap decoder
// makes a software bitmap of them, the engine recognises it. The Windows Runtime is reached
// through combase.dll, loaded at the first recognition; a system without it, without one of the
// classes or without a recognition language answers with a reason, never a crash.

#include "host/platform/ocr_engine.h"

#include <QMutex>

#include <windows.h>

#include "host/platform/win32/winrt_ocr_abi.h"

#include <string>

using namespace Qt::StringLiterals;

namespace lumo::platform {
namespace {

using namespace winrt;

using RoActivateInstanceFn = HRESULT(WINAPI*)(HSTRING, IInspectable**);
using RoGetActivationFactoryFn = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
using WindowsCreateStringFn = HRESULT(WINAPI*)(LPCWSTR, UINT32, HSTRING*);
using WindowsDeleteStringFn = HRESULT(WINAPI*)(HSTRING);
using WindowsGetStringRawBufferFn = PCWSTR(WINAPI*)(HSTRING, UINT32*);

// The longest wait for one asynchronous step (a big screenshot takes well under a second).
constexpr DWORD kStepMillis = 60000;

// Holds one reference of an interface.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (m_p) {
            m_p->Release();
        }
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T** put() { return &m_p; }
    void** putVoid() { return reinterpret_cast<void**>(&m_p); }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Thrown inside one recognition; the reason stays in the log only.
struct Failure {
    QString reason;
};

void check(HRESULT result, const char* step) {
    if (FAILED(result)) {
        throw Failure{QString::fromLatin1(step) + u" failed (0x"_s +
                      QString::number(quint32(result), 16) + u')'};
    }
}

} // namespace

struct OcrEngine::Plugin {
    QMutex mutex;
    bool tried = false;
    HMODULE combase = nullptr;
    RoActivateInstanceFn activateInstance = nullptr;
    RoGetActivationFactoryFn activationFactory = nullptr;
    WindowsCreateStringFn createString = nullptr;
    WindowsDeleteStringFn deleteString = nullptr;
    WindowsGetStringRawBufferFn rawBuffer = nullptr;

    bool load() {
        QMutexLocker lock(&mutex);
        if (tried) {
            return activateInstance != nullptr;
        }
        tried = true;
        combase = LoadLibraryW(L"combase.dll");
        if (!combase) {
            return false;
        }
        const auto resolve = [this](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(combase, name));
        };
        auto activate = reinterpret_cast<RoActivateInstanceFn>(resolve("RoActivateInstance"));
        activationFactory =
            reinterpret_cast<RoGetActivationFactoryFn>(resolve("RoGetActivationFactory"));
        createString = reinterpret_cast<WindowsCreateStringFn>(resolve("WindowsCreateString"));
        deleteString = reinterpret_cast<WindowsDeleteStringFn>(resolve("WindowsDeleteString"));
        rawBuffer =
            reinterpret_cast<WindowsGetStringRawBufferFn>(resolve("WindowsGetStringRawBuffer"));
        if (activate && activationFactory && createString && deleteString && rawBuffer) {
            activateInstance = activate;
        }
        return activateInstance != nullptr;
    }

    // A class name as the runtime takes it.
    class Name {
    public:
        Name(const Plugin& plugin, const wchar_t* text)
            : m_plugin(plugin) {
            check(plugin.createString(text, UINT32(wcslen(text)), &m_string),
                  "WindowsCreateString");
        }
        ~Name() { m_plugin.deleteString(m_string); }
        Name(const Name&) = delete;
        Name& operator=(const Name&) = delete;
        HSTRING get() const { return m_string; }

    private:
        const Plugin& m_plugin;
        HSTRING m_string = nullptr;
    };

    template <class T> void factory(const wchar_t* className, const IID& iid, Ref<T>& out) const {
        const Name name(*this, className);
        check(activationFactory(name.get(), iid, out.putVoid()), "RoGetActivationFactory");
    }

    // Waits on this worker thread until the operation ends, then takes its result.
    template <class Result>
    static void await(IAsyncOperation<Result>* operation, Result* result, const char* step) {
        if (!operation) {
            throw Failure{QString::fromLatin1(step) + u" gave no operation"_s};
        }
        Ref<IAsyncInfo> info;
        check(operation->QueryInterface(kIidAsyncInfo, info.putVoid()), step);
        AsyncStatus status = Started;
        const ULONGLONG start = GetTickCount64();
        while (true) {
            check(info->get_Status(&status), step);
            if (status != Started) {
                break;
            }
            if (GetTickCount64() - start > kStepMillis) {
                info->Cancel();
                throw Failure{QString::fromLatin1(step) + u" timed out"_s};
            }
            Sleep(1);
        }
        if (status != Completed) {
            HRESULT error = E_FAIL;
            info->get_ErrorCode(&error);
            check(FAILED(error) ? error : E_FAIL, step);
        }
        check(operation->GetResults(result), step);
    }

    QString recognize(const QByteArray& bytes) const {
        // This worker's own apartment; a thread that has one keeps it.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        struct ComScope {
            bool owned;
            ~ComScope() {
                if (owned) {
                    CoUninitialize();
                }
            }
        } scope{SUCCEEDED(com)};

        Ref<IInspectable> streamObject;
        {
            const Name name(*this, L"Windows.Storage.Streams.InMemoryRandomAccessStream");
            check(activateInstance(name.get(), streamObject.put()), "InMemoryRandomAccessStream");
        }
        Ref<IRandomAccessStream> stream;
        check(streamObject->QueryInterface(kIidRandomAccessStream, stream.putVoid()),
              "IRandomAccessStream");
        Ref<IOutputStream> output;
        check(streamObject->QueryInterface(kIidOutputStream, output.putVoid()), "IOutputStream");

        Ref<IDataWriterFactory> writers;
        factory(L"Windows.Storage.Streams.DataWriter", kIidDataWriterFactory, writers);
        Ref<IDataWriter> writer;
        check(writers->CreateDataWriter(output.get(), writer.put()), "CreateDataWriter");
        check(writer->WriteBytes(UINT32(bytes.size()),
                                 reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()))),
              "WriteBytes");
        {
            Ref<IAsyncOperation<UINT32>> store;
            check(writer->StoreAsync(store.put()), "StoreAsync");
            UINT32 stored = 0;
            await(store.get(), &stored, "StoreAsync");
        }
        {
            // The stream stays open when the writer goes.
            Ref<IOutputStream> detached;
            check(writer->DetachStream(detached.put()), "DetachStream");
        }
        check(stream->Seek(0), "Seek");

        Ref<IBitmapDecoderStatics> decoders;
        factory(L"Windows.Graphics.Imaging.BitmapDecoder", kIidBitmapDecoderStatics, decoders);
        Ref<IBitmapDecoder> decoder;
        {
            Ref<IAsyncOperation<IBitmapDecoder*>> create;
            check(decoders->CreateAsync(stream.get(), create.put()), "BitmapDecoder.CreateAsync");
            await(create.get(), decoder.put(), "BitmapDecoder.CreateAsync");
        }
        Ref<IBitmapFrameWithSoftwareBitmap> frame;
        check(decoder->QueryInterface(kIidBitmapFrameWithSoftwareBitmap, frame.putVoid()),
              "IBitmapFrameWithSoftwareBitmap");
        Ref<ISoftwareBitmap> bitmap;
        {
            Ref<IAsyncOperation<ISoftwareBitmap*>> get;
            check(frame->GetSoftwareBitmapAsync(get.put()), "GetSoftwareBitmapAsync");
            await(get.get(), bitmap.put(), "GetSoftwareBitmapAsync");
        }

        Ref<IOcrEngineStatics> engines;
        factory(L"Windows.Media.Ocr.OcrEngine", kIidOcrEngineStatics, engines);
        Ref<IOcrEngine> engine;
        check(engines->TryCreateFromUserProfileLanguages(engine.put()),
              "TryCreateFromUserProfileLanguages");
        if (!engine) {
            throw Failure{u"Windows OCR language pack unavailable"_s};
        }
        Ref<IOcrResult> result;
        {
            Ref<IAsyncOperation<IOcrResult*>> recognition;
            check(engine->RecognizeAsync(bitmap.get(), recognition.put()), "RecognizeAsync");
            await(recognition.get(), result.put(), "RecognizeAsync");
        }
        HSTRING text = nullptr;
        check(result->get_Text(&text), "OcrResult.Text");
        UINT32 length = 0;
        const PCWSTR raw = text ? rawBuffer(text, &length) : nullptr;
        QString recognised = raw ? QString::fromWCharArray(raw, int(length)) : QString();
        if (text) {
            deleteString(text);
        }
        return recognised;
    }
};

QString OcrEngine::failureMessage() {
    return u"无法识别截图文字，请检查 Windows 中英语言包"_s;
}

OcrEngine::OcrEngine(QString)
    : m_plugin(std::make_unique<Plugin>()) {}

OcrEngine::~OcrEngine() = default;

bool OcrEngine::loaded() const {
    QMutexLocker lock(&m_plugin->mutex);
    return m_plugin->activateInstance != nullptr;
}

std::optional<QString> OcrEngine::recognize(const QByteArray& encoded, QString* reason) {
    if (!m_plugin->load()) {
        *reason = u"the Windows Runtime (combase.dll) is unavailable"_s;
        return std::nullopt;
    }
    try {
        return m_plugin->recognize(encoded);
    } catch (const Failure& failure) {
        *reason = failure.reason;
    } catch (...) {
        *reason = u"Windows OCR failed"_s;
    }
    return std::nullopt;
}

} // namespace lumo::platform
