#include "app/translation/ui/baidu_translation_settings_dialog.h"

#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/theme/ui/page_parts.h"
#include "app/translation/ui/secret_field.h"
#include "app/translation/ui/settings_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kLoadFailed = u"无法读取系统安全存储"_s;
const QString kSaveFailed = u"凭据未保存，请检查系统安全存储"_s;

} // namespace

BaiduTranslationSettingsDialog::BaiduTranslationSettingsDialog(BaiduTranslationSettings settings,
                                                               QWidget* parent)
    : GlassDialog(u"百度翻译设置"_s, parent)
    , m_settings(std::move(settings)) {
    setObjectName(u"baiduTranslationSettingsDialog"_s);
    setCardWidth(500);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(roleLabel(u"在百度翻译开放平台开通通用文本翻译 API 后，填写 APP ID "
                                u"和密钥。凭据只保存在本机系统安全存储。"_s,
                                u"muted"_s, page));
    m_appId = dialogField(u"appId"_s, page);
    m_appId->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addFieldRow(column, u"APP ID"_s, m_appId);
    m_secretKey = new SecretField(u"显示密钥"_s, u"隐藏密钥"_s, page);
    m_secretKey->setObjectName(u"secretKey"_s);
    m_secretKey->setProperty("variant", u"field"_s);
    addFieldRow(column, u"密钥"_s, m_secretKey);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(u"progress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_message = roleLabel(QString(), u"error"_s, page);
    m_message->setObjectName(u"message"_s);
    column->addWidget(m_message);
    content()->addWidget(page);
    m_runner = new ActionRunner(page, kSaveFailed, this);
    connect(m_runner, &ActionRunner::busyChanged, this,
            &BaiduTranslationSettingsDialog::updateState);
    connect(m_runner, &ActionRunner::failed, this, &BaiduTranslationSettingsDialog::showError);

    m_cancel = addButton(u"取消"_s, Role::Secondary, kCancelled);
    m_save = addButton(u"保存"_s, Role::Primary);
    QObject::disconnect(m_save, &QPushButton::clicked, nullptr, nullptr);
    connect(m_save, &QPushButton::clicked, this, &BaiduTranslationSettingsDialog::save);

    m_loading = true;
    m_runner->run([this] { return load(); });
}

bool BaiduTranslationSettingsDialog::isSaving() const {
    return m_runner->busy() && !m_loading;
}

QString BaiduTranslationSettingsDialog::errorText() const {
    return m_message->text();
}

void BaiduTranslationSettingsDialog::showError(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void BaiduTranslationSettingsDialog::updateState() {
    const bool busy = m_runner->busy();
    m_progress->setVisible(busy);
    m_appId->setEnabled(!busy);
    m_secretKey->setEnabled(!busy);
    m_cancel->setEnabled(!isSaving());
    m_save->setEnabled(!busy);
}

Task<> BaiduTranslationSettingsDialog::load() {
    QPointer<BaiduTranslationSettingsDialog> self(this);
    showError(QString());
    updateState();
    std::optional<BaiduTranslationConfig> config;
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
        throw FormatError(kLoadFailed);
    }
    m_appId->setText(config->appId);
    m_secretKey->setText(config->secretKey);
}

void BaiduTranslationSettingsDialog::save() {
    if (m_runner->busy()) {
        return;
    }
    BaiduTranslationConfig config{m_appId->text().trimmed(), m_secretKey->text().trimmed()};
    m_runner->run([this, config] { return store(config); });
}

Task<> BaiduTranslationSettingsDialog::store(BaiduTranslationConfig config) {
    QPointer<BaiduTranslationSettingsDialog> self(this);
    showError(QString());
    auto saving = m_settings.save(config);
    co_await saving;
    if (self) {
        done(QDialog::Accepted);
    }
}

Task<std::optional<bool>>
openBaiduTranslationSettings(QWidget* parent, std::optional<BaiduTranslationSettings> settings) {
    QPointer<GlassDialog> dialog = new BaiduTranslationSettingsDialog(
        settings ? std::move(*settings) : BaiduTranslationSettings(), parent);
    auto showing = showDialog(dialog);
    const int result = co_await showing;
    if (result == QDialog::Accepted) {
        co_return true;
    }
    if (result == BaiduTranslationSettingsDialog::kCancelled) {
        co_return false;
    }
    co_return std::nullopt;
}

} // namespace lumo
