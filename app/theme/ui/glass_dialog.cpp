#include "app/theme/ui/glass_dialog.h"

#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QCoroSignal>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

GlassDialog::GlassDialog(const QString& title, QWidget* parent)
    : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setModal(true);
    GlassTheme::light().apply(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 22);
    layout->setSpacing(12);
    layout->addWidget(roleLabel(title, u"title"_s, this));
    m_message = roleLabel(QString(), u"muted"_s, this);
    m_message->hide();
    layout->addWidget(m_message);
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    layout->addLayout(m_content, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(10);
    m_buttons->addStretch(1);
    layout->addSpacing(6);
    layout->addLayout(m_buttons);
    setMinimumWidth(380);
}

void GlassDialog::setMessage(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

QVBoxLayout* GlassDialog::content() {
    return m_content;
}

void GlassDialog::addRow(const QString& label, QWidget* field) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* name = roleLabel(label, QString(), this);
    name->setMinimumWidth(90);
    row->addWidget(name);
    row->addWidget(field, 1);
    m_content->addLayout(row);
}

QPushButton* GlassDialog::addButton(const QString& text, Role role, int result) {
    auto* button = new QPushButton(text, this);
    button->setCursor(Qt::PointingHandCursor);
    if (role == Role::Primary) {
        button->setProperty("variant", u"primary"_s);
        button->setDefault(true);
    } else if (role == Role::Danger) {
        button->setProperty("variant", u"danger"_s);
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

void GlassDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, GlassTheme::kDialogRadius, GlassTheme::kDialogRadius);
    painter.fillPath(path, QColor::fromRgba(GlassTheme::kSurface));
    painter.setPen(QPen(GlassTheme::glassBorder(), 1));
    painter.drawPath(path);
}

Task<int> showDialog(QPointer<GlassDialog> dialog) {
    if (!dialog) {
        co_return QDialog::Rejected;
    }
    auto finishing = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    const std::optional<int> result = co_await finishing;
    co_return result.value_or(QDialog::Rejected);
}

Task<void> showMessage(QWidget* parent, QString title, QString text, QString button) {
    QPointer<GlassDialog> dialog = new GlassDialog(title, parent);
    dialog->setMessage(text);
    dialog->addButton(button, GlassDialog::Role::Primary);
    auto showing = showDialog(dialog);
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

} // namespace lumo
