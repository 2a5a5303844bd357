#include "host/platform/native_desktop.h"

#include <windows.h>

namespace lumo::platform {
namespace {

// The Windows desktop. The clipboard counter is the system's sequence number, counted from this
// object's creation.
class Win32Desktop final : public NativeDesktop {
public:
    Win32Desktop()
        : m_firstSequence(GetClipboardSequenceNumber()) {}

    bool grabHotkey(int, int, int) override { return false; }
    void ungrabHotkey(int) override {}
    void watchKeys(const QList<int>&) override {}
    KeyState keyState() override { return {}; }
    bool watchButtonPresses(bool on) override { return !on; }
    qint64 clipboardRevision() override {
        // The sequence number is a DWORD that wraps; the difference stays right across the wrap.
        return qint64(DWORD(GetClipboardSequenceNumber() - m_firstSequence));
    }
    void fetchClipboardText(qsizetype,
                            std::function<void(std::optional<QByteArray>)> done) override {
        // The toolkit reads CF_UNICODETEXT itself.
        done(std::nullopt);
    }
    void setWindowClass(QWidget&, const QByteArray&) override {}

private:
    DWORD m_firstSequence;
};

} // namespace

std::unique_ptr<NativeDesktop> createNativeDesktop() {
    return std::make_unique<Win32Desktop>();
}

} // namespace lumo::platform
