#include "app/theme/ui/glass_dialog.h"

#include "app/theme/ui/glass_panel.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {
constexpr int kCardWidth = 440;
constexpr int kCardPadding = 28;
constexpr int kWindowMargin = 24;
constexpr int kShadowSpread = 14;
constexpr qreal kBehindScale = 0.25; // the window is blurred at a quarter of its size
constexpr qreal kBehindBlur = 5;

std::vector<QPointer<GlassDialog>>& openDialogs() {
    static std::vector<QPointer<GlassDialog>> dialogs;
    return dialogs;
}
} // namespace

GlassDialog::GlassDialog(const QString& title, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr)
    , m_host(parent ? parent->window() : nullptr) {
    setObjectName(u"glassDialog"_s);
    setWindowTitle(title);
    if (m_host) {
        // A layer of the window: covers it whole and takes every click.
        setWindowFlags(Qt::Widget);
        m_host->installEventFilter(this);
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // The window may carry the theme only below its root: the dialog brings its own.
    GlassTheme::light().apply(this);
    setAttribute(Qt::WA_StyledBackground, false);

    m_card = new QFrame(this);
    m_card->setObjectName(u"glassDialogCard"_s);
    m_card->setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(kCardPadding, kCardPadding - 4, kCardPadding, kCardPadding - 6);
    column->setSpacing(10);
    m_title = roleLabel(title, u"title"_s, m_card);
    m_title->setObjectName(u"glassDialogTitle"_s);
    column->addWidget(m_title);
    m_message = roleLabel(QString(), u"muted"_s, m_card);
    m_message->setObjectName(u"glassDialogMessage"_s);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    column->addWidget(m_message);
    m_content = new QVBoxLayout();
    m_content->setSpacing(10);
    column->addLayout(m_content);
    column->addSpacing(8);
    m_buttons = new QHBoxLayout();
    m_buttons->setSpacing(10);
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);

    auto* outer = new QVBoxLayout(this);
    const int margin = m_host ? kWindowMargin : kShadowSpread;
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->addStretch(1);
    // Centred by stretches rather than an alignment: an aligned item gets its plain size hint,
    // and a wrapped message would be cut to one line's height.
    auto* centre = new QHBoxLayout();
    centre->addStretch(1);
    centre->addWidget(m_card);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    if (m_host) {
        followWindow();
    }
}

void GlassDialog::setMessage(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void GlassDialog::addRow(const QString& label, QWidget* field) {
    auto* row = new QVBoxLayout();
    row->setSpacing(6);
    auto* caption = roleLabel(label, u"heading"_s, m_card);
    caption->setBuddy(field);
    row->addWidget(caption);
    field->setParent(m_card);
    row->addWidget(field);
    m_content->addLayout(row);
}

void GlassDialog::setCardWidth(int width) {
    m_card->setFixedWidth(width);
}

QPushButton* GlassDialog::addButton(const QString& text, Role role, int result) {
    auto* button = new QPushButton(text, m_card);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(88);
    button->setProperty("variant", role == Role::Primary  ? u"primary"_s
                                   : role == Role::Danger ? u"danger"_s
                                                          : QString());
    // Enter confirms a plain question, never a destructive one.
    if (role == Role::Primary && !m_default) {
        m_default = button;
        button->setDefault(true);
    }
    connect(button, &QPushButton::clicked, this, [this, role, result] {
        if (result >= 0) {
            done(result);
        } else if (role == Role::Secondary) {
            reject();
        } else {
            accept();
        }
    });
    m_buttons->addWidget(button);
    return button;
}

QString GlassDialog::title() const {
    return m_title->text();
}

QString GlassDialog::message() const {
    return m_message->text();
}

GlassDialog* GlassDialog::active() {
    auto& dialogs = openDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (*it && (*it)->isVisible()) {
            return it->data();
        }
    }
    return nullptr;
}

bool GlassDialog::event(QEvent* event) {
    // While open, the window's shortcuts (Escape hides the library, Ctrl+N makes a note...) do
    // not fire: every key goes to the dialog, which handles Escape and Enter itself.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

bool GlassDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize) {
        followWindow();
    }
    return QDialog::eventFilter(watched, event);
}

void GlassDialog::followWindow() {
    setGeometry(m_host->rect());
    raise();
}

void GlassDialog::showEvent(QShowEvent* event) {
    auto& dialogs = openDialogs();
    std::erase_if(dialogs, [this](const QPointer<GlassDialog>& d) { return !d || d == this; });
    dialogs.emplace_back(this);
    if (m_host) {
        grabBehind();
        followWindow();
    }
    QDialog::showEvent(event);
    QWidget* first = m_default;
    if (!first) {
        first = m_card->findChild<QPushButton*>();
    }
    for (QWidget* w : m_card->findChildren<QWidget*>()) {
        if (w->isVisibleTo(m_card) && (w->focusPolicy() & Qt::TabFocus) &&
            !qobject_cast<QPushButton*>(w)) {
            first = w;
            break;
        }
    }
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

bool GlassDialog::focusNextPrevChild(bool next) {
    // Tab moves among the card's widgets only, never to the window below.
    QList<QWidget*> chain;
    for (QWidget* w : m_card->findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            chain.append(w);
        }
    }
    if (chain.isEmpty()) {
        return true;
    }
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void GlassDialog::grabBehind() {
    const QImage window = m_host->grab().toImage();
    if (window.isNull()) {
        m_behind = {};
        return;
    }
    QImage small =
        window.scaled(window.size() * kBehindScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    GlassPanel::gaussianBlur(small, kBehindBlur);
    m_behind = small;
}

void GlassDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_host) {
        if (!m_behind.isNull()) {
            painter.drawImage(QRectF(rect()), m_behind);
        }
        QColor dim = GlassTheme::text();
        dim.setAlpha(48);
        painter.fillRect(rect(), dim);
    }

    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = GlassTheme::kDialogRadius;
    // A soft shadow: a few widening rounded outlines of falling strength.
    for (int i = kShadowSpread; i > 0; i -= 2) {
        QColor shade = GlassTheme::shadow();
        shade.setAlphaF(shade.alphaF() * (1.0 - qreal(i) / kShadowSpread) * 0.9);
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
        painter.fillPath(ring, shade);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    QColor fill = GlassTheme::glassFillHover();
    fill.setAlpha(m_host ? 222 : 250);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(GlassTheme::glassBorder(), 1));
    painter.drawPath(shape);
}

Task<int> showDialog(QPointer<GlassDialog> dialog) {
    if (!dialog) {
        co_return QDialog::Rejected;
    }
    // The keyboard focus goes back where it was when the dialog is done, as with a dialog
    // window of its own.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // open(), never exec(): the caller awaits, the event loop keeps running.
    dialog->open();
    // Also ends when the dialog goes with its window before it was finished.
    auto finishing = signalOrGone(dialog.data(), &QDialog::finished);
    const std::optional<int> result = co_await finishing;
    if (dialog) {
        dialog->deleteLater();
    }
    if (focused && focused->isVisible() && focused->isEnabled() &&
        (!QApplication::focusWidget() ||
         QApplication::focusWidget()->window() == focused->window())) {
        focused->setFocus(Qt::OtherFocusReason);
    }
    co_return result.value_or(QDialog::Rejected);
}

Task<> showMessage(QWidget* parent, QString title, QString text, QString button) {
    QPointer<GlassDialog> dialog = new GlassDialog(title, parent);
    dialog->setMessage(text);
    dialog->addButton(button, GlassDialog::Role::Primary);
    auto showing = showDialog(dialog);
    co_await showing;
}

Task<> showMessage(QWidget* parent, QString title, QString text) {
    auto showing = showMessage(parent, std::move(title), std::move(text), u"知道了"_s);
    co_await showing;
}

Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString acceptText,
                           QString rejectText, bool destructive) {
    QPointer<GlassDialog> dialog = new GlassDialog(title, parent);
    dialog->setMessage(text);
    dialog->addButton(rejectText, GlassDialog::Role::Secondary);
    dialog->addButton(acceptText,
                      destructive ? GlassDialog::Role::Danger : GlassDialog::Role::Primary);
    auto showing = showDialog(dialog);
    const int result = co_await showing;
    co_return result == QDialog::Accepted;
}

Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString acceptText) {
    auto asking = askConfirmation(parent, std::move(title), std::move(text), std::move(acceptText),
                                  u"取消"_s, false);
    co_return co_await asking;
}

} // namespace lumo
