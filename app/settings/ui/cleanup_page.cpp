#include "app/settings/ui/cleanup_page.h"

#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/settings/storage_bytes.h"
#include "app/settings/ui/settings_parts.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kUnreadable = u"无法统计记录，请检查本地存储权限"_s;
const QString kClearFailed = u"清理未完成，请刷新统计后重试"_s;
const QString kUnknown = u"—"_s;

} // namespace

const QList<CleanupPage::RangeChoice>& CleanupPage::ranges() {
    static const QList<RangeChoice> list{{u"1 天前"_s, 1},   {u"3 天前"_s, 3},
                                         {u"7 天前"_s, 7},   {u"30 天前"_s, 30},
                                         {u"1 年前"_s, 365}, {u"全部记录"_s, 0}};
    return list;
}

QString CleanupPage::confirmationText(const ClearPreview& preview) {
    const QString range =
        preview.days == 0 ? u"全部"_s : QString::number(preview.days) + u" 天前"_s;
    return u"将清理"_s + range + u"的 "_s + QString::number(preview.count()) +
           u" 条记录，内容约 "_s + formatStorageBytes(preview.bytes) + u"。"_s +
           (preview.includeFavorites ? u"本次包含收藏记录。"_s : u"收藏记录会保留。"_s) +
           u"此操作无法撤销；此前导出的备份和迁移副本不受影响。"_s;
}

CleanupPage::CleanupPage(ClipStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_runner(new ActionRunner(this, kClearFailed, this)) {
    setObjectName(u"cleanupPage"_s);
    // A failed reload or clear ends as the notice; the clear's own sentences are format errors.
    connect(m_runner, &ActionRunner::failed, this,
            [this](const QString& message) { m_notice = message; });
    connect(m_runner, &ActionRunner::busyChanged, this, &CleanupPage::redraw);
    connect(m_runner, &ActionRunner::finished, this, &CleanupPage::redraw);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    QVBoxLayout* page = scrollPageColumn(scroll, 14);
    page->setContentsMargins(0, 18, 0, 28);
    root->addWidget(scroll, 1);
    // The content is at most 720 wide, centred.
    auto* centre = new QHBoxLayout;
    page->addLayout(centre);
    auto* holder = new QWidget(page->parentWidget());
    holder->setMaximumWidth(720);
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    page->addStretch(1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(14);

    // Title bar.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    auto* back = new QToolButton(holder);
    back->setObjectName(u"cleanupBack"_s);
    back->setIcon(GlassIcons::icon(u"back"_s, GlassTheme::text(), 20));
    back->setIconSize(QSize(20, 20));
    back->setToolTip(u"返回剪贴板设置"_s);
    back->setAccessibleName(u"返回"_s);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &CleanupPage::closeRequested);
    bar->addWidget(back);
    bar->addWidget(roleLabel(u"按需清理"_s, u"headline"_s, holder), 1);
    column->addLayout(bar);
    column->addWidget(
        roleLabel(u"查看本机占用情况，再选择本次要清理的范围。"_s, u"muted"_s, holder));
    m_progress = new QProgressBar(holder);
    m_progress->setObjectName(u"cleanupProgress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    column->addWidget(m_progress);

    QVBoxLayout* usageCard = sectionCard(u"当前占用"_s, u"cleanupUsage"_s, column);
    m_count = noteLine(QString(), usageCard, QString());
    m_count->setObjectName(u"cleanupCount"_s);
    m_content = noteLine(QString(), usageCard, QString());
    m_content->setObjectName(u"cleanupContent"_s);
    m_database = noteLine(QString(), usageCard, QString());
    m_database->setObjectName(u"cleanupDatabase"_s);
    noteLine(u"数据库文件还包含索引、设置和已删除记录的元数据，因此大小可能不同于内容容量。"_s,
             usageCard, u"faint"_s);

    QVBoxLayout* rangeCard = sectionCard(u"本次清理"_s, u"cleanupRangeCard"_s, column);
    QList<QPair<QString, QVariant>> items;
    for (const auto& range : ranges()) {
        items.append({range.label, range.days});
    }
    m_range = choiceRow(u"清理范围"_s, items, m_days, u"cleanupRange"_s, rangeCard);
    connect(m_range, &QComboBox::activated, this,
            [this](int index) { setRangeDays(m_range->itemData(index).toInt()); });
    m_favorites =
        switchRow(u"同时清理收藏记录"_s, u"默认保留收藏；仅本次手动清理可选择包含收藏。"_s, false,
                  u"cleanupFavorites"_s, rangeCard);
    connect(m_favorites, &GlassSwitch::clicked, this, &CleanupPage::setIncludeFavorites);
    m_previewLine = noteLine(QString(), rangeCard, QString());
    m_previewLine->setObjectName(u"cleanupPreview"_s);
    QFont bold = m_previewLine->font();
    bold.setBold(true);
    m_previewLine->setFont(bold);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_refresh = new QPushButton(u"刷新统计"_s, holder);
    m_refresh->setObjectName(u"cleanupRefresh"_s);
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QPushButton::clicked, this, &CleanupPage::reload);
    m_clear = new QPushButton(u"立即清理"_s, holder);
    m_clear->setObjectName(u"cleanupClear"_s);
    m_clear->setProperty("variant", u"danger"_s);
    m_clear->setCursor(Qt::PointingHandCursor);
    connect(m_clear, &QPushButton::clicked, this, &CleanupPage::clear);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    rangeCard->addLayout(buttons);

    m_noticeLabel = roleLabel(QString(), QString(), holder);
    m_noticeLabel->setObjectName(u"cleanupNotice"_s);
    m_noticeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_noticeLabel);
    redraw();
}

CleanupPage::~CleanupPage() {
    m_closed = true;
}

void CleanupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        reload();
    }
}

void CleanupPage::setRangeDays(int days) {
    if (busy() || days == m_days) {
        redraw();
        return;
    }
    m_days = days;
    reload();
}

void CleanupPage::setIncludeFavorites(bool include) {
    if (busy() || include == m_includeFavorites) {
        redraw();
        return;
    }
    m_includeFavorites = include;
    reload();
}

bool CleanupPage::busy() const {
    return m_runner->busy();
}

void CleanupPage::reload() {
    if (busy()) {
        return;
    }
    m_loadedOnce = true;
    QPointer<CleanupPage> self(this);
    m_runner->run([self]() -> Task<> {
        if (self) {
            auto loading = self->load();
            co_await loading;
        }
    });
}

Task<> CleanupPage::load() {
    QPointer<CleanupPage> self(this);
    m_preview.reset();
    m_notice.reset();
    redraw();
    try {
        auto measuring = m_store.usage();
        const ClipboardUsage usage = co_await measuring;
        if (!self) {
            co_return;
        }
        m_usage = usage;
        auto previewing = m_store.previewClear(m_days, m_includeFavorites);
        const ClearPreview preview = co_await previewing;
        if (!self) {
            co_return;
        }
        m_preview = preview;
    } catch (const std::exception& error) {
        // Whatever failed, the page says the same: the figures could not be read.
        qWarning().noquote() << "cleanup statistics:" << describeError(error);
        throw FormatError(kUnreadable);
    }
}

void CleanupPage::clear() {
    if (busy() || !m_preview || m_preview->count() == 0) {
        return;
    }
    startDetached(confirmAndClear(), {}, "clearing records");
}

Task<> CleanupPage::confirmAndClear() {
    QPointer<CleanupPage> self(this);
    const ClearPreview preview = *m_preview;
    auto asking = askConfirmation(this, u"确认立即清理？"_s, confirmationText(preview),
                                  u"确认清理"_s, u"取消"_s, true);
    const bool confirmed = co_await asking;
    if (!confirmed || !self || m_closed) {
        co_return;
    }
    m_runner->run([self, preview]() -> Task<> {
        if (self) {
            auto clearing = self->runClear(preview);
            co_await clearing;
        }
    });
}

Task<> CleanupPage::runClear(ClearPreview preview) {
    QPointer<CleanupPage> self(this);
    m_notice.reset();
    redraw();
    std::optional<ClearResult> result;
    try {
        auto clearing = m_store.clearPreview(preview);
        result = co_await clearing;
    } catch (const std::exception&) {
        // "立即清理" stays off until a reload: the preview it showed is no longer true.
        if (self) {
            m_preview.reset();
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    QString notice = u"已清理 "_s + QString::number(result->count) + u" 条、约 "_s +
                     formatStorageBytes(result->bytes) + u" 内容。数据库文件："_s +
                     formatStorageBytes(result->databaseBytesBefore) + u" → "_s +
                     formatStorageBytes(result->databaseBytesAfter) + u"。"_s;
    if (!result->compacted) {
        notice += u"记录已清理，但数据库暂未压缩。"_s;
    }
    m_notice = notice;
    try {
        auto measuring = m_store.usage();
        const ClipboardUsage usage = co_await measuring;
        if (!self) {
            co_return;
        }
        m_usage = usage;
        auto previewing = m_store.previewClear(m_days, m_includeFavorites);
        const ClearPreview next = co_await previewing;
        if (!self) {
            co_return;
        }
        m_preview = next;
    } catch (const std::exception& error) {
        // The clear stands; only the new figures are missing until the next reload.
        qWarning().noquote() << "cleanup statistics after a clear:" << describeError(error);
        if (!self) {
            co_return;
        }
        m_preview.reset();
    }
}

void CleanupPage::redraw() {
    const bool isBusy = busy();
    m_progress->setVisible(isBusy);
    m_count->setText(u"有效记录："_s +
                     (m_usage ? QString::number(m_usage->count) + u" 条"_s : kUnknown));
    m_content->setText(u"记录内容："_s + (m_usage ? formatStorageBytes(m_usage->bytes) : kUnknown));
    m_database->setText(u"数据库文件："_s +
                        (m_usage ? formatStorageBytes(m_usage->databaseBytes) : kUnknown));
    m_range->setCurrentIndex(m_range->findData(m_days));
    m_range->setEnabled(!isBusy);
    m_favorites->setChecked(m_includeFavorites);
    m_favorites->setEnabled(!isBusy);
    m_previewLine->setVisible(m_preview.has_value());
    if (m_preview) {
        m_previewLine->setText(u"本次预计涉及 "_s + QString::number(m_preview->count()) +
                               u" 条，内容约 "_s + formatStorageBytes(m_preview->bytes) + u"。"_s);
    }
    m_refresh->setEnabled(!isBusy);
    m_clear->setEnabled(!isBusy && m_preview && m_preview->count() > 0);
    m_noticeLabel->setVisible(m_notice.has_value());
    m_noticeLabel->setText(m_notice.value_or(QString()));
    Q_EMIT changed();
}

} // namespace lumo
