#include "app/startup/ui/tessaly.h"

#include "app/desktop/desktop_controller.h"
#include "app/library/ui/library_page.h"
#include "app/session/main_session.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_theme.h"

#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

Tessaly::Tessaly(std::unique_ptr<ClipStore> store, StorageLocation location,
                 DesktopController* controller, bool hidden, QWidget* parent)
    : QWidget(parent)
    , m_store(std::move(store))
    , m_location(std::move(location))
    , m_controller(controller)
    , m_hidden(hidden) {
    setObjectName(u"tessaly"_s);
    m_controller->setParent(this);
    // The main session owns the services; the library page, the root's one page, shows it on the
    // shared backdrop in the light theme.
    m_session = std::make_unique<MainSession>(*m_store, m_location, *m_controller, m_hidden);
    GlassTheme::light().apply(this);
    m_page = new LibraryPage(*m_session);
    auto* backdrop = new GlassBackdrop(m_page, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backdrop);

    // Escape alone, key repeats included, anywhere in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    escape->setAutoRepeat(true);
    connect(escape, &QShortcut::activated, this, &Tessaly::escape);

    // Started now, not when first shown: a hidden start records the clipboard too.
    m_session->start();
}

Tessaly::~Tessaly() {
    // The page shows the session; the session refers to the controller and the store, the
    // controller to the store.
    delete m_page;
    m_session.reset();
    delete m_controller;
}

void Tessaly::escape() {
    if (m_controller->noteWindowMode()) {
        startDetached(m_controller->closeNote(), {}, "closing the note window");
        return;
    }
    startDetached(m_controller->hide(), {}, "hiding the window");
}

} // namespace lumo
