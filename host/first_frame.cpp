#include "host/first_frame.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace lumo {
namespace {

class FirstFrameReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            std::fputs("lumo: first frame\n", stderr);
            std::fflush(stderr);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void reportFirstFrame(QWidget& window) {
    window.installEventFilter(new FirstFrameReporter(&window));
}

} // namespace lumo
