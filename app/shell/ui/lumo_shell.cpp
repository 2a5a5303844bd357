#include "app/shell/ui/lumo_shell.h"

#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_panel.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// The translucent, rounded rectangle the sections are shown in. The section inside is clipped
// to the rounded shape just inside the border, so that no child paints over the corners.
class ContentPanel : public QWidget {
public:
    static constexpr int kRadius = GlassTheme::kDialogRadius;

    using QWidget::QWidget;

    void setContent(QWidget* content) {
        if (m_content) {
            m_content->removeEventFilter(this);
        }
        m_content = content;
        if (m_content) {
            m_content->installEventFilter(this);
            clipContent();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        QColor fill = GlassTheme::glassFill();
        fill.setAlpha(fill.alpha() / 2);
        painter.fillPath(path, fill);
        painter.setPen(QPen(GlassTheme::glassBorder(), 1));
        painter.drawPath(path);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        clipContent();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_content &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            clipContent();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void clipContent() {
        if (!m_content) {
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        path.translate(-QPointF(m_content->pos()));
        m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QPointer<QWidget> m_content;
};

QWidget* brand(QWidget* parent, int iconSize) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel(row);
    icon->setPixmap(
        GlassIcons::pixmap(u"layers"_s, GlassTheme::seed(), iconSize, parent->devicePixelRatioF()));
    auto* name = new QLabel(u"Lumo"_s, row);
    name->setProperty("role", u"brand"_s);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addStretch();
    return row;
}

QString shownSection(const QString& section) {
    if (section == u"pluginSettings"_s) {
        return u"plugins"_s;
    }
    for (const auto& s : LumoShell::sections()) {
        if (s.id == section) {
            return section;
        }
    }
    return u"home"_s;
}

// A checkable entry for one section: in the sidebar (text beside the icon) or in the narrow
// layout's chip strip (text under it).
QToolButton* sectionButton(const LumoShell::Section& section, const QString& prefix,
                           const QString& variant, Qt::ToolButtonStyle style, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(prefix + section.id);
    button->setProperty("variant", variant);
    button->setText(section.label);
    button->setIcon(GlassIcons::icon(section.icon, GlassTheme::text()));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(style);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

const QList<LumoShell::Section>& LumoShell::sections() {
    static const QList<Section> list{
        {u"home"_s, u"首页"_s, u"home"_s},
        {u"plugins"_s, u"插件中心"_s, u"extension"_s},
        {u"clipboard"_s, u"剪贴板"_s, u"clipboard"_s},
        {u"settings"_s, u"通用设置"_s, u"tune"_s},
        {u"account"_s, u"账号"_s, u"person"_s},
    };
    return list;
}

LumoShell::LumoShell(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"lumoShell"_s);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(12, 12, 16, 16);
    root->setSpacing(10);
    root->addWidget(buildSidebar());

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(buildTopRow());
    m_panel = new ContentPanel(this);
    m_panel->setObjectName(u"contentPanel"_s);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(2, 2, 2, 2);
    column->addWidget(m_panel, 1);
    column->addWidget(buildChipStrip());
    root->addLayout(column, 1);

    setSection(u"home"_s);
    applyWidth(width());
}

QWidget* LumoShell::buildSidebar() {
    m_sidebar = new GlassPanel(20, 12, 18, this);
    m_sidebar->setObjectName(u"shellSidebar"_s);
    m_sidebar->setFixedWidth(kSidebarWidth);
    auto* layout = static_cast<QVBoxLayout*>(m_sidebar->layout());
    layout->setSpacing(4);
    layout->addSpacing(6);
    layout->addWidget(brand(m_sidebar, 26));
    layout->addWidget(roleLabel(u"你的快捷操作中心"_s, u"faint"_s, m_sidebar));
    layout->addSpacing(18);
    auto* group = new QButtonGroup(m_sidebar);
    group->setExclusive(true);
    for (const auto& s : sections()) {
        auto* entry =
            sectionButton(s, u"nav-"_s, u"nav"_s, Qt::ToolButtonTextBesideIcon, m_sidebar);
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(entry);
        connect(entry, &QToolButton::clicked, this,
                [this, id = s.id] { Q_EMIT sectionSelected(id); });
        m_entries.insert(s.id, entry);
        layout->addWidget(entry);
    }
    layout->addStretch(1);
    auto* hide = new QPushButton(u"隐藏到托盘"_s, m_sidebar);
    hide->setObjectName(u"shellHide"_s);
    hide->setProperty("variant", u"text"_s);
    hide->setIcon(GlassIcons::icon(u"tray"_s, GlassTheme::seed(), 18));
    hide->setCursor(Qt::PointingHandCursor);
    connect(hide, &QPushButton::clicked, this, &LumoShell::hideRequested);
    layout->addWidget(hide);
    return m_sidebar;
}

QWidget* LumoShell::buildTopRow() {
    m_topRow = new QWidget(this);
    m_topRow->setObjectName(u"shellTopRow"_s);
    auto* layout = new QHBoxLayout(m_topRow);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(brand(m_topRow, 22), 1);
    auto* hide = new QToolButton(m_topRow);
    hide->setObjectName(u"shellHideCompact"_s);
    hide->setToolTip(u"隐藏到托盘"_s);
    hide->setIcon(GlassIcons::icon(u"tray"_s, GlassTheme::text()));
    hide->setIconSize(QSize(20, 20));
    hide->setCursor(Qt::PointingHandCursor);
    connect(hide, &QToolButton::clicked, this, &LumoShell::hideRequested);
    layout->addWidget(hide);
    return m_topRow;
}

QWidget* LumoShell::buildChipStrip() {
    m_chipStrip = new QScrollArea(this);
    m_chipStrip->setObjectName(u"shellChipStrip"_s);
    m_chipStrip->setFixedHeight(kChipStripHeight);
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipStrip->setWidgetResizable(true);
    m_chipStrip->setFrameShape(QFrame::NoFrame);
    auto* strip = new QWidget;
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(6);
    auto* group = new QButtonGroup(strip);
    for (const auto& s : sections()) {
        auto* chip = sectionButton(s, u"chip-"_s, u"navChip"_s, Qt::ToolButtonTextUnderIcon, strip);
        chip->setMinimumWidth(68);
        group->addButton(chip);
        connect(chip, &QToolButton::clicked, this,
                [this, id = s.id] { Q_EMIT sectionSelected(id); });
        m_chips.insert(s.id, chip);
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    m_chipStrip->setWidget(strip);
    return m_chipStrip;
}

void LumoShell::setSection(const QString& section) {
    m_section = section;
    const QString shown = shownSection(section);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        it.value()->setChecked(it.key() == shown);
    }
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
        it.value()->setChecked(it.key() == shown);
    }
}

void LumoShell::setContent(QWidget* content) {
    if (m_content == content) {
        return;
    }
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    static_cast<ContentPanel*>(m_panel)->setContent(content);
    if (content) {
        m_panelLayout->addWidget(content);
        content->show();
    }
}

void LumoShell::applyWidth(int width) {
    m_narrow = width < kNarrowBelow;
    m_sidebar->setVisible(!m_narrow);
    m_topRow->setVisible(m_narrow);
    m_chipStrip->setVisible(m_narrow);
    layout()->setContentsMargins(m_narrow ? 8 : 12, 10, m_narrow ? 8 : 16, m_narrow ? 4 : 16);
}

void LumoShell::resizeEvent(QResizeEvent* event) {
    if ((event->size().width() < kNarrowBelow) != m_narrow) {
        applyWidth(event->size().width());
    }
    QWidget::resizeEvent(event);
}

} // namespace lumo
