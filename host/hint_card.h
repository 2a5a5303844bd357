#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace lumo {

namespace platform {
class NativeDesktop;
}

// One row of the shortcut hint: the id sent back when it is clicked and its label ("截图  Ctrl +
// Shift + Q": title, two spaces, key part).
struct HintEntry {
    QString id;
    QString label;
};

// The window of the shortcut hint card as the hint service drives it: always on top, never
// activated, 392 × (114 + 49 × entries) physical pixels, at the top-left corner of the primary
// screen's work area 18 physical pixels in. Its look and hit test are HintOverlay's (portable);
// each platform shows it its own way (the toolkit's translucent window; on Windows a layered
// window of the class "lumoC.ShortcutHint" owned by the main window).
class HintCard {
public:
    virtual ~HintCard() = default;

    virtual void setContent(QList<HintEntry> entries, int modifierKey) = 0;
    virtual const QList<HintEntry>& entries() const = 0;
    // Takes the backdrop under the card, paints and shows it without activating it.
    virtual void showOnPrimaryScreen() = 0;
    virtual void hideCard() = 0;
    virtual bool isShown() const = 0;

    // The picture last handed to the window and the backdrop capture it was painted on (empty
    // when the opaque fill was used), for tests and benchmarks.
    virtual QImage frame() const = 0;
    virtual QImage backdrop() const = 0;

    // Called from the event loop after the left button went up over a row.
    std::function<void(int row)> onRowClicked;
};

// The card of this platform. owner: the main window, which owns the card's window where the
// platform knows owned windows.
std::unique_ptr<HintCard> createHintCard(platform::NativeDesktop& desktop, QWidget& owner);

} // namespace lumo
