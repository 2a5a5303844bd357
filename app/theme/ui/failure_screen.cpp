#include "app/theme/ui/failure_screen.h"

#include "app/theme/ui/window_placement.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace lumo {

void setWindowContent(QWidget* window, QWidget* content) {
    auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(content);
}

QString failureText(const QString& description) {
    return u"Lumo 启动失败，请检查本地存储权限。\n"_s + description;
}

void showFailureScreen(QWidget* window, const QString& description) {
    auto* screen = new QWidget;
    screen->setObjectName(u"startupFailure"_s);
    screen->setAutoFillBackground(true);
    screen->setPalette(QPalette()); // the default theme, opaque
    auto* label = new QLabel(failureText(description), screen);
    label->setObjectName(u"startupFailureText"_s);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(label, 0, Qt::AlignCenter);
    setWindowContent(window, screen);
    resizeWindow(window, window->size());
    window->show();
}

} // namespace lumo
