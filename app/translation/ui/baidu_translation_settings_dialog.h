#pragma once

#include "app/core/async.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/translation/translation_settings.h"

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lumo {

class ActionRunner;
class SecretField;

// "百度翻译设置": edits the Baidu Translate credentials in the secure store.
// Loads when shown; closes with Accepted after a successful save and with
// kCancelled from its Cancel button. Loading and saving run through its runner, which blocks the
// form meanwhile and puts a failure in the error line.
class BaiduTranslationSettingsDialog : public GlassDialog {
    Q_OBJECT
public:
    static constexpr int kCancelled = 2;

    explicit BaiduTranslationSettingsDialog(BaiduTranslationSettings settings,
                                            QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const;
    // The error line under the fields; empty when there is none.
    QString errorText() const;
    void save();

private:
    Task<> load();
    Task<> store(BaiduTranslationConfig config);
    void showError(const QString& text);
    void updateState();

    BaiduTranslationSettings m_settings;
    QLineEdit* m_appId;
    SecretField* m_secretKey;
    QProgressBar* m_progress;
    QLabel* m_message;
    QPushButton* m_cancel;
    QPushButton* m_save;
    ActionRunner* m_runner;
    bool m_loading = false;
};

// Shows the dialog over parent: true after a successful save, false after
// Cancel, nothing when it was dismissed otherwise. Without settings, the
// system's secure store is used.
Task<std::optional<bool>>
openBaiduTranslationSettings(QWidget* parent,
                             std::optional<BaiduTranslationSettings> settings = {});

} // namespace lumo
