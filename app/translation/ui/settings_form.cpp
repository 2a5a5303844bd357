#include "app/translation/ui/settings_form.h"

#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

void addFieldRow(QVBoxLayout* column, const QString& label, QWidget* field, const QString& help) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    QLabel* title = roleLabel(label, u"heading"_s, field->parentWidget());
    title->setBuddy(field);
    box->addWidget(title);
    box->addWidget(field);
    if (!help.isEmpty()) {
        box->addWidget(roleLabel(help, u"faint"_s, field->parentWidget()));
    }
    column->addLayout(box);
}

QLineEdit* dialogField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setProperty("variant", u"field"_s);
    return field;
}

void addSwitchRow(QVBoxLayout* column, const QString& title, const QString& subtitle,
                  GlassSwitch* toggle) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(roleLabel(title, u"heading"_s, toggle->parentWidget()));
    texts->addWidget(roleLabel(subtitle, u"muted"_s, toggle->parentWidget()));
    row->addLayout(texts, 1);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

} // namespace lumo
