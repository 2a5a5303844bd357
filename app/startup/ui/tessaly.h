#pragma once

#include "app/core/async.h"
#include "app/startup/storage_location.h"

#include <QWidget>

#include <memory>

namespace lumo {

class ClipStore;
class DesktopController;
class LibraryPage;
class MainSession;

// The application root of main mode: holds the store, the storage location, the desktop
// controller and the hidden flag, creates the main session over them and starts it, shows the
// library page over the session on the shared backdrop, and binds Escape above everything.
class Tessaly : public QWidget {
    Q_OBJECT
public:
    Tessaly(std::unique_ptr<ClipStore> store, StorageLocation location,
            DesktopController* controller, bool hidden, QWidget* parent = nullptr);
    ~Tessaly() override;

    ClipStore& store() const { return *m_store; }
    const StorageLocation& location() const { return m_location; }
    DesktopController& controller() const { return *m_controller; }
    bool hidden() const { return m_hidden; }
    MainSession& session() const { return *m_session; }
    LibraryPage& page() const { return *m_page; }

private:
    void escape();

    std::unique_ptr<ClipStore> m_store;
    StorageLocation m_location;
    DesktopController* m_controller; // child of this widget, destroyed before the store
    bool m_hidden;
    std::unique_ptr<MainSession> m_session; // after the page, before controller and store go
    LibraryPage* m_page = nullptr;          // below the backdrop; deleted before the session
};

} // namespace lumo
