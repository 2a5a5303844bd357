#include "app/quickbar/ui/quick_bar.h"

#include "app/quickbar/ui/quick_bar_palette.h"
#include "app/theme/ui/glass_backdrop.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDateTime>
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
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr int kBandHeight = 30;
constexpr int kBodyLines = 7;
constexpr int kButtonSize = 22;

QColor bandColor(const QString& kind) {
    if (kind == u"image"_s) {
        return quickbar::palette::imageBand();
    }
    if (kind == u"link"_s) {
        return quickbar::palette::linkBand();
    }
    return quickbar::palette::textBand();
}

QString kindLabel(const QString& kind) {
    if (kind == u"image"_s) {
        return u"图片"_s;
    }
    if (kind == u"link"_s) {
        return u"链接"_s;
    }
    return u"文本"_s;
}

QString kindIcon(const QString& kind) {
    if (kind == u"image"_s) {
        return u"▣"_s;
    }
    if (kind == u"link"_s) {
        return u"↗"_s;
    }
    return u"¶"_s;
}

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

// The card's updated time: year-month-day hours:minutes in local time.
QString cardTime(qint64 millis) {
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

// Preview text of a card: white space runs folded, so that more of the clip fits in 7 lines.
QString previewText(const QString& text) {
    return text.left(2000).simplified();
}

QString elidedLines(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    QStringList out;
    QString rest = text;
    while (!rest.isEmpty() && out.size() < lines) {
        if (out.size() == lines - 1) {
            out.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        int length = 1;
        while (length < rest.size() && metrics.horizontalAdvance(rest.left(length + 1)) <= width) {
            ++length;
        }
        out.append(rest.left(length));
        rest = rest.mid(length);
    }
    return out.join(u'\n');
}

} // namespace

int QuickBarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_clips.size());
}

QVariant QuickBarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_clips.size()) {
        return {};
    }
    const Clip& clip = m_clips[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return clip.text;
    case Qt::ToolTipRole:
        return clip.kind == u"image"_s ? QVariant() : QVariant(clip.text.left(500));
    default:
        return {};
    }
}

void QuickBarModel::setClips(QList<Clip> clips) {
    beginResetModel();
    m_clips = std::move(clips);
    endResetModel();
}

// Paints one card per slot and turns clicks into picks or button actions.
class QuickBarDelegate : public QAbstractItemDelegate {
public:
    explicit QuickBarDelegate(QuickBar* bar)
        : QAbstractItemDelegate(bar)
        , m_bar(bar) {}

    static QRect cardRect(const QRect& slot) {
        return slot.adjusted(0, 4, -QuickBar::kCardGap, -4);
    }
    QRect translateButton(const QRect& card) const {
        return {card.right() - 8 - kButtonSize, card.top() + (kBandHeight - kButtonSize) / 2,
                kButtonSize, kButtonSize};
    }
    QRect pinButton(const QRect& card, const Clip& clip) const {
        if (clip.kind != u"image"_s || !m_bar->hasPin()) {
            return {};
        }
        QRect r = translateButton(card);
        if (m_bar->hasTranslate()) {
            r.translate(-(kButtonSize + 4), 0);
        }
        return r;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {QuickBar::kSlotWidth, std::max(option.rect.height(), 120)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto& clips = m_bar->visibleClips();
        if (index.row() >= clips.size()) {
            return;
        }
        const Clip& clip = clips[index.row()];
        const bool selected = index.row() == m_bar->selected();
        const QRect card = cardRect(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        QPainterPath outline;
        outline.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 10, 10);
        painter->fillPath(outline, quickbar::palette::cardFill());

        // Band with kind, favourite star and the buttons.
        painter->save();
        painter->setClipPath(outline);
        QColor band = bandColor(clip.kind);
        band.setAlphaF(quickbar::palette::kBandOpacity);
        const QRect bandRect(card.left(), card.top(), card.width(), kBandHeight);
        painter->fillRect(bandRect, band);
        painter->restore();
        painter->setPen(quickbar::palette::bandText());
        QFont bandFont = option.font;
        bandFont.setBold(true);
        painter->setFont(bandFont);
        painter->drawText(bandRect.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          kindIcon(clip.kind) + u"  "_s + kindLabel(clip.kind) +
                              (clip.favorite ? u"  ★"_s : QString()));
        if (m_bar->hasTranslate()) {
            painter->drawText(translateButton(card), Qt::AlignCenter, u"译"_s);
        }
        if (const QRect pin = pinButton(card, clip); !pin.isNull()) {
            painter->drawText(pin, Qt::AlignCenter, u"⚲"_s);
        }

        // Body: image preview or text, then the time.
        const QRect body = card.adjusted(10, kBandHeight + 8, -10, -28);
        painter->setFont(option.font);
        if (clip.kind == u"image"_s) {
            const QPixmap pixmap =
                m_bar->thumbnails() ? m_bar->thumbnails()->pixmap(clip.id) : QPixmap();
            if (!pixmap.isNull()) {
                const QSize fitted =
                    pixmap.size().scaled(body.size(), Qt::KeepAspectRatio).boundedTo(pixmap.size());
                const QRect target(body.center() - QPoint(fitted.width() / 2, fitted.height() / 2),
                                   fitted);
                painter->drawPixmap(target, pixmap);
            } else {
                painter->setPen(quickbar::palette::secondaryText());
                painter->drawText(body, Qt::AlignCenter, clip.text);
            }
        } else {
            painter->setPen(quickbar::palette::primaryText());
            const QFontMetrics metrics(option.font);
            const int lines =
                std::clamp(body.height() / std::max(1, metrics.lineSpacing()), 1, kBodyLines);
            painter->drawText(body, Qt::AlignLeft | Qt::AlignTop,
                              elidedLines(previewText(clip.text), metrics, body.width(), lines));
        }
        painter->setPen(quickbar::palette::secondaryText());
        painter->drawText(QRect(card.left() + 10, card.bottom() - 24, card.width() - 20, 20),
                          Qt::AlignLeft | Qt::AlignVCenter, cardTime(clip.updatedAt));

        // Border last, over the band.
        QPen pen(selected ? quickbar::palette::selectedBorder() : quickbar::palette::cardBorder());
        pen.setWidth(selected ? quickbar::palette::kSelectedBorderWidth : 1);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(outline);
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) {
            return event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::MouseButtonDblClick;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || index.row() >= m_bar->visibleClips().size()) {
            return true;
        }
        const Clip clip = m_bar->visibleClips()[index.row()];
        const QRect card = cardRect(option.rect);
        const QPoint at = mouse->position().toPoint();
        if (m_bar->hasTranslate() && translateButton(card).contains(at)) {
            m_bar->runClipAction(m_bar->m_actions.onTranslate, clip);
        } else if (const QRect pin = pinButton(card, clip); !pin.isNull() && pin.contains(at)) {
            m_bar->runClipAction(m_bar->m_actions.onPin, clip);
        } else if (card.contains(at)) {
            m_bar->pick(index.row());
        }
        return true;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.isValid() &&
            index.row() < m_bar->visibleClips().size()) {
            const Clip& clip = m_bar->visibleClips()[index.row()];
            const QRect card = cardRect(option.rect);
            QString tip;
            QRect button;
            if (m_bar->hasTranslate() && translateButton(card).contains(event->pos())) {
                tip = u"翻译"_s;
                button = translateButton(card);
            } else if (const QRect pin = pinButton(card, clip);
                       !pin.isNull() && pin.contains(event->pos())) {
                tip = u"钉住图片"_s;
                button = pin;
            }
            if (!tip.isEmpty()) {
                // Shown only while the pointer stays on the button.
                const QRect area(view->viewport()->mapTo(view, button.topLeft()), button.size());
                QToolTip::showText(event->globalPos(), tip, view, area);
                return true;
            }
        }
        // The card's own tip (its text), or none, which hides a tip still shown.
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    }

private:
    QuickBar* m_bar;
};

QuickBar::QuickBar(Actions actions, QuickBarThumbnails* thumbnails, QWidget* parent)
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
        startDetached(matchFullTexts(unresolved, m_query), {}, "searching long clips");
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
    m_footer->setText(footerText());
    m_favorites->setText(m_favoritesOnly ? u"★"_s : u"☆"_s);
    m_favorites->setToolTip(m_favoritesOnly ? u"全部记录"_s : u"收藏"_s);
    m_strip->viewport()->update();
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
    startDetached(run(self, m_actions.onCopy, std::move(clip)), {}, "quick-bar pick");
}

void QuickBar::runClipAction(ClipAction action, Clip clip) {
    if (action) {
        startDetached(action(std::move(clip)), {}, "quick-bar card action");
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
