#pragma once
// The few Windows Runtime interfaces text recognition calls, declared from their published ABI:
// interface ids and the order of their methods (every method before the last one called is listed,
// so that each slot lands where the system's vtable has it). mingw-w64's headers declare none of
// them. Include only from the Windows backend, after <windows.h>.

#include <asyncinfo.h>
#include <hstring.h>
#include <inspectable.h>

// COM interfaces are released, never deleted: they have no virtual destructor by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace lumo::platform::winrt {

// A slot the host never calls; its signature does not matter, its place does.
#define LUMO_WINRT_UNUSED(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// Windows.Storage.Streams.IOutputStream
constexpr IID kIidOutputStream = {
    0x905a0fe6, 0xbc53, 0x11df, {0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda}};
struct IOutputStream : IInspectable {};

// Windows.Storage.Streams.IRandomAccessStream
constexpr IID kIidRandomAccessStream = {
    0x905a0fe1, 0xbc53, 0x11df, {0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda}};
struct IRandomAccessStream : IInspectable {
    LUMO_WINRT_UNUSED(get_Size);
    LUMO_WINRT_UNUSED(put_Size);
    LUMO_WINRT_UNUSED(GetInputStreamAt);
    LUMO_WINRT_UNUSED(GetOutputStreamAt);
    LUMO_WINRT_UNUSED(get_Position);
    virtual HRESULT STDMETHODCALLTYPE Seek(UINT64 position) = 0;
};

// Windows.Foundation.IAsyncOperation<T>: the result getter after the completion handler's pair.
template <class Result> struct IAsyncOperation : IInspectable {
    LUMO_WINRT_UNUSED(put_Completed);
    LUMO_WINRT_UNUSED(get_Completed);
    virtual HRESULT STDMETHODCALLTYPE GetResults(Result* results) = 0;
};

// Windows.Storage.Streams.IDataWriter
constexpr IID kIidDataWriter = {
    0x64b89265, 0xd341, 0x4922, {0xb3, 0x8a, 0xdd, 0x4a, 0xf8, 0x80, 0x8c, 0x4e}};
struct IDataWriter : IInspectable {
    LUMO_WINRT_UNUSED(get_UnstoredBufferLength);
    LUMO_WINRT_UNUSED(get_UnicodeEncoding);
    LUMO_WINRT_UNUSED(put_UnicodeEncoding);
    LUMO_WINRT_UNUSED(get_ByteOrder);
    LUMO_WINRT_UNUSED(put_ByteOrder);
    LUMO_WINRT_UNUSED(WriteByte);
    virtual HRESULT STDMETHODCALLTYPE WriteBytes(UINT32 length, BYTE* value) = 0;
    LUMO_WINRT_UNUSED(WriteBuffer);
    LUMO_WINRT_UNUSED(WriteBufferRange);
    LUMO_WINRT_UNUSED(WriteBoolean);
    LUMO_WINRT_UNUSED(WriteGuid);
    LUMO_WINRT_UNUSED(WriteInt16);
    LUMO_WINRT_UNUSED(WriteInt32);
    LUMO_WINRT_UNUSED(WriteInt64);
    LUMO_WINRT_UNUSED(WriteUInt16);
    LUMO_WINRT_UNUSED(WriteUInt32);
    LUMO_WINRT_UNUSED(WriteUInt64);
    LUMO_WINRT_UNUSED(WriteSingle);
    LUMO_WINRT_UNUSED(WriteDouble);
    LUMO_WINRT_UNUSED(WriteDateTime);
    LUMO_WINRT_UNUSED(WriteTimeSpan);
    LUMO_WINRT_UNUSED(WriteString);
    LUMO_WINRT_UNUSED(MeasureString);
    virtual HRESULT STDMETHODCALLTYPE StoreAsync(IAsyncOperation<UINT32>** operation) = 0;
    LUMO_WINRT_UNUSED(FlushAsync);
    LUMO_WINRT_UNUSED(DetachBuffer);
    virtual HRESULT STDMETHODCALLTYPE DetachStream(IOutputStream** stream) = 0;
};

// Windows.Storage.Streams.IDataWriterFactory
constexpr IID kIidDataWriterFactory = {
    0x338c67c2, 0x8b84, 0x4c2b, {0x9c, 0x50, 0x7b, 0x87, 0x67, 0x84, 0x7a, 0x1f}};
struct IDataWriterFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateDataWriter(IOutputStream* stream,
                                                       IDataWriter** writer) = 0;
};

// Windows.Graphics.Imaging.ISoftwareBitmap, only passed along.
struct ISoftwareBitmap : IInspectable {};

// Windows.Graphics.Imaging.IBitmapFrameWithSoftwareBitmap (a BitmapDecoder is one)
constexpr IID kIidBitmapFrameWithSoftwareBitmap = {
    0xfe287c9a, 0x420c, 0x4963, {0x87, 0xad, 0x69, 0x14, 0x36, 0xe0, 0x83, 0x83}};
struct IBitmapFrameWithSoftwareBitmap : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE
    GetSoftwareBitmapAsync(IAsyncOperation<ISoftwareBitmap*>** operation) = 0;
};

// Windows.Graphics.Imaging.IBitmapDecoder, only queried for the frame interface above.
struct IBitmapDecoder : IInspectable {};

// Windows.Graphics.Imaging.IBitmapDecoderStatics
constexpr IID kIidBitmapDecoderStatics = {
    0x438ccb26, 0xbcef, 0x4e95, {0xba, 0xd6, 0x23, 0xa8, 0x22, 0xe5, 0x8d, 0x01}};
struct IBitmapDecoderStatics : IInspectable {
    LUMO_WINRT_UNUSED(get_BmpDecoderId);
    LUMO_WINRT_UNUSED(get_JpegDecoderId);
    LUMO_WINRT_UNUSED(get_PngDecoderId);
    LUMO_WINRT_UNUSED(get_TiffDecoderId);
    LUMO_WINRT_UNUSED(get_GifDecoderId);
    LUMO_WINRT_UNUSED(get_JpegXRDecoderId);
    LUMO_WINRT_UNUSED(get_IcoDecoderId);
    LUMO_WINRT_UNUSED(GetDecoderInformationEnumerator);
    virtual HRESULT STDMETHODCALLTYPE CreateAsync(IRandomAccessStream* stream,
                                                  IAsyncOperation<IBitmapDecoder*>** operation) = 0;
};

// Windows.Media.Ocr.IOcrResult
struct IOcrResult : IInspectable {
    LUMO_WINRT_UNUSED(get_Lines);
    LUMO_WINRT_UNUSED(get_TextAngle);
    virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* text) = 0;
};

// Windows.Media.Ocr.IOcrEngine
struct IOcrEngine : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap,
                                                     IAsyncOperation<IOcrResult*>** operation) = 0;
};

// Windows.Media.Ocr.IOcrEngineStatics
constexpr IID kIidOcrEngineStatics = {
    0x5bffa85a, 0x3384, 0x3540, {0x99, 0x40, 0x69, 0x91, 0x20, 0xd4, 0x28, 0xa8}};
struct IOcrEngineStatics : IInspectable {
    LUMO_WINRT_UNUSED(get_MaxImageDimension);
    LUMO_WINRT_UNUSED(get_AvailableRecognizerLanguages);
    LUMO_WINRT_UNUSED(IsLanguageSupported);
    LUMO_WINRT_UNUSED(TryCreateFromLanguage);
    virtual HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** engine) = 0;
};

#undef LUMO_WINRT_UNUSED

// Windows.Foundation.IAsyncInfo, which every asynchronous operation also is.
constexpr IID kIidAsyncInfo = {
    0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

} // namespace lumo::platform::winrt

#pragma GCC diagnostic pop
