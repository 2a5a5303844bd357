#include "app/startup/ui/tessaly.h"

#include "app/desktop/desktop_controller.h"
#include "app/store/clip_store.h"

#include <QLabel>
#include <QPainter>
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
    // The home screen (the library page) stands here; until it exists an empty box holds its
    // place on the backdrop.
    auto* home = new QWidget(this);
    home->setObjectName(u"homeScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(home);
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xfb));
    setPalette(backdrop);

    // Escape alone, key repeats included, anywhere in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    escape->setAutoRepeat(true);
    connect(escape, &QShortcut::activated, this, &Tessaly::escape);

    // Until the library page runs the main start-up, the desktop controller is initialised here
    // and its status message is shown in place of the page.
    auto* status = new QLabel(home);
    status->setObjectName(u"desktopStatus"_s);
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true);
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->addWidget(status);
    connect(m_controller, &DesktopController::changed, status, [status, controller = m_controller] {
        status->setText(controller->statusMessage().value_or(QString()));
    });
    startDetached(startDesktop(), {}, "desktop start-up");
}

Tessaly::~Tessaly() {
    delete m_controller; // it refers to the store
}

void Tessaly::escape() {
    if (m_controller->noteWindowMode()) {
        startDetached(m_controller->closeNote(), {}, "closing the note window");
        return;
    }
    startDetached(m_controller->hide(), {}, "hiding the window");
}

Task<> Tessaly::startDesktop() {
    QPointer<Tessaly> self = this;
    auto initializing = m_controller->initialize();
    co_await initializing;
    if (!self) {
        co_return;
    }
    // Hidden only when the tray icon is there to bring the window back.
    if (m_hidden && m_controller->trayReady()) {
        auto hiding = m_controller->hide();
        co_await hiding;
    } else {
        auto showing = m_controller->show();
        co_await showing;
    }
}

} // namespace lumo
