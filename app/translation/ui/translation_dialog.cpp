#include "app/translation/ui/translation_dialog.h"

#include "app/account/account_api_exception.h"
#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/theme/ui/glass_combo_box.h"
#include "app/theme/ui/glass_panel.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"
#include "app/theme/ui/snack_bar.h"
#include "app/translation/baidu_translation_client.h"
#include "app/translation/chat_completion.h"
#include "app/translation/translation_client.h"
#include "app/translation/translation_languages.h"
#include "app/translation/ui/baidu_translation_settings_dialog.h"
#include "app/translation/ui/translation_settings_dialog.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kOfficial = u"official"_s;
const QString kOwn = u"own"_s;
const QString kBaidu = u"baidu"_s;

const QString kLoadFailed = u"无法读取翻译配置，请先检查设置"_s;
const QString kNoInput = u"请输入要翻译的原文"_s;
const QString kNoChatConfig = u"请先配置大模型 API"_s;
const QString kNoBaiduConfig = u"请先配置百度翻译"_s;
const QString kNoImageData = u"图片数据不可用"_s;
const QString kNoRecognition = u"当前设备暂不支持图片识字，请使用大模型翻译"_s;
const QString kNoTextFound = u"图片中没有识别到文字"_s;
const QString kCancelled = u"翻译请求已取消"_s;
const QString kAccountNotConfigured = u"账号翻译服务尚未配置，可切换百度翻译或自定义大模型"_s;
const QString kUnfinished = u"翻译未完成，请检查接口兼容性或重试"_s;
const QString kSourceNotSaved = u"默认来源未保存，本次选择仍可使用"_s;
const QString kPreparing = u"正在准备翻译…"_s;
const QString kCopied = u"译文已复制"_s;
constexpr int kCopiedMillis = 4000;

QString providerLabel(const QString& provider) {
    if (provider == kBaidu) {
        return u"百度翻译"_s;
    }
    if (provider == kOwn) {
        return u"大模型"_s;
    }
    return u"账号翻译"_s;
}

bool offered(const QString& provider, const QString& code) {
    if (provider == kBaidu) {
        return code == u"auto"_s || code == u"zh-CN"_s || code == u"en"_s;
    }
    if (provider == kOfficial) {
        return code != u"zh-TW"_s && code != u"vi"_s;
    }
    return true;
}

QString accountMessage(const AccountApiException& error) {
    if (error.code() == u"PROVIDER_NOT_CONFIGURED"_s) {
        return kAccountNotConfigured;
    }
    if (error.code() == u"QUOTA_EXHAUSTED"_s) {
        return u"账号翻译额度已用完，可切换百度翻译或自定义大模型"_s;
    }
    if (error.code() == u"REQUEST_IN_PROGRESS"_s) {
        return u"翻译仍在处理中，请稍后重试"_s;
    }
    return error.message();
}

Clip textClip(const Clip& from, const QString& text) {
    Clip clip = from;
    clip.kind = u"text"_s;
    clip.text = text;
    clip.image.reset();
    return clip;
}

// A pane of the dialog: a glass card whose heading row holds the title and a state tag; the tag
// is returned in *tag.
GlassPanel* pane(const QString& name, const QString& title, const QString& tagText,
                 const QString& tagName, QLabel** tag, QWidget* parent) {
    auto* panel = new GlassPanel(GlassTheme::kCardRadius, 14, 24, parent);
    panel->setObjectName(name);
    panel->layout()->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(roleLabel(title, u"heading"_s, panel));
    *tag = roleLabel(tagText, u"tag"_s, panel);
    (*tag)->setObjectName(tagName);
    head->addWidget(*tag);
    head->addStretch(1);
    panel->layout()->addItem(head);
    return panel;
}

} // namespace

TranslationDialog::TranslationDialog(Clip clip, TranslationServices services, QWidget* parent)
    : QWidget(parent)
    , m_clip(std::move(clip))
    , m_services(std::move(services)) {
    setObjectName(u"translationDialog"_s);
    // Not blocking input: editing the text or picking a language while a translation runs
    // cancels it, and Ctrl+Enter restarts it. Translations end on the dialog's own generation
    // check; the runner runs the settings button and gives every failure its sentence.
    m_runner = new ActionRunner(nullptr, kUnfinished, this);
    connect(m_runner, &ActionRunner::failed, this, [this](const QString& message) {
        m_message = message;
        render();
    });
    m_provider = m_services.extensions ? m_services.extensions->translationSource() : kOfficial;
    if (m_provider != kOwn && m_provider != kBaidu) {
        m_provider = kOfficial;
    }
    m_target = suggestedTranslationTarget(m_clip);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(14);
    buildTopBar(column);
    buildLanguages(column);
    buildPanes(column);
    buildBottomBar(column);
    m_snack = new SnackBar(this);

    // An image opens with an empty field: its text is recognised when the dialog starts.
    if (m_clip.kind != u"image"_s) {
        m_settingInput = true;
        m_input->setPlainText(m_clip.text);
        m_settingInput = false;
    }
    render();
}

TranslationDialog::~TranslationDialog() {
    cancelRunning();
}

void TranslationDialog::buildTopBar(QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(roleLabel(u"翻译"_s, u"title"_s, this));
    row->addStretch(1);

    m_providerButton = new QToolButton(this);
    m_providerButton->setObjectName(u"provider"_s);
    m_providerButton->setToolTip(u"翻译来源"_s);
    m_providerButton->setPopupMode(QToolButton::InstantPopup);
    m_providerButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_providerButton->setCursor(Qt::PointingHandCursor);
    m_providerButton->setProperty("variant", u"pill"_s);
    auto* menu = new QMenu(m_providerButton);
    const QList<std::pair<QString, QString>> entries{
        {kOfficial, u"账号翻译"_s}, {kOwn, u"自定义大模型"_s}, {kBaidu, u"百度翻译"_s}};
    for (const auto& [provider, label] : entries) {
        QAction* action = menu->addAction(label);
        action->setData(provider);
        connect(action, &QAction::triggered, this, [this, id = provider] { chooseProvider(id); });
    }
    m_providerButton->setMenu(menu);
    row->addWidget(m_providerButton);

    m_settingsButton = new QToolButton(this);
    m_settingsButton->setObjectName(u"settings"_s);
    m_settingsButton->setText(u"设置"_s);
    m_settingsButton->setCursor(Qt::PointingHandCursor);
    m_settingsButton->setProperty("variant", u"pill"_s);
    connect(m_settingsButton, &QToolButton::clicked, this,
            [this] { m_runner->run([this] { return openSettings(); }); });
    row->addWidget(m_settingsButton);
    column->addLayout(row);
}

void TranslationDialog::buildLanguages(QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    const auto addList = [&](const QString& label, const QString& name) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(6);
        cell->addWidget(roleLabel(label, u"muted"_s, this));
        auto* list = new GlassComboBox(this);
        list->setObjectName(name);
        list->setCursor(Qt::PointingHandCursor);
        cell->addWidget(list);
        row->addLayout(cell, 1);
        return list;
    };
    m_sourceList = addList(u"原文语言"_s, u"sourceLanguage"_s);
    m_targetList = addList(u"译文语言"_s, u"targetLanguage"_s);
    connect(m_sourceList, &QComboBox::activated, this,
            [this](int index) { chooseSource(m_sourceList->itemData(index).toString()); });
    connect(m_targetList, &QComboBox::activated, this,
            [this](int index) { chooseTarget(m_targetList->itemData(index).toString()); });
    column->addLayout(row);
}

void TranslationDialog::buildPanes(QBoxLayout* column) {
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panes->setSpacing(14);

    GlassPanel* input = pane(u"inputPane"_s, u"原文 · 可直接修改"_s, u"待重新翻译"_s,
                             u"editedTag"_s, &m_editedTag, this);
    m_image = new QLabel(input);
    m_image->setObjectName(u"imagePreview"_s);
    m_image->setFixedHeight(kImagePreviewPixels);
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (m_clip.kind == u"image"_s && m_clip.image && !m_clip.image->isEmpty()) {
        m_picture.loadFromData(*m_clip.image);
    }
    updatePreview();
    input->layout()->addWidget(m_image);
    m_input = new QPlainTextEdit(input);
    m_input->setObjectName(u"input"_s);
    m_input->setProperty("variant", u"field"_s);
    m_input->setPlaceholderText(u"在这里修改原文，然后点击重新翻译"_s);
    m_input->installEventFilter(this);
    connect(m_input, &QPlainTextEdit::textChanged, this, &TranslationDialog::inputEdited);
    input->layout()->addWidget(m_input);
    m_panes->addWidget(input, 1);

    GlassPanel* output =
        pane(u"resultPane"_s, u"译文"_s, u"上次结果"_s, u"previousTag"_s, &m_previousTag, this);
    m_progress = new QProgressBar(output);
    m_progress->setObjectName(u"progress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    output->layout()->addWidget(m_progress);
    m_output = new QTextBrowser(output);
    m_output->setObjectName(u"output"_s);
    m_output->setProperty("variant", u"field"_s);
    m_output->setOpenLinks(false);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output->layout()->addWidget(m_output);
    m_panes->addWidget(output, 1);

    column->addLayout(m_panes, 1);
    m_notes = roleLabel(QString(), u"muted"_s, this);
    m_notes->setObjectName(u"notes"_s);
    m_notes->setWordWrap(true);
    column->addWidget(m_notes);
}

void TranslationDialog::buildBottomBar(QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* hint = roleLabel(u"修改左侧原文后，可按 Ctrl/⌘ + Enter 重新翻译"_s, u"faint"_s, this);
    hint->setWordWrap(true);
    row->addWidget(hint, 1);
    auto* close = new QPushButton(u"关闭"_s, this);
    close->setObjectName(u"close"_s);
    connect(close, &QPushButton::clicked, this, &TranslationDialog::closeRequested);
    row->addWidget(close);
    m_copy = new QPushButton(u"复制译文"_s, this);
    m_copy->setObjectName(u"copy"_s);
    connect(m_copy, &QPushButton::clicked, this, &TranslationDialog::copyResult);
    row->addWidget(m_copy);
    m_translate = new QPushButton(this);
    m_translate->setObjectName(u"translate"_s);
    m_translate->setProperty("variant", u"primary"_s);
    connect(m_translate, &QPushButton::clicked, this, &TranslationDialog::translate);
    row->addWidget(m_translate);
    for (auto* button : {close, m_copy, m_translate}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(36);
    }
    column->addLayout(row);
}

void TranslationDialog::fillLanguageLists() {
    m_filling = true;
    const auto fill = [this](QComboBox* list, bool sources, const QString& current) {
        list->clear();
        for (const TranslationLanguage& language : translationLanguages()) {
            if ((!sources && language.code == u"auto"_s) || !offered(m_provider, language.code)) {
                continue;
            }
            list->addItem(language.name, language.code);
        }
        list->setCurrentIndex(qMax(0, list->findData(current)));
    };
    fill(m_sourceList, true, m_source);
    fill(m_targetList, false, m_target);
    m_filling = false;
}

void TranslationDialog::render() {
    m_providerButton->setText(providerLabel(m_provider) + u"  ▾"_s);
    m_settingsButton->setToolTip(m_provider == kBaidu ? u"百度翻译设置"_s : u"API 设置"_s);
    fillLanguageLists();
    m_editedTag->setVisible(m_edited);
    m_previousTag->setVisible(m_edited && m_result.has_value());
    m_image->setVisible(!m_image->pixmap().isNull() && height() >= kImagePreviewHeight);

    m_progress->setVisible(m_busy);
    const QString tone = m_message.isEmpty() || m_busy ? QString() : u"error"_s;
    if (m_output->property("tone").toString() != tone) {
        m_output->setProperty("tone", tone);
        m_output->style()->unpolish(m_output);
        m_output->style()->polish(m_output);
    }
    if (m_busy) {
        m_output->clear();
    } else if (!m_message.isEmpty()) {
        m_output->setPlainText(m_message);
    } else if (m_result) {
        m_output->setPlainText(m_result->translation);
    } else {
        m_output->setPlainText(kPreparing);
    }

    QStringList notes;
    if (m_result && m_result->truncated) {
        notes << u"输出达到 Token 上限，译文可能不完整；可调高上限后重译。"_s;
    }
    if (m_result && m_result->totalTokens) {
        notes << u"本次使用 %1 Token"_s.arg(*m_result->totalTokens);
    }
    m_notes->setText(notes.join(u"  ·  "_s));
    m_notes->setVisible(!notes.isEmpty());

    m_copy->setEnabled(m_result.has_value());
    m_translate->setText(m_result ? u"重新翻译"_s : u"翻译"_s);
    m_translate->setEnabled(!m_busy && !(m_provider == kOwn && !m_chatConfig) &&
                            !(m_provider == kBaidu && !m_baiduConfig));
    Q_EMIT stateChanged();
}

void TranslationDialog::updatePreview() {
    if (m_picture.isNull()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (!m_image->pixmap().isNull() && qFuzzyCompare(m_image->pixmap().devicePixelRatio(), ratio)) {
        return;
    }
    // Scaled to the screen's pixels and marked with their ratio: 96 logical pixels high, sharp.
    QPixmap preview =
        m_picture.scaledToHeight(qRound(kImagePreviewPixels * ratio), Qt::SmoothTransformation);
    preview.setDevicePixelRatio(ratio);
    m_image->setPixmap(preview);
}

void TranslationDialog::updateLayout() {
    m_panes->setDirection(width() >= kSideBySideWidth ? QBoxLayout::LeftToRight
                                                      : QBoxLayout::TopToBottom);
    m_image->setVisible(!m_image->pixmap().isNull() && height() >= kImagePreviewHeight);
}

void TranslationDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

void TranslationDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown on its screen only now: the preview follows that screen's pixel ratio.
    updatePreview();
    updateLayout();
}

bool TranslationDialog::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) {
        updatePreview();
    }
    return QWidget::event(event);
}

bool TranslationDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            translate();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Q_EMIT closeRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TranslationDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        translate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TranslationDialog::start() {
    startDetached(prepare(), {}, "preparing the translation");
}

Task<> TranslationDialog::prepare() {
    QPointer<TranslationDialog> self(this);
    if (m_clip.kind == u"image"_s && m_input->toPlainText().trimmed().isEmpty() &&
        m_services.channel && m_clip.image && !m_clip.image->isEmpty()) {
        try {
            auto recognising =
                m_services.channel->invoke(channel::method::kOcrImage, *m_clip.image);
            const QVariant answer = co_await recognising;
            const QString text = answer.toString().trimmed();
            if (self && !text.isEmpty()) {
                m_settingInput = true;
                m_input->setPlainText(text);
                m_settingInput = false;
                m_target = suggestedTranslationTarget(textClip(m_clip, text));
                render();
            }
        } catch (...) {
            // Without recognition the image itself is translated.
        }
        if (!self) {
            co_return;
        }
    }
    auto loading = load();
    co_await loading;
}

Task<> TranslationDialog::load() {
    QPointer<TranslationDialog> self(this);
    const QString provider = m_provider;
    bool loaded = false;
    try {
        if (provider == kBaidu) {
            auto reading = m_services.baiduSettings.load();
            BaiduTranslationConfig config = co_await reading;
            if (!self) {
                co_return;
            }
            // Nothing stored reads as an empty configuration: there is none yet.
            if (config.appId.isEmpty() && config.secretKey.isEmpty()) {
                m_baiduConfig.reset();
            } else {
                m_baiduConfig = std::move(config);
            }
        } else {
            auto reading = m_services.chatSettings.load();
            TranslationConfig config = co_await reading;
            if (!self) {
                co_return;
            }
            m_chatConfig = std::move(config);
        }
        loaded = true;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (!loaded && provider == kOfficial) {
        // The account does not need the chat configuration.
        m_chatConfig = TranslationConfig::defaults();
        loaded = true;
    }
    if (!loaded) {
        m_message = kLoadFailed;
        render();
        co_return;
    }
    translate();
}

void TranslationDialog::cancelRunning() {
    if (m_running) {
        m_running->close();
    }
}

std::unique_ptr<TranslationProvider> TranslationDialog::makeProvider() const {
    if (m_provider == kOwn) {
        return m_chatConfig ? std::make_unique<TranslationClient>(*m_chatConfig) : nullptr;
    }
    if (m_provider == kBaidu) {
        return m_baiduConfig ? std::make_unique<BaiduTranslationClient>(m_services.baiduEndpoint,
                                                                        *m_baiduConfig)
                             : nullptr;
    }
    return m_services.account ? m_services.account() : nullptr;
}

QString TranslationDialog::unavailableSentence() const {
    if (m_provider == kOwn) {
        return kNoChatConfig;
    }
    if (m_provider == kBaidu) {
        return kNoBaiduConfig;
    }
    return kAccountNotConfigured;
}

void TranslationDialog::translate() {
    const int generation = ++m_generation;
    cancelRunning();
    // A running translation may outlive its provider: it then fails, and is not current.
    m_running = makeProvider();
    m_busy = true;
    m_message.clear();
    m_result.reset();
    render();
    startDetached(run(generation), {}, "translating");
}

Task<> TranslationDialog::run(int generation) {
    QPointer<TranslationDialog> self(this);
    const auto current = [&] { return self && m_generation == generation; };
    try {
        auto translating = translateWith(translationInput(), generation);
        TranslationResult result = co_await translating;
        if (!self) {
            co_return;
        }
        m_requestKey.clear();
        if (current()) {
            m_result = std::move(result);
            m_edited = false;
        }
    } catch (const AccountApiException& error) {
        if (current()) {
            m_message = accountMessage(error);
            if (error.code() != u"REQUEST_IN_PROGRESS"_s) {
                m_requestKey.clear();
            }
        }
    } catch (const std::exception& error) {
        if (current()) {
            m_message = m_runner->messageFor(error);
            if (dynamic_cast<const FormatError*>(&error) && !m_message.contains(u"超时"_s) &&
                !m_message.contains(u"无法连接"_s)) {
                m_requestKey.clear();
            }
        }
    } catch (...) {
        if (current()) {
            m_message = kUnfinished;
        }
    }
    if (current()) {
        m_busy = false;
        render();
    }
}

Clip TranslationDialog::translationInput() const {
    const QString text = m_input->toPlainText();
    if (!text.trimmed().isEmpty()) {
        return textClip(m_clip, text);
    }
    if (m_clip.kind == u"image"_s) {
        return m_clip;
    }
    throw FormatError(kNoInput);
}

Task<TranslationResult> TranslationDialog::translateWith(Clip input, int generation) {
    QPointer<TranslationDialog> self(this);
    if (!m_running) {
        throw FormatError(unavailableSentence());
    }
    TranslationJob job{std::move(input), m_source, m_target, {}};
    if (m_running->usesRequestKey()) {
        if (m_requestKey.isEmpty()) {
            m_requestKey = m_services.newTaskKey ? m_services.newTaskKey()
                                                 : QUuid::createUuid().toString(QUuid::Id128);
        }
        job.requestKey = m_requestKey;
    }
    if (m_running->needsText() && job.clip.kind == u"image"_s) {
        if (!job.clip.image || job.clip.image->isEmpty()) {
            throw FormatError(kNoImageData);
        }
        if (!m_services.channel) {
            throw FormatError(kNoRecognition);
        }
        QString text;
        try {
            auto recognising =
                m_services.channel->invoke(channel::method::kOcrImage, *job.clip.image);
            const QVariant answer = co_await recognising;
            text = answer.toString().trimmed();
        } catch (const ChannelNotImplemented&) {
            throw FormatError(kNoRecognition);
        }
        if (text.isEmpty()) {
            throw FormatError(kNoTextFound);
        }
        job.clip = textClip(job.clip, text);
        // A newer translation started while the text was recognised: the provider is not ours,
        // and this request is obsolete.
        if (!self || m_generation != generation || !m_running) {
            throw FormatError(kCancelled);
        }
        if (m_input->toPlainText().trimmed().isEmpty()) {
            m_settingInput = true;
            m_input->setPlainText(text);
            m_settingInput = false;
        }
        if (m_source == u"auto"_s) {
            m_target = suggestedTranslationTarget(job.clip);
            job.target = m_target;
            render();
        }
    }
    auto translating = m_running->translate(std::move(job));
    co_return co_await translating;
}

void TranslationDialog::abandonRunning() {
    ++m_generation;
    m_requestKey.clear();
    cancelRunning();
    m_busy = false;
}

void TranslationDialog::chooseSource(const QString& code) {
    if (m_filling || !isTranslationSource(code)) {
        return;
    }
    abandonRunning();
    m_source = code;
    translate();
}

void TranslationDialog::chooseTarget(const QString& code) {
    if (m_filling || !isTranslationTarget(code)) {
        return;
    }
    abandonRunning();
    m_target = code;
    m_targetChosen = true;
    translate();
}

void TranslationDialog::inputEdited() {
    if (m_settingInput) {
        return;
    }
    abandonRunning();
    m_edited = true;
    m_message.clear();
    const QString text = m_input->toPlainText();
    if (m_source == u"auto"_s && !m_targetChosen && !text.trimmed().isEmpty()) {
        const QString suggested = suggestedTranslationTarget(textClip(m_clip, text));
        if (offered(m_provider, suggested)) {
            m_target = suggested;
        }
    }
    render();
}

void TranslationDialog::chooseProvider(const QString& provider) {
    if (provider != kOfficial && provider != kOwn && provider != kBaidu) {
        return;
    }
    switchProvider(provider, true);
}

void TranslationDialog::switchProvider(const QString& provider, bool loadAfter) {
    abandonRunning();
    m_result.reset();
    m_message.clear();
    m_provider = provider;
    if (provider == kBaidu) {
        m_source = u"auto"_s;
        const QString text = m_input->toPlainText();
        m_target =
            suggestedTranslationTarget(text.trimmed().isEmpty() ? m_clip : textClip(m_clip, text));
    } else {
        // The lists show only what the provider offers; a language it does not offer falls back
        // to what the list then shows, so that the request carries what the user sees.
        if (!offered(provider, m_source)) {
            m_source = u"auto"_s;
        }
        if (!offered(provider, m_target)) {
            m_target = suggestedTranslationTarget(m_clip);
        }
    }
    render();
    auto saveAndLoad = [](QPointer<TranslationDialog> self, QString chosen,
                          bool thenLoad) -> Task<> {
        if (self && self->m_services.extensions) {
            try {
                auto saving = self->m_services.extensions->setTranslationSource(chosen);
                co_await saving;
            } catch (...) {
                if (self) {
                    self->m_snack->showMessage(kSourceNotSaved);
                }
            }
        }
        if (self && thenLoad) {
            auto loading = self->load();
            co_await loading;
        }
    };
    startDetached(saveAndLoad(this, provider, loadAfter), {}, "choosing the provider");
}

Task<> TranslationDialog::openSettings() {
    QPointer<TranslationDialog> self(this);
    const bool baidu = m_provider == kBaidu;
    std::optional<bool> saved;
    if (baidu) {
        auto opening = openBaiduTranslationSettings(this, m_services.baiduSettings);
        saved = co_await opening;
    } else {
        auto opening = openTranslationSettings(this, m_services.chatSettings);
        saved = co_await opening;
    }
    if (!self || !saved || !*saved) {
        co_return;
    }
    ++m_generation;
    cancelRunning();
    m_busy = false;
    m_result.reset();
    if (baidu) {
        render();
        auto loading = load();
        co_await loading;
    } else {
        switchProvider(kOwn, true);
    }
}

void TranslationDialog::copyResult() {
    if (!m_result) {
        return;
    }
    QApplication::clipboard()->setText(m_result->translation);
    m_snack->showMessage(kCopied, kCopiedMillis);
}

} // namespace lumo
