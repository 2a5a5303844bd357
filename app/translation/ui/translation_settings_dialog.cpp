#include "app/translation/ui/translation_settings_dialog.h"

#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/page_parts.h"
#include "app/translation/translation_endpoints.h"
#include "app/translation/ui/secret_field.h"
#include "app/translation/ui/settings_form.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kLoadFailed = u"无法读取系统安全存储，请检查应用权限后重试"_s;
const QString kSaveFailed = u"安全存储写入失败，请检查本机权限；Token 未写入剪贴板数据库"_s;
const QString kEndpointChanged = u"服务地址已变更，请重新填写对应平台的 Token"_s;
// The least of the form that stays in view in a very low window.
constexpr int kMinimumFormHeight = 120;

// Scheme, host and port of an address as typed; empty when it is no http/https
// address with a host.
QString originOf(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) {
        return {};
    }
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                        QUrl::RemoveFragment);
}

// A button of the dialog's row that runs action instead of closing the dialog.
QPushButton* actionButton(GlassDialog* dialog, const QString& text, GlassDialog::Role role,
                          std::function<void()> action) {
    QPushButton* button = dialog->addButton(text, role);
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, dialog, std::move(action));
    return button;
}

} // namespace

TranslationSettingsDialog::TranslationSettingsDialog(TranslationSettings settings, QWidget* parent)
    : GlassDialog(u"大模型 API 设置"_s, parent)
    , m_settings(std::move(settings)) {
    setObjectName(u"translationSettingsDialog"_s);
    setCardWidth(620);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"form"_s);
    auto* page = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(8);
    m_scroll->setWidget(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    column->addWidget(roleLabel(u"支持 MiniMax 和第三方 OpenAI Chat Completions 兼容接口。Token "
                                u"可稍后填写，保存在本机系统安全存储，剪贴板备份不包含此配置。"_s,
                                u"muted"_s, page));
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(u"progress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    m_defaults = new QPushButton(u"使用 MiniMax 默认配置"_s, page);
    m_defaults->setObjectName(u"defaults"_s);
    connect(m_defaults, &QPushButton::clicked, this, &TranslationSettingsDialog::useDefaults);
    column->addWidget(m_defaults, 0, Qt::AlignLeft);

    m_endpoint = dialogField(u"endpoint"_s, page);
    m_endpoint->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_endpoint, &QLineEdit::textChanged, this, &TranslationSettingsDialog::endpointEdited);
    addFieldRow(column, u"接口地址"_s, m_endpoint, u"完整接口，或以 /v1 结尾的 Base URL"_s);

    m_model = dialogField(u"model"_s, page);
    m_model->setPlaceholderText(u"MiniMax-M3 / 自定义模型"_s);
    addFieldRow(column, u"模型名称"_s, m_model);

    m_token = new SecretField(u"显示 Token"_s, u"隐藏 Token"_s, page);
    m_token->setObjectName(u"token"_s);
    m_token->setProperty("variant", u"field"_s);
    m_token->setPlaceholderText(u"可稍后填写；清空并保存即可移除"_s);
    addFieldRow(column, u"API Token / API Key"_s, m_token);

    m_maxTokens = dialogField(u"maxTokens"_s, page);
    m_maxTokens->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_maxTokens));
    m_maxTokens->setInputMethodHints(Qt::ImhDigitsOnly);
    addFieldRow(column, u"最大输出 Token"_s, m_maxTokens, u"默认 8192，实际可用上限由模型决定"_s);

    m_vision = new GlassSwitch(page);
    m_vision->setObjectName(u"vision"_s);
    m_vision->setCheckable(true);
    addSwitchRow(column, u"模型支持图片翻译"_s, u"第三方接口需要选择支持图片输入的视觉模型。"_s,
                 m_vision);

    column->addWidget(
        roleLabel(u"打开翻译时会自动发送所选内容到当前翻译接口。本地模型可使用 localhost 地址。"_s,
                  u"faint"_s, page));
    column->addStretch(1);

    content()->addWidget(m_scroll);
    // The message stands under the form, outside it, right above the buttons: a refused save or
    // a cleared token is seen however far the form is scrolled.
    m_message = roleLabel(QString(), u"error"_s, this);
    m_message->setObjectName(u"message"_s);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    content()->addWidget(m_message);

    m_reload = actionButton(this, u"重新读取"_s, Role::Secondary, [this] { reload(); });
    m_cancel = addButton(u"取消"_s, Role::Secondary, kCancelled);
    m_save = actionButton(this, u"保存 API 设置"_s, Role::Primary, [this] { save(); });
    m_runner = new ActionRunner(m_scroll, kSaveFailed, this);
    connect(m_runner, &ActionRunner::busyChanged, this, &TranslationSettingsDialog::updateState);
    connect(m_runner, &ActionRunner::failed, this, &TranslationSettingsDialog::showError);

    reload();
}

bool TranslationSettingsDialog::isSaving() const {
    return m_runner->busy() && !m_loading;
}

QString TranslationSettingsDialog::errorText() const {
    return m_message->text();
}

void TranslationSettingsDialog::showError(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    fitForm();
}

void TranslationSettingsDialog::resizeEvent(QResizeEvent* event) {
    GlassDialog::resizeEvent(event);
    fitForm();
}

void TranslationSettingsDialog::fitForm() {
    // The form is as tall as its fields need, or as the window leaves room for beside the
    // title, the message and the buttons; only then does it scroll.
    QWidget* form = m_scroll->widget();
    QWidget* card = m_scroll->parentWidget();
    const int width = m_scroll->viewport()->width();
    const int wanted = form->hasHeightForWidth() && width > 0 ? form->heightForWidth(width)
                                                              : form->sizeHint().height();
    const int outer = parentWidget() ? height() : screen()->availableGeometry().height();
    // What the card's layout counts for the form now: its hint within its bounds.
    const int counted = std::clamp(m_scroll->sizeHint().height(), m_scroll->minimumHeight(),
                                   m_scroll->maximumHeight());
    const int besides = card->sizeHint().height() - counted;
    const QMargins edge = layout()->contentsMargins();
    const int room = outer - edge.top() - edge.bottom() - besides;
    m_scroll->setFixedHeight(std::max(kMinimumFormHeight, std::min(wanted, room)));
}

void TranslationSettingsDialog::updateState() {
    const bool busy = m_runner->busy();
    m_progress->setVisible(busy);
    m_scroll->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
    m_reload->setVisible(m_loadFailed && !m_loading);
    m_cancel->setEnabled(!isSaving());
    m_save->setEnabled(m_loaded && !busy);
}

void TranslationSettingsDialog::reload() {
    if (m_runner->busy()) {
        return;
    }
    m_loading = true;
    m_runner->run([this] { return load(); });
}

Task<> TranslationSettingsDialog::load() {
    QPointer<TranslationSettingsDialog> self(this);
    showError(QString());
    updateState();
    std::optional<TranslationConfig> config;
    try {
        auto loading = m_settings.load();
        config = co_await loading;
    } catch (...) {
        // Whatever the store says, the form says it could not read it.
    }
    if (!self) {
        co_return;
    }
    m_loading = false;
    if (!config) {
        m_loadFailed = true;
        throw FormatError(kLoadFailed);
    }
    const QSignalBlocker blocker(m_endpoint);
    m_endpoint->setText(config->endpoint);
    m_model->setText(config->model);
    m_token->setText(config->token);
    m_maxTokens->setText(QString::number(config->maxTokens));
    m_origin = originOf(config->endpoint);
    m_vision->setChecked(config->vision);
    m_loaded = true;
    m_loadFailed = false;
}

void TranslationSettingsDialog::endpointEdited(const QString& text) {
    const QString origin = originOf(text);
    if (origin.isEmpty()) {
        return;
    }
    if (!m_origin.isEmpty() && origin != m_origin) {
        m_token->clear();
        showError(kEndpointChanged);
    }
    m_origin = origin;
}

void TranslationSettingsDialog::useDefaults() {
    const TranslationConfig defaults = TranslationConfig::defaults();
    endpointEdited(defaults.endpoint);
    m_endpoint->setText(defaults.endpoint);
    m_model->setText(defaults.model);
    m_maxTokens->setText(QString::number(defaults.maxTokens));
    m_vision->setChecked(defaults.vision);
}

void TranslationSettingsDialog::save() {
    if (!m_loaded || m_runner->busy()) {
        return;
    }
    TranslationConfig config;
    config.endpoint = m_endpoint->text().trimmed();
    config.model = m_model->text().trimmed();
    config.token = m_token->text().trimmed();
    bool ok = false;
    config.maxTokens = m_maxTokens->text().toLongLong(&ok, 10);
    if (!ok) {
        config.maxTokens = 0;
    }
    config.vision = m_vision->isChecked();
    m_runner->run([this, config] { return store(config); });
}

Task<> TranslationSettingsDialog::store(TranslationConfig config) {
    QPointer<TranslationSettingsDialog> self(this);
    showError(QString());
    config.validate(false);
    auto saving = m_settings.save(config);
    co_await saving;
    if (self) {
        done(QDialog::Accepted);
    }
}

Task<std::optional<bool>> openTranslationSettings(QWidget* parent,
                                                  std::optional<TranslationSettings> settings) {
    QPointer<GlassDialog> dialog = new TranslationSettingsDialog(
        settings ? std::move(*settings) : TranslationSettings(), parent);
    auto showing = showDialog(dialog);
    const int result = co_await showing;
    if (result == QDialog::Accepted) {
        co_return true;
    }
    if (result == TranslationSettingsDialog::kCancelled) {
        co_return false;
    }
    co_return std::nullopt;
}

} // namespace lumo
