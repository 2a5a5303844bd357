#pragma once

#include <QWidget>

class QPushButton;

namespace lumo {

// A section without content of its own yet, or a centred notice: title, optional icon, line and
// action button, and an optional back button above it.
class SectionPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit SectionPlaceholder(const QString& title, const QString& icon = {},
                                const QString& line = {}, const QString& action = {},
                                QWidget* parent = nullptr);

    void setBackButton(const QString& label);

Q_SIGNALS:
    void actionTriggered();
    void backTriggered();

private:
    QPushButton* m_back = nullptr;
};

} // namespace lumo
