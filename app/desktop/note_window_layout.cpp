#include "app/desktop/note_window_layout.h"

#include "app/desktop/window_service.h"

#include <QSize>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QSize kMainMinimumSize(420, 500);
const QSize kNoteMinimumSize(520, 420);
const QSize kNoteSize(820, 620);

} // namespace

void NoteWindowLayout::remember(const WindowService& window) {
    m_wasVisible = window.isVisible();
    m_savedBounds = window.bounds();
}

void NoteWindowLayout::applyNote(WindowService& window) const {
    window.setTitle(QString::fromUtf16(kTitle));
    window.setMinimumSize(kNoteMinimumSize);
    window.setSize(kNoteSize);
    window.center();
    window.setAlwaysOnTop(true);
}

void NoteWindowLayout::restoreMain(WindowService& window) const {
    window.setTitle(u"Lumo"_s);
    window.setAlwaysOnTop(false);
    window.setMinimumSize(kMainMinimumSize);
    if (m_savedBounds) {
        window.setBounds(*m_savedBounds);
    }
}

} // namespace lumo
