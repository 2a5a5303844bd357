#include "app/settings/ui/views/privacy_view.h"

#include "app/settings/settings_actions.h"
#include "app/settings/ui/settings_parts.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

PrivacyView::PrivacyView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"privacyView"_s);
    QVBoxLayout* column = sectionCard(u"本机使用情况"_s, u"sectionPrivacy"_s, cards());
    m_pending = noteLine(u"正在统计本机数据…"_s, column);
    m_pending->setObjectName(u"countersPending"_s);
    m_captures = noteLine(QString(), column, QString());
    m_captures->setObjectName(u"countersCaptures"_s);
    m_features = noteLine(QString(), column, QString());
    m_features->setObjectName(u"countersFeatures"_s);
    noteLine(u"这些计数只保存在本机；账号服务每次开机只接收一次基础设备信息，不接收剪贴板内容。"_s,
             column);
    showState();
}

void PrivacyView::refresh() {
    const auto& counters = actions().counters();
    m_pending->setVisible(!counters);
    m_captures->setVisible(counters.has_value());
    m_features->setVisible(counters.has_value());
    if (!counters) {
        return;
    }
    const auto count = [&counters](const QString& name) {
        return QString::number(counters->value(name, 0));
    };
    m_captures->setText(u"剪贴板收集 "_s + count(u"clipboard"_s) + u" 次 · 截图 "_s +
                        count(u"screenshot"_s) + u" 次"_s);
    m_features->setText(u"翻译 "_s + count(u"translation"_s) + u" 次 · 记事本打开 "_s +
                        count(u"notepad"_s) + u" 次"_s);
}

} // namespace lumo
