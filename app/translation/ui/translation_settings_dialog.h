#pragma once

#include "app/core/async.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/translation/translation_settings.h"

#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace lumo {

class ActionRunner;
class GlassSwitch;
class SecretField;

// "大模型 API 设置": edits the chat-completion configuration in the secure
// store. Loads when shown; closes with Accepted after a successful save and
// with kCancelled from its Cancel button. Loading and saving run through its runner, which blocks
// the form meanwhile and puts a failure in the error line.
class TranslationSettingsDialog : public GlassDialog {
    Q_OBJECT
public:
    static constexpr int kCancelled = 2;

    explicit TranslationSettingsDialog(TranslationSettings settings, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const;
    bool hasLoaded() const { return m_loaded; }
    // The error line under the fields; empty when there is none.
    QString errorText() const;

    // Starts loading the stored configuration (done once on construction).
    void reload();
    void save();
    // Fills the vendor's default endpoint, model, maximum and image switch.
    void useDefaults();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitForm();
    Task<> load();
    Task<> store(TranslationConfig config);
    void endpointEdited(const QString& text);
    void showError(const QString& text);
    void updateState();

    TranslationSettings m_settings;
    QScrollArea* m_scroll;
    QProgressBar* m_progress;
    QPushButton* m_defaults;
    QLineEdit* m_endpoint;
    QLineEdit* m_model;
    SecretField* m_token;
    QLineEdit* m_maxTokens;
    GlassSwitch* m_vision;
    QLabel* m_message;
    QPushButton* m_reload;
    QPushButton* m_cancel;
    QPushButton* m_save;
    ActionRunner* m_runner;
    QString m_origin;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_loadFailed = false;
};

// Shows the dialog over parent: true after a successful save, false after
// Cancel, nothing when it was dismissed otherwise. Without settings, the
// system's secure store is used.
Task<std::optional<bool>> openTranslationSettings(QWidget* parent,
                                                  std::optional<TranslationSettings> settings = {});

} // namespace lumo
