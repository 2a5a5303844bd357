#pragma once

#include <QRect>

#include <optional>

namespace lumo {

class WindowService;

// The main window's layout while it serves as the note window, and the layout it returns to:
// remember() notes the main window's bounds and visibility, applyNote() makes it the centred,
// always-on-top note window, restoreMain() gives back title, stacking, minimum size and bounds.
class NoteWindowLayout {
public:
    static constexpr char16_t kTitle[] = u"Lumo · 记事本";

    void remember(const WindowService& window);
    void applyNote(WindowService& window) const;
    void restoreMain(WindowService& window) const;

    const std::optional<QRect>& savedBounds() const { return m_savedBounds; }
    bool wasVisible() const { return m_wasVisible; }

private:
    std::optional<QRect> m_savedBounds;
    bool m_wasVisible = false;
};

} // namespace lumo
