#pragma once

#include "app/core/async.h"
#include "app/core/json.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>

namespace lumo {

class ClipStore;

// One optional module as the extensions page lists it.
struct ExtensionDefinition {
    QString id;
    QString name;
    QString description;
};

// Installed and enabled flags of the four optional modules, and the translation source. Stored
// as one JSON object under the setting "extensions.v1". Every process builds its own controller;
// a process sees another one's changes at its next initialize().
class ExtensionController : public QObject {
    Q_OBJECT
public:
    static constexpr char16_t kSettingKey[] = u"extensions.v1";
    // Read only while "extensions.v1" does not exist yet.
    static constexpr char16_t kLegacySourceKey[] = u"translationSource";
    static constexpr char16_t kPackageFileName[] = u"screenshot.lumoc-ext";
    static constexpr qsizetype kMaxPackageBytes = 65536;
    // SHA-256 of the one official screenshot package (assets/extensions/screenshot.lumoc-ext).
    static constexpr char16_t kPackageDigest[] =
        u"f15d9a07ccf79e6f6afc6edd5d98140ec73b1262f521313e638960462985a02c";

    // In display order, which is also the order of the stored object.
    static const std::array<ExtensionDefinition, 4>& definitions();
    static bool isTranslationSource(const QString& source);

    // Holds the defaults (clipboard and translation installed and enabled, source "official");
    // reads nothing.
    explicit ExtensionController(ClipStore& store, QObject* parent = nullptr);

    // Loads the stored states. A stored value that is not a JSON object, or a module entry that
    // is not an object, fails with a FormatError and changes nothing.
    Task<> initialize();

    bool installed(const QString& id) const;
    // Installed and switched on. Unknown ids give false.
    bool enabled(const QString& id) const;
    const QString& translationSource() const { return m_translationSource; }

    Task<> setState(QString id, bool enabled, bool installed);
    Task<> setTranslationSource(QString source);
    // Checks size, digest and header of the screenshot package, keeps the file below the data
    // directory and marks the module installed and enabled.
    Task<> installLocalPackage(QByteArray bytes);

    // The current state in its stored form, keys in stored order.
    Json data() const;

Q_SIGNALS:
    // After every successful change and after initialize().
    void changed();

private:
    bool storesFiles() const;
    QString packageDirectory() const;
    Task<> write(Json data);

    ClipStore& m_store;
    QHash<QString, bool> m_installed;
    QHash<QString, bool> m_enabled;
    QString m_translationSource;
};

} // namespace lumo
