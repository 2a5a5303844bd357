#include "app/translation/ui/baidu_translation_settings_dialog.h"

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

    m_cancel = addButton(u"取消"_s, Role::Secondary, kCancelled);
    m_save = addButton(u"保存"_s, Role::Primary);
    QObject::disconnect(m_save, &QPushButton::clicked, nullptr, nullptr);
    connect(m_save, &QPushButton::clicked, this, &BaiduTranslationSettingsDialog::save);

    startDetached(load(), {}, "Baidu translation settings");
}

QString BaiduTranslationSettingsDialog::errorText() const {
    return m_message->text();
}

void BaiduTranslationSettingsDialog::showError(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void BaiduTranslationSettingsDialog::updateState() {
    const bool busy = m_loading || m_saving;
    m_progress->setVisible(busy);
    m_appId->setEnabled(!busy);
    m_secretKey->setEnabled(!busy);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!busy);
}

Task<> BaiduTranslationSettingsDialog::load() {
    QPointer<BaiduTranslationSettingsDialog> self(this);
    m_loading = true;
    showError(QString());
    updateState();
    std::optional<BaiduTranslationConfig> config;
    try {
        auto loading = m_settings.load();
        config = co_await loading;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (config) {
        m_appId->setText(config->appId);
        m_secretKey->setText(config->secretKey);
    } else {
        showError(kLoadFailed);
    }
    m_loading = false;
    updateState();
}

void BaiduTranslationSettingsDialog::save() {
    if (m_loading || m_saving) {
        return;
    }
    startDetached(
        store(BaiduTranslationConfig{m_appId->text().trimmed(), m_secretKey->text().trimmed()}), {},
        "Baidu translation settings");
}

Task<> BaiduTranslationSettingsDialog::store(BaiduTranslationConfig config) {
    QPointer<BaiduTranslationSettingsDialog> self(this);
    m_saving = true;
    showError(QString());
    updateState();
    QString failure;
    try {
        auto saving = m_settings.save(config);
        co_await saving;
    } catch (const FormatError& e) {
        failure = e.message();
    } catch (...) {
        failure = kSaveFailed;
    }
    if (!self) {
        co_return;
    }
    m_saving = false;
    updateState();
    if (failure.isEmpty()) {
        done(QDialog::Accepted);
    } else {
        showError(failure);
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
