#include "app/settings/ui/settings_parts.h"

#include "app/theme/ui/glass_card.h"
#include "app/theme/ui/glass_combo_box.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

QVBoxLayout* sectionCard(const QString& title, const QString& objectName, QVBoxLayout* column) {
    auto* card = new GlassCard(false, column->parentWidget());
    card->setObjectName(objectName);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(22, 18, 22, 20);
    body->setSpacing(10);
    body->addWidget(roleLabel(title, u"heading"_s, card));
    column->addWidget(card);
    return body;
}

GlassSwitch* switchRow(const QString& title, const QString& subtitle, bool checked,
                       const QString& objectName, QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleLabel = roleLabel(title, QString(), parent);
    titleLabel->setProperty("weight", u"strong"_s);
    text->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        text->addWidget(roleLabel(subtitle, u"muted"_s, parent));
    }
    row->addLayout(text, 1);
    auto* toggle = new GlassSwitch(parent);
    toggle->setObjectName(objectName);
    toggle->setChecked(checked);
    toggle->setAccessibleName(title);
    toggle->setCursor(Qt::PointingHandCursor);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    titleLabel->setBuddy(toggle);
    column->addLayout(row);
    return toggle;
}

QComboBox* choiceRow(const QString& label, const QList<QPair<QString, QVariant>>& items,
                     const QVariant& current, const QString& objectName, QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* name = roleLabel(label, QString(), parent);
    name->setWordWrap(false);
    row->addWidget(name);
    auto* box = new GlassComboBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(label);
    box->setCursor(Qt::PointingHandCursor);
    for (const auto& item : items) {
        box->addItem(item.first, item.second);
    }
    box->setCurrentIndex(box->findData(current));
    name->setBuddy(box);
    row->addWidget(box);
    row->addStretch(1);
    column->addLayout(row);
    return box;
}

QLabel* noteLine(const QString& text, QVBoxLayout* column, const QString& role) {
    auto* label = roleLabel(text, role, column->parentWidget());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    return label;
}

QPushButton* actionButton(const QString& text, const QString& objectName, QWidget* parent,
                          bool primary) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    if (primary) {
        button->setProperty("variant", u"primary"_s);
    }
    return button;
}

QHBoxLayout* buttonRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    return row;
}

QWidget* partOf(QVBoxLayout* column) {
    auto* part = new QWidget(column->parentWidget());
    auto* inner = new QVBoxLayout(part);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(column->spacing());
    column->addWidget(part);
    return part;
}

QVBoxLayout* columnOf(QWidget* part) {
    return static_cast<QVBoxLayout*>(part->layout());
}

void setStyleProperty(QWidget* widget, const char* name, const QString& value) {
    if (widget->property(name).toString() == value) {
        return;
    }
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace lumo
