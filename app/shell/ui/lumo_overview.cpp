#include "app/shell/ui/lumo_overview.h"

#include "app/extensions/extension_controller.h"
#include "app/theme/ui/glass_card.h"
#include "app/theme/ui/page_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// A tappable card: the badge, a heading and a status line below it (returned to fill in later).
std::pair<GlassCard*, QLabel*> statusCard(const QString& icon, const QString& title,
                                          QWidget* parent) {
    auto* card = new GlassCard(true, parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(iconBadge(icon, card));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(roleLabel(title, u"heading"_s, card));
    auto* status = roleLabel(QString(), u"muted"_s, card);
    text->addWidget(status);
    row->addLayout(text, 1);
    return {card, status};
}

} // namespace

QString LumoOverview::featureStatus(const ExtensionController& extensions, const QString& id) {
    if (extensions.enabled(id)) {
        return u"已启用"_s;
    }
    return extensions.installed(id) ? u"已停用 · 可继续设置"_s : u"未安装 · 可预先设置"_s;
}

QString LumoOverview::featureIcon(const QString& id) {
    if (id == u"clipboard"_s) {
        return u"clipboard"_s;
    }
    if (id == u"translation"_s) {
        return u"translate"_s;
    }
    if (id == u"screenshot"_s) {
        return u"image"_s;
    }
    return u"notepad"_s;
}

LumoOverview::LumoOverview(ExtensionController& extensions, bool signedIn, QWidget* parent)
    : QScrollArea(parent)
    , m_extensions(&extensions) {
    setObjectName(u"lumoOverview"_s);
    auto* layout = scrollPageColumn(this, 14);
    QWidget* page = layout->parentWidget();

    layout->addWidget(roleLabel(u"欢迎使用 Lumo"_s, u"headline"_s, page));
    layout->addWidget(
        roleLabel(u"在这里管理快捷操作、插件和账号。插件内容保存在本机，不登录也可使用。"_s,
                  u"muted"_s, page));
    layout->addSpacing(4);

    auto* start = new GlassCard(false, page);
    start->setObjectName(u"overviewStart"_s);
    auto* startLayout = new QVBoxLayout(start);
    startLayout->setContentsMargins(22, 18, 22, 18);
    startLayout->setSpacing(10);
    startLayout->addWidget(roleLabel(u"开始使用"_s, u"heading"_s, start));
    startLayout->addWidget(roleLabel(
        u"剪贴板、截图、记事本和翻译都作为独立插件管理。停用后可继续调整设置，重新启用即生效。"_s,
        u"muted"_s, start));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* openPlugins = new QPushButton(u"打开插件中心"_s, start);
    openPlugins->setObjectName(u"overviewOpenPlugins"_s);
    openPlugins->setProperty("variant", u"primary"_s);
    openPlugins->setCursor(Qt::PointingHandCursor);
    auto* basics = new QPushButton(u"基本设置"_s, start);
    basics->setObjectName(u"overviewSettings"_s);
    basics->setCursor(Qt::PointingHandCursor);
    connect(openPlugins, &QPushButton::clicked, this,
            [this] { Q_EMIT sectionSelected(u"plugins"_s); });
    connect(basics, &QPushButton::clicked, this, [this] { Q_EMIT sectionSelected(u"settings"_s); });
    buttons->addWidget(openPlugins);
    buttons->addWidget(basics);
    buttons->addStretch();
    startLayout->addLayout(buttons);
    layout->addWidget(start);

    layout->addSpacing(6);
    layout->addWidget(roleLabel(u"我的插件"_s, u"heading"_s, page));
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    int index = 0;
    for (const auto& feature : ExtensionController::definitions()) {
        auto [card, status] = statusCard(featureIcon(feature.id), feature.name, page);
        card->setObjectName(u"overviewFeature-"_s + feature.id);
        status->setObjectName(u"overviewStatus-"_s + feature.id);
        m_status.insert(feature.id, status);
        connect(card, &GlassCard::tapped, this, [this] { Q_EMIT sectionSelected(u"plugins"_s); });
        grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    layout->addLayout(grid);

    auto [account, accountStatus] = statusCard(u"person"_s, u"账号"_s, page);
    account->setObjectName(u"overviewAccount"_s);
    m_account = accountStatus;
    m_account->setObjectName(u"overviewAccountStatus"_s);
    connect(account, &GlassCard::tapped, this, [this] { Q_EMIT sectionSelected(u"account"_s); });
    layout->addWidget(account);
    layout->addStretch(1);

    setSignedIn(signedIn);
    updateStates();
    connect(&extensions, &ExtensionController::changed, this, &LumoOverview::updateStates);
}

void LumoOverview::setSignedIn(bool signedIn) {
    m_account->setText(signedIn ? u"已登录"_s : u"未登录 · 本地功能仍可使用"_s);
}

void LumoOverview::updateStates() {
    if (!m_extensions) {
        return;
    }
    for (auto it = m_status.cbegin(); it != m_status.cend(); ++it) {
        it.value()->setText(featureStatus(*m_extensions, it.key()));
    }
}

} // namespace lumo
