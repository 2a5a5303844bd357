#include "app/quickbar/ui/quick_bar.h"

#include "app/core/errors.h"
#include "app/quickbar/ui/quick_bar_delegate.h"
#include "app/quickbar/ui/quick_bar_palette.h"
#include "app/theme/ui/glass_backdrop.h"

#include <QAction>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtDebug>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

enum class IconShape { Clipboard, Search, OpenMain };

// Small line icons drawn here, so that they do not depend on an emoji font.
QIcon lineIcon(IconShape shape, const QColor& color) {
    QPixmap pixmap(QSize(18, 18) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (shape) {
    case IconShape::Clipboard:
        painter.drawRoundedRect(QRectF(3.5, 3.5, 11, 13), 2, 2);
        painter.drawRoundedRect(QRectF(6.5, 1.8, 5, 3.4), 1, 1);
        painter.drawLine(QPointF(6.5, 9), QPointF(11.5, 9));
        painter.drawLine(QPointF(6.5, 12), QPointF(10, 12));
        break;
    case IconShape::Search:
        painter.drawEllipse(QRectF(3, 3, 9, 9));
        painter.drawLine(QPointF(10.8, 10.8), QPointF(15, 15));
        break;
    case IconShape::OpenMain:
        painter.drawRoundedRect(QRectF(2.5, 4.5, 11, 11), 2, 2);
        painter.drawLine(QPointF(8.5, 9.5), QPointF(15.5, 2.5));
        painter.drawLine(QPointF(11, 2.5), QPointF(15.5, 2.5));
        painter.drawLine(QPointF(15.5, 2.5), QPointF(15.5, 7));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

QuickBar::QuickBar(Actions actions, ClipThumbnails* thumbnails, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_thumbnails(thumbnails)
    , m_model(new QuickBarModel(this))
    , m_search(new QLineEdit(this))
    , m_favorites(new QToolButton)
    , m_strip(new QListView(this))
    , m_empty(new QLabel(u"暂无匹配的记录"_s, this))
    , m_stack(new QStackedWidget(this))
    , m_footer(new QLabel(this))
    , m_noticeTimer(new QTimer(this))
    , m_scroll(new QPropertyAnimation(this)) {
    setObjectName(u"quickBar"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    // Header row on its panel.
    auto* header = new QWidget(this);
    header->setObjectName(u"quickBarHeader"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#quickBarHeader { background: %1; border-radius: 12px; }"_s.arg(
        quickbar::palette::headerPanel().name(QColor::HexArgb)));
    auto* icon = new QLabel(header);
    icon->setPixmap(
        lineIcon(IconShape::Clipboard, quickbar::palette::primaryText()).pixmap(18, 18));
    auto* name = new QLabel(u"Lumo"_s, header);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    m_search->setObjectName(u"quickBarSearch"_s);
    m_search->setPlaceholderText(u"搜索记录"_s);
    m_search->setClearButtonEnabled(true);
    auto* searchIcon = new QAction(m_search);
    searchIcon->setIcon(lineIcon(IconShape::Search, quickbar::palette::secondaryText()));
    m_search->addAction(searchIcon, QLineEdit::LeadingPosition);
    m_favorites->setObjectName(u"quickBarFavorites"_s);
    m_favorites->setFocusPolicy(Qt::NoFocus);
    m_favorites->setAutoRaise(true);
    auto* openMain = new QToolButton(header);
    openMain->setObjectName(u"quickBarOpenMain"_s);
    openMain->setIcon(lineIcon(IconShape::OpenMain, quickbar::palette::primaryText()));
    openMain->setToolTip(u"打开剪切板主界面"_s);
    openMain->setFocusPolicy(Qt::NoFocus);
    openMain->setAutoRaise(true);
    auto* hide = new QToolButton(header);
    hide->setObjectName(u"quickBarHide"_s);
    hide->setText(u"✕"_s);
    hide->setToolTip(u"隐藏"_s);
    hide->setFocusPolicy(Qt::NoFocus);
    hide->setAutoRaise(true);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 6, 8, 6);
    headerLayout->addWidget(icon);
    headerLayout->addWidget(name);
    headerLayout->addSpacing(12);
    headerLayout->addWidget(m_search, 1);
    headerLayout->addWidget(m_favorites);
    headerLayout->addWidget(openMain);
    headerLayout->addWidget(hide);

    // The strip: one painted card per 254-pixel slot.
    m_strip->setObjectName(u"quickBarStrip"_s);
    m_strip->setModel(m_model);
    m_strip->setItemDelegate(new QuickBarDelegate(this));
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setUniformItemSizes(true);
    m_strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setSelectionMode(QAbstractItemView::NoSelection);
    m_strip->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setMouseTracking(true);
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setAttribute(Qt::WA_TranslucentBackground);
    m_strip->viewport()->installEventFilter(this);
    m_empty->setObjectName(u"quickBarEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_strip);
    m_stack->addWidget(m_empty);

    m_footer->setObjectName(u"quickBarFooter"_s);
    QPalette footerPalette = m_footer->palette();
    footerPalette.setColor(QPalette::WindowText, quickbar::palette::secondaryText());
    m_footer->setPalette(footerPalette);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeMillis);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.clear();
        updateChrome();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->setSpacing(8);
    layout->addWidget(header);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_footer);

    m_scroll->setTargetObject(m_strip->horizontalScrollBar());
    m_scroll->setPropertyName("value");
    m_scroll->setDuration(kScrollMillis);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);

    // Keys reach the bar before the search field uses them.
    m_search->installEventFilter(this);
    setFocusProxy(nullptr);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        m_fullMatches.clear();
        m_fullAsked.clear();
        m_selected = 0;
        refilter();
        resetScroll();
    });
    connect(m_favorites, &QToolButton::clicked, this, &QuickBar::toggleFavorites);
    connect(openMain, &QToolButton::clicked, this, [this] {
        if (m_actions.onOpenMain) {
            m_actions.onOpenMain();
        }
    });
    connect(hide, &QToolButton::clicked, this, [this] {
        if (m_actions.onHide) {
            m_actions.onHide();
        }
    });
    if (m_thumbnails) {
        connect(m_thumbnails, &ClipThumbnails::pictureChanged, this, &QuickBar::refreshCards);
    }
    refilter();
}

void QuickBar::setClips(QList<Clip> clips) {
    const bool newFirst =
        !m_all.isEmpty() && !clips.isEmpty() && m_all.first().id != clips.first().id;
    m_all = std::move(clips);
    refilter();
    if (newFirst) {
        resetScroll();
    }
}

void QuickBar::setTranslateAction(ClipAction action) {
    m_actions.onTranslate = std::move(action);
    m_strip->viewport()->update();
}

void QuickBar::setPinAction(ClipAction action) {
    m_actions.onPin = std::move(action);
    m_strip->viewport()->update();
}

void QuickBar::refreshCards() {
    m_strip->viewport()->update();
}

QString QuickBar::footerText() const {
    return QString::number(m_model->rowCount()) +
           u" 条 · 左右键选择 · Enter 复制并收起 · Esc 隐藏"_s;
}

void QuickBar::refilter() {
    QList<Clip> visible;
    QStringList unresolved; // cut texts without a match in their listed part
    for (const Clip& clip : m_all) {
        if (m_favoritesOnly && !clip.favorite) {
            continue;
        }
        if (clip.text.contains(m_query, Qt::CaseInsensitive) || m_fullMatches.contains(clip.id)) {
            visible.append(clip);
        } else if (clip.textTruncated && !m_fullAsked.contains(clip.id)) {
            unresolved.append(clip.id);
        }
    }
    m_model->setClips(std::move(visible));
    m_selected = std::clamp(m_selected, 0, std::max(0, int(m_model->rowCount()) - 1));
    updateChrome();
    if (!unresolved.isEmpty() && !m_query.isEmpty() && m_fullTextMatch) {
        for (const QString& id : unresolved) {
            m_fullAsked.insert(id);
        }
        QPointer<QuickBar> self(this);
        startDetached(
            matchFullTexts(unresolved, m_query),
            [self](const std::exception& error) {
                if (self) {
                    self->reportFailure(error, "searching long clips");
                }
            },
            "searching long clips");
    }
}

Task<> QuickBar::matchFullTexts(QStringList ids, QString query) {
    QPointer<QuickBar> self(this);
    auto matching = m_fullTextMatch(ids, query);
    const QStringList found = co_await matching;
    // A query changed meanwhile has its own lookup.
    if (!self || m_query != query || found.isEmpty()) {
        co_return;
    }
    for (const QString& id : found) {
        m_fullMatches.insert(id);
    }
    refilter();
}

void QuickBar::setFullTextMatch(FullTextMatch match) {
    m_fullTextMatch = std::move(match);
}

void QuickBar::updateChrome() {
    m_stack->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget*>(m_strip) : m_empty);
    m_footer->setText(m_notice.isEmpty() ? footerText() : m_notice);
    QPalette footerPalette = m_footer->palette();
    footerPalette.setColor(QPalette::WindowText, m_notice.isEmpty()
                                                     ? quickbar::palette::secondaryText()
                                                     : quickbar::palette::noticeText());
    m_footer->setPalette(footerPalette);
    m_favorites->setText(m_favoritesOnly ? u"★"_s : u"☆"_s);
    m_favorites->setToolTip(m_favoritesOnly ? u"全部记录"_s : u"收藏"_s);
    m_strip->viewport()->update();
}

void QuickBar::showNotice(const QString& text) {
    m_notice = text;
    m_noticeTimer->start();
    updateChrome();
}

void QuickBar::reportFailure(const std::exception& error, const char* what) {
    qWarning().noquote() << what << "failed:" << describeError(error);
    const auto* format = dynamic_cast<const FormatError*>(&error);
    showNotice(format ? format->message() : QString::fromUtf16(kActionFailed));
}

void QuickBar::toggleFavorites() {
    m_favoritesOnly = !m_favoritesOnly;
    m_selected = 0;
    refilter();
    resetScroll();
    setFocus();
}

void QuickBar::resetScroll() {
    m_selected = 0;
    m_strip->viewport()->update();
    QPointer<QuickBar> self(this);
    const int generation = ++m_scrollGeneration;
    QTimer::singleShot(0, this, [self, generation] {
        // A move made meanwhile wins over the reset.
        if (self && self->m_scrollGeneration == generation && self->m_strip->isVisible()) {
            self->m_scroll->stop();
            self->m_strip->horizontalScrollBar()->setValue(0);
        }
    });
}

void QuickBar::move(int delta) {
    const int count = m_model->rowCount();
    if (count == 0) {
        return;
    }
    m_selected = std::clamp(m_selected + delta, 0, count - 1);
    ++m_scrollGeneration;
    m_strip->viewport()->update();
    if (m_strip->isVisible()) {
        QScrollBar* bar = m_strip->horizontalScrollBar();
        const int target = std::clamp(m_selected * kSlotWidth, 0, bar->maximum());
        m_scroll->stop();
        m_scroll->setStartValue(bar->value());
        m_scroll->setEndValue(target);
        m_scroll->start();
    }
}

void QuickBar::pick(int index) {
    if (m_busy || index < 0 || index >= m_model->rowCount()) {
        return;
    }
    runPick(m_model->clips()[index]);
}

void QuickBar::runPick(Clip clip) {
    m_busy = true;
    QPointer<QuickBar> self(this);
    auto run = [](QPointer<QuickBar> bar, ClipAction copy, Clip picked) -> Task<> {
        std::exception_ptr failure;
        try {
            if (copy) {
                auto copying = copy(std::move(picked));
                co_await copying;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (bar) {
            bar->m_busy = false;
            if (!failure) {
                bar->resetScroll();
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    };
    startDetached(
        run(self, m_actions.onCopy, std::move(clip)),
        [self](const std::exception& error) {
            if (self) {
                self->reportFailure(error, "quick-bar pick");
            }
        },
        "quick-bar pick");
}

void QuickBar::runClipAction(ClipAction action, Clip clip) {
    if (action) {
        QPointer<QuickBar> self(this);
        startDetached(
            action(std::move(clip)),
            [self](const std::exception& error) {
                if (self) {
                    self->reportFailure(error, "quick-bar card action");
                }
            },
            "quick-bar card action");
    }
}

bool QuickBar::handleKey(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        move(-1);
        return true;
    case Qt::Key_Right:
        move(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pick(m_selected);
        return true;
    case Qt::Key_Escape:
        if (m_actions.onHide) {
            m_actions.onHide();
        }
        return true;
    default:
        return false;
    }
}

void QuickBar::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

bool QuickBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search) {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool ours = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                              (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                               key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Escape);
            if (ours && event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (ours) {
                return handleKey(key);
            }
        }
        return false;
    }
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta =
            wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
        if (delta.x() == 0 && delta.y() != 0 && !(wheel->modifiers() & Qt::ShiftModifier)) {
            QScrollBar* bar = m_strip->horizontalScrollBar();
            m_scroll->stop();
            bar->setValue(bar->value() - delta.y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    // The shared glass backdrop, frosted by the bar's own translucent fill.
    painter.setClipPath(path);
    GlassBackdrop::paintBackdrop(painter, size());
    painter.fillPath(path, quickbar::palette::backdrop());
}

} // namespace lumo
