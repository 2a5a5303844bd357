#include "host/platform/native_desktop.h"

namespace lumo::platform {
namespace {

// A platform without global hotkeys, key state, pointer watching, a clipboard counter, clipboard
// announcements or a text fetch: every request that needs one fails, and the counter stays at 0.
class NullDesktop final : public NativeDesktop {
public:
    bool grabHotkey(int, int, int) override { return false; }
    void ungrabHotkey(int) override {}
    void watchKeys(const QList<int>&) override {}
    KeyState keyState() override { return {}; }
    bool watchButtonPresses(bool on) override { return !on; }
    qint64 clipboardRevision() override { return 0; }
    bool watchClipboard(bool on) override { return !on; }
    void fetchClipboardText(qsizetype,
                            std::function<void(std::optional<QByteArray>)> done) override {
        done(std::nullopt);
    }
    void setWindowClass(QWidget&, const QByteArray&) override {}
};

} // namespace

std::unique_ptr<NativeDesktop> createNullDesktop() {
    return std::make_unique<NullDesktop>();
}

} // namespace lumo::platform
