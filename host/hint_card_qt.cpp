// The hint card as the toolkit's own translucent window, with the window class name the platform
// gives it.

#include "host/hint_card.h"
#include "host/hint_overlay.h"
#include "host/platform/native_desktop.h"

namespace lumo {

std::unique_ptr<HintCard> createHintCard(platform::NativeDesktop& desktop, QWidget&) {
    auto overlay = std::make_unique<HintOverlay>();
    overlay->winId(); // the native window exists from now on, hidden
    desktop.setWindowClass(*overlay, QByteArrayLiteral("lumoC.ShortcutHint"));
    HintOverlay* card = overlay.get();
    QObject::connect(card, &HintOverlay::rowClicked, card, [card](int row) {
        if (card->onRowClicked) {
            card->onRowClicked(row);
        }
    });
    return overlay;
}

} // namespace lumo
