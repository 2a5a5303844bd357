#include "app/theme/ui/page_parts.h"

#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    label->setWordWrap(true);
    return label;
}

QLabel* iconBadge(const QString& icon, QWidget* parent) {
    auto* badge = new QLabel(parent);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setProperty("role", u"badge"_s);
    badge->setPixmap(GlassIcons::pixmap(icon, GlassTheme::seed(), 24, parent->devicePixelRatioF()));
    return badge;
}

QVBoxLayout* scrollPageColumn(QScrollArea* area, int spacing) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 26, 28, 28);
    column->setSpacing(spacing);
    area->setWidget(page);
    return column;
}

QLineEdit* makeSearchField(const QString& placeholder, int height, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    auto* icon = new QLabel(field);
    icon->setPixmap(GlassIcons::pixmap(QStringLiteral("search"), GlassTheme::faintText(), 18,
                                       parent->devicePixelRatioF()));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setFixedSize(18, height);
    icon->setAlignment(Qt::AlignCenter);
    icon->move(13, 0);
    return field;
}

} // namespace lumo
