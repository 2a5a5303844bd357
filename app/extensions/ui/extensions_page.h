#pragma once

#include "app/core/async.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumo {

class ActionRunner;
class ExtensionController;
class GlassSwitch;

// "插件中心": the four optional modules with their switches, install buttons, settings and
// shortcuts to the clipboard and the notepad, and the import of the screenshot package.
class ExtensionsPage : public QScrollArea {
    Q_OBJECT
public:
    // Asks the user for one package file; nothing when cancelled.
    using FilePicker = std::function<Task<std::optional<QString>>(QWidget* parent)>;

    explicit ExtensionsPage(ExtensionController& extensions, QWidget* parent = nullptr);

    // The status line of a module's card.
    static QString moduleStatus(const ExtensionController& extensions, const QString& id);

    // Replaces the system file picker (tests answer it themselves).
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }
    static Task<std::optional<QString>> systemFilePicker(QWidget* parent);
    // Where the system file picker opens: the official packages installed with Lumo. Set once
    // at start; the picker opens in its default place while this is unset or missing.
    static void setPackageDirectory(const QString& directory);

    bool busy() const;
    QString errorText() const { return m_error; }

    // Installs, removes, switches on or off one module: setState with the given flags.
    void setModuleState(const QString& id, bool installed, bool enabled);
    // The screenshot package import through the file picker.
    void importPackage();

Q_SIGNALS:
    void openSettings(const QString& id);
    void openClipboard();
    void openNotepad();
    // An update or import has ended (for tests and the busy display).
    void actionFinished();

private:
    struct Card {
        QLabel* status = nullptr;
        GlassSwitch* toggle = nullptr;
        QPushButton* install = nullptr;
        QPushButton* open = nullptr;
    };
    Task<> runImport(QString path);
    void setError(const QString& text);
    void redraw();

    QPointer<ExtensionController> m_extensions;
    ActionRunner* m_runner;
    FilePicker m_picker;
    bool m_picking = false;
    QString m_error;
    QLabel* m_errorLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QHash<QString, Card> m_cards;
};

} // namespace lumo
