#include "app/notepad/note.h"

using namespace Qt::StringLiterals;

namespace lumo {

QString displayTitle(const Note& note) {
    const QString title = note.title.trimmed();
    if (!title.isEmpty()) {
        return title;
    }
    const QString body = note.body.trimmed();
    if (body.isEmpty()) {
        return u"无标题笔记"_s;
    }
    const qsizetype end = body.indexOf(u'\n');
    return end < 0 ? body : body.left(end);
}

} // namespace lumo
