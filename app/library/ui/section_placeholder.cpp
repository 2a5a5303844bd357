#include "app/library/ui/section_placeholder.h"

#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

SectionPlaceholder::SectionPlaceholder(const QString& title, const QString& icon,
                                       const QString& line, const QString& action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"sectionPlaceholder"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(12);
    m_back = new QPushButton(this);
    m_back->setObjectName(u"sectionBack"_s);
    m_back->setProperty("variant", u"text"_s);
    m_back->setIcon(GlassIcons::icon(u"back"_s, GlassTheme::seed(), 18));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, &SectionPlaceholder::backTriggered);
    layout->addWidget(m_back, 0, Qt::AlignLeft);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, this);
        heading->setObjectName(u"sectionTitle"_s);
        heading->setProperty("role", u"title"_s);
        layout->addWidget(heading);
    }
    layout->addStretch(1);
    if (!icon.isEmpty()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(
            GlassIcons::pixmap(icon, GlassTheme::faintText(), 56, devicePixelRatioF()));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
    if (!line.isEmpty()) {
        auto* text = new QLabel(line, this);
        text->setObjectName(u"sectionLine"_s);
        text->setProperty("role", u"heading"_s);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
    }
    if (!action.isEmpty()) {
        auto* button = new QPushButton(action, this);
        button->setObjectName(u"sectionAction"_s);
        button->setProperty("variant", u"primary"_s);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &SectionPlaceholder::actionTriggered);
        layout->addWidget(button, 0, Qt::AlignCenter);
    }
    layout->addStretch(2);
}

void SectionPlaceholder::setBackButton(const QString& label) {
    m_back->setText(label);
    m_back->show();
}

} // namespace lumo
