#pragma once

#include "app/core/async.h"
#include "app/startup/storage_location.h"

#include <QWidget>

#include <memory>

namespace lumo {

class ClipStore;
class DesktopController;
class LibraryPage;

// The application root of main mode: holds the store, the storage location, the desktop
// controller and the hidden flag for the screens below it, shows the library page on the shared
// backdrop, and binds Escape above everything.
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
    LibraryPage& page() const { return *m_page; }

private:
    void escape();
    // Initialises the desktop controller, then shows or hides the window.

    std::unique_ptr<ClipStore> m_store;
    StorageLocation m_location;
    DesktopController* m_controller; // child of this widget, destroyed before the store
    bool m_hidden;
    LibraryPage* m_page = nullptr; // below the backdrop; deleted before controller and store
};

} // namespace lumo
