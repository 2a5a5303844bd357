#include "app/library/ui/clipboard_page.h"

#include "app/core/action_runner.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/extension_controller.h"
#include "app/library/clip_list.h"
#include "app/library/ui/clip_card_delegate.h"
#include "app/library/ui/clip_grid_view.h"
#include "app/library/ui/clip_list_model.h"
#include "app/library/ui/clip_thumbnails.h"
#include "app/library/ui/library_page.h"
#include "app/session/main_session.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(GlassIcons::icon(icon, GlassTheme::text()));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QString ClipboardPage::footerText(qsizetype shown, bool paused) {
    return u"● 本地存储   ·   "_s + QString::number(shown) + u" 条"_s +
           (shown >= ClipStore::kListLimit ? u"（最近 500 条）"_s : QString()) + u"   ·   "_s +
           (paused ? u"自动记录已暂停"_s : u"自动记录中"_s);
}

ClipboardPage::ClipboardPage(LibraryPage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page) {
    setObjectName(u"clipboardPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 16, 10);
    layout->setSpacing(10);
    layout->addWidget(buildHeader());

    auto* headline = new QLabel(u"让灵感，随手可得。"_s, this);
    headline->setObjectName(u"clipboardHeadline"_s);
    headline->setProperty("role", u"headline"_s);
    auto* line = roleLabel(u"复制过的文字、链接与图片，在这里再次相遇。"_s, u"muted"_s, this);
    layout->addWidget(headline);
    layout->addWidget(line);
    layout->addSpacing(4);
    layout->addWidget(buildSearchRow());
    layout->addWidget(buildChips());

    m_status = roleLabel(QString(), u"error"_s, this);
    m_status->setObjectName(u"clipboardStatus"_s);
    layout->addWidget(m_status);
    m_desktopStatus = roleLabel(QString(), u"muted"_s, this);
    m_desktopStatus->setObjectName(u"clipboardDesktopStatus"_s);
    layout->addWidget(m_desktopStatus);

    m_model = new ClipListModel(this);
    m_delegate = new ClipCardDelegate(this);
    m_delegate->setThumbnails(page.thumbnails());
    m_grid = new ClipGridView(m_delegate, this);
    m_grid->setModel(m_model);
    m_body = new QStackedWidget(this);
    m_body->addWidget(m_grid);
    m_body->addWidget(buildEmptyNotice());
    layout->addWidget(m_body, 1);

    m_footer = new QLabel(this);
    m_footer->setObjectName(u"clipboardFooter"_s);
    m_footer->setProperty("role", u"faint"_s);
    layout->addWidget(m_footer);

    connect(m_delegate, &ClipCardDelegate::copyRequested, this, [this](const Clip& clip) {
        m_page.runner().run([page = &m_page, clip] { return page->copy(clip); });
    });
    connect(m_delegate, &ClipCardDelegate::changeRequested, this,
            [this](const Clip& clip, bool remove) {
                m_page.runner().run(
                    [page = &m_page, clip, remove] { return page->change(clip, remove); });
            });
    connect(m_delegate, &ClipCardDelegate::translateRequested, &m_page,
            &LibraryPage::translateRequested);
    connect(m_delegate, &ClipCardDelegate::pinRequested, &m_page, &LibraryPage::pinRequested);
    if (page.thumbnails()) {
        connect(page.thumbnails(), &ClipThumbnails::pictureChanged, m_grid->viewport(),
                qOverload<>(&QWidget::update));
    }
    connect(&m_page, &LibraryPage::clipsChanged, this, &ClipboardPage::syncClips);
    connect(&m_page, &LibraryPage::stateChanged, this, &ClipboardPage::syncState);
    connect(&m_page.session().extensions(), &ExtensionController::changed, this,
            &ClipboardPage::syncFeatures);

    syncFeatures();
    syncClips();
}

QWidget* ClipboardPage::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(header);
    icon->setPixmap(GlassIcons::pixmap(u"layers"_s, GlassTheme::seed(), 22, devicePixelRatioF()));
    auto* title = new QLabel(u"剪贴板"_s, header);
    title->setProperty("role", u"title"_s);
    row->addWidget(icon);
    row->addSpacing(6);
    row->addWidget(title);
    row->addStretch(1);

    m_quickBar = iconButton(u"bolt"_s, u"底部快捷栏"_s, header);
    m_quickBar->setObjectName(u"clipboardQuickBar"_s);
    // Enabled once the desktop controller is initialised and can toggle the quick bar.
    m_quickBar->setEnabled(false);
    connect(m_quickBar, &QToolButton::clicked, this, [this] { m_page.toggleQuickBar(); });
    row->addWidget(m_quickBar);

    m_pause = new QPushButton(header);
    m_pause->setObjectName(u"clipboardPause"_s);
    m_pause->setProperty("variant", u"text"_s);
    m_pause->setCursor(Qt::PointingHandCursor);
    connect(m_pause, &QPushButton::clicked, this, [this] {
        m_page.runner().run([page = &m_page] { return page->session().togglePause(); });
    });
    row->addWidget(m_pause);

    auto* settings = iconButton(u"tune"_s, u"剪贴板设置"_s, header);
    settings->setObjectName(u"clipboardSettings"_s);
    connect(settings, &QToolButton::clicked, this,
            [this] { m_page.configurePlugin(u"clipboard"_s); });
    row->addWidget(settings);

    auto* hide = iconButton(u"tray"_s, u"隐藏到托盘"_s, header);
    hide->setObjectName(u"clipboardHide"_s);
    connect(hide, &QToolButton::clicked, this, [this] { m_page.hideToTray(); });
    row->addWidget(hide);
    return header;
}

QWidget* ClipboardPage::buildSearchRow() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_search = makeSearchField(u"搜索你的剪贴板…"_s, 44, box);
    m_search->setObjectName(u"clipboardSearch"_s);
    m_search->setText(m_page.list().query());
    m_search->setMinimumHeight(44);
    // Every change searches at once, with no delay.
    connect(m_search, &QLineEdit::textChanged, &m_page, &LibraryPage::setQuery);
    row->addWidget(m_search, 1);

    m_collect = new QPushButton(u"收集"_s, box);
    m_collect->setObjectName(u"clipboardCollect"_s);
    m_collect->setProperty("variant", u"primary"_s);
    m_collect->setIcon(GlassIcons::icon(u"collect"_s, Qt::white, 18));
    m_collect->setMinimumHeight(44);
    m_collect->setCursor(Qt::PointingHandCursor);
    connect(m_collect, &QPushButton::clicked, this, [this] {
        m_page.runner().run([page = &m_page] { return page->session().capture(true); });
    });
    row->addWidget(m_collect);
    return box;
}

QWidget* ClipboardPage::buildChips() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    auto* group = new QButtonGroup(box);
    const QList<std::pair<QString, QString>> chips{
        {u"all"_s, u"全部记录"_s}, {u"favorite"_s, u"我的收藏"_s}, {u"image"_s, u"图片"_s}};
    for (const auto& [id, label] : chips) {
        auto* chip = new QPushButton(label, box);
        chip->setObjectName(u"filter-"_s + id);
        chip->setProperty("variant", u"chip"_s);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setChecked(m_page.list().filter() == id);
        group->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, id = id] { m_page.setFilter(id); });
        m_chips.insert(id, chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    return box;
}

QWidget* ClipboardPage::buildEmptyNotice() {
    auto* notice = new QWidget(this);
    notice->setObjectName(u"clipboardEmpty"_s);
    auto* layout = new QVBoxLayout(notice);
    layout->addStretch(1);
    auto* icon = new QLabel(notice);
    icon->setPixmap(
        GlassIcons::pixmap(u"clipboard"_s, GlassTheme::seed(), 52, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    m_emptyHeading = new QLabel(notice);
    m_emptyHeading->setObjectName(u"clipboardEmptyHeading"_s);
    m_emptyHeading->setProperty("role", u"heading"_s);
    m_emptyHeading->setAlignment(Qt::AlignCenter);
    auto* line = roleLabel(u"内容只保存在本机，收藏后更容易找回。"_s, u"muted"_s, notice);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(6);
    layout->addWidget(m_emptyHeading);
    layout->addWidget(line);
    layout->addStretch(2);
    return notice;
}

void ClipboardPage::syncClips() {
    m_model->setClips(m_page.list().shownClips());
    syncState();
}

void ClipboardPage::syncFeatures() {
    m_delegate->setFeatures(m_page.session().extensions().enabled(u"translation"_s),
                            m_page.session().extensions().enabled(u"screenshot"_s));
    m_grid->viewport()->update();
}

void ClipboardPage::syncState() {
    const bool paused = m_page.session().paused();
    m_pause->setText(paused ? u"恢复记录"_s : u"暂停记录"_s);
    m_pause->setIcon(GlassIcons::icon(paused ? u"play"_s : u"pause"_s, GlassTheme::seed(), 16));
    const auto& status = m_page.session().statusLine();
    m_status->setVisible(status.has_value());
    m_status->setText(status.value_or(QString()));
    const auto& desktopStatus = m_page.session().desktop().statusMessage();
    m_desktopStatus->setVisible(desktopStatus.has_value());
    m_desktopStatus->setText(desktopStatus.value_or(QString()));
    m_quickBar->setEnabled(m_page.session().desktop().initialized());
    if (auto* chip = m_chips.value(m_page.list().filter())) {
        chip->setChecked(true);
    }
    const qsizetype shown = m_model->rowCount();
    m_emptyHeading->setText(m_page.list().query().isEmpty() ? u"从第一次复制开始"_s
                                                            : u"没有找到匹配的记录"_s);
    m_body->setCurrentIndex(shown == 0 ? 1 : 0);
    m_footer->setText(footerText(shown, paused));
}

} // namespace lumo
