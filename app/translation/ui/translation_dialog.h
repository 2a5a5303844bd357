#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_provider.h"
#include "app/translation/translation_result.h"
#include "app/translation/translation_settings.h"

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace lumo {

class ActionRunner;
class DesktopChannel;
class ExtensionController;
class SnackBar;

// What the translation dialog works with. The account translation is optional: without it the
// account provider answers that it is not set up.
struct TranslationServices {
    TranslationSettings chatSettings;
    BaiduTranslationSettings baiduSettings;
    QUrl baiduEndpoint;
    ExtensionController* extensions = nullptr; // the default provider; may be null
    DesktopChannel* channel = nullptr;         // text recognition of images; may be null
    // The account's provider for one attempt (an AccountTranslation over the window's account).
    std::function<std::unique_ptr<TranslationProvider>()> account;
    std::function<QString()> newTaskKey;
};

// The translation dialog: the editable original beside its translation, the provider, the two
// languages, and buttons to translate again, copy and close. It translates as soon as it starts
// and again when the provider, a language or the settings change. Only the newest translation may
// change what it shows; starting another one cancels the one before. Every attempt goes to a
// fresh TranslationProvider for the chosen provider, which the next action closes.
class TranslationDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 600;
    static constexpr int kImagePreviewHeight = 560; // the window height that leaves room for it
    static constexpr int kImagePreviewPixels = 96;  // the preview's height, logical pixels

    TranslationDialog(Clip clip, TranslationServices services, QWidget* parent = nullptr);
    ~TranslationDialog() override;

    // Text recognition of an image without text, then the configuration, then a translation.
    void start();
    // As the button, Ctrl+Enter and the automatic calls do.
    void translate();
    void chooseProvider(const QString& provider);
    void chooseSource(const QString& code);
    void chooseTarget(const QString& code);

    QString provider() const { return m_provider; }
    QString source() const { return m_source; }
    QString target() const { return m_target; }
    bool busy() const { return m_busy; }
    bool edited() const { return m_edited; }
    std::optional<TranslationResult> result() const { return m_result; }
    QString message() const { return m_message; }
    QString requestKey() const { return m_requestKey; }

Q_SIGNALS:
    void closeRequested();
    // After every change of what the dialog shows.
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildTopBar(QBoxLayout* column);
    void buildLanguages(QBoxLayout* column);
    void buildPanes(QBoxLayout* column);
    void buildBottomBar(QBoxLayout* column);
    void fillLanguageLists();
    void render();
    void updateLayout();
    void updatePreview();

    Task<> prepare();
    Task<> load();
    Task<> run(int generation);
    Clip translationInput() const;
    // The provider for the next attempt; null when it is not set up (see unavailableSentence).
    std::unique_ptr<TranslationProvider> makeProvider() const;
    QString unavailableSentence() const;
    Task<TranslationResult> translateWith(Clip input, int generation);
    Task<> openSettings();
    void cancelRunning();
    // Makes the running translation obsolete: a new generation, no request key, not busy.
    void abandonRunning();
    void inputEdited();
    void copyResult();
    void switchProvider(const QString& provider, bool loadAfter);

    Clip m_clip;
    QPixmap m_picture; // the image clip's picture, as decoded
    TranslationServices m_services;
    QString m_provider;
    QString m_source = QStringLiteral("auto");
    QString m_target;
    bool m_targetChosen = false;
    std::optional<TranslationConfig> m_chatConfig;
    std::optional<BaiduTranslationConfig> m_baiduConfig;
    std::optional<TranslationResult> m_result;
    QString m_message;
    bool m_busy = false;
    bool m_edited = false;
    int m_generation = 0;
    QString m_requestKey;
    std::unique_ptr<TranslationProvider> m_running; // the newest attempt's provider
    ActionRunner* m_runner = nullptr;
    bool m_filling = false;
    bool m_settingInput = false;

    QToolButton* m_providerButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QComboBox* m_sourceList = nullptr;
    QComboBox* m_targetList = nullptr;
    QBoxLayout* m_panes = nullptr;
    QLabel* m_editedTag = nullptr;
    QLabel* m_image = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QLabel* m_previousTag = nullptr;
    QProgressBar* m_progress = nullptr;
    QTextBrowser* m_output = nullptr;
    QLabel* m_notes = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_translate = nullptr;
    SnackBar* m_snack = nullptr;
};

} // namespace lumo
