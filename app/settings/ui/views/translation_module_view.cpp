#include "app/settings/ui/views/translation_module_view.h"

#include "app/extensions/extension_controller.h"
#include "app/settings/settings_actions.h"
#include "app/settings/ui/settings_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

TranslationModuleView::TranslationModuleView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"translationModuleView"_s);
    QVBoxLayout* column = sectionCard(u"翻译"_s, u"sectionTranslation"_s, cards());
    const QList<QPair<QString, QVariant>> sources{{u"账号翻译（需要登录）"_s, u"official"_s},
                                                  {u"自定义大模型"_s, u"own"_s},
                                                  {u"百度翻译"_s, u"baidu"_s}};
    m_source = choiceRow(u"翻译来源"_s, sources, QVariant(), u"translationSource"_s, column);
    connect(m_source, &QComboBox::activated, this, [this](int index) {
        this->actions().setTranslationSource(m_source->itemData(index).toString());
    });
    noteLine(u"打开翻译后自动识别中文或英文并立即翻译。这里选择默认使用的翻译方式。"_s, column);
    noteLine(u"大模型默认使用 MiniMax，也可配置兼容接口。百度翻译需要自己的 APP ID 和密钥。"_s,
             column);
    auto* chat = actionButton(u"配置大模型 API"_s, u"configureChat"_s, column->parentWidget());
    connect(chat, &QPushButton::clicked, this, [this] { this->actions().configureChat(); });
    auto* baidu = actionButton(u"配置百度翻译"_s, u"configureBaidu"_s, column->parentWidget());
    connect(baidu, &QPushButton::clicked, this, [this] { this->actions().configureBaidu(); });
    auto* row = buttonRow(column);
    row->addWidget(chat);
    row->addWidget(baidu);
    row->addStretch(1);
    showState();
}

void TranslationModuleView::refresh() {
    const ExtensionController* extensions = actions().inputs().extensions;
    const QString current = extensions ? extensions->translationSource() : QString();
    m_source->setCurrentIndex(m_source->findData(current));
}

} // namespace lumo
