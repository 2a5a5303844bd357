#include "app/translation/ui/secret_field.h"

#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace lumo {

SecretField::SecretField(QString showTip, QString hideTip, QWidget* parent)
    : QLineEdit(parent)
    , m_showTip(std::move(showTip))
    , m_hideTip(std::move(hideTip))
    , m_toggle(new QAction(this)) {
    m_toggle->setObjectName(u"visibility"_s);
    addAction(m_toggle, QLineEdit::TrailingPosition);
    connect(m_toggle, &QAction::triggered, this, [this] { setRevealed(!isRevealed()); });
    setRevealed(false);
}

void SecretField::setRevealed(bool revealed) {
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // Changing the echo mode resets the hints.
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                        (revealed ? Qt::ImhNone : Qt::ImhHiddenText));
    m_toggle->setIcon(
        GlassIcons::icon(revealed ? u"visibilityOff"_s : u"visibility"_s, GlassTheme::mutedText()));
    m_toggle->setToolTip(revealed ? m_hideTip : m_showTip);
    m_toggle->setText(m_toggle->toolTip());
}

} // namespace lumo
