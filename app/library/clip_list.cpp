#include "app/library/clip_list.h"

#include "app/library/clipboard_capture.h"
#include "app/store/clip_store.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace lumo {

ClipList::ClipList(ClipStore& store, ClipboardCapture& capture, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_capture(capture) {}

bool ClipList::sameList(const QList<Clip>& a, const QList<Clip>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Clip& x = a[i];
        const Clip& y = b[i];
        if (x.id != y.id || x.kind != y.kind || x.text != y.text || x.favorite != y.favorite ||
            x.updatedAt != y.updatedAt || x.lastUsedAt != y.lastUsedAt) {
            return false;
        }
    }
    return true;
}

QList<Clip> ClipList::shownClips() const {
    if (m_filter != u"image"_s) {
        return m_clips;
    }
    QList<Clip> images;
    for (const Clip& clip : m_clips) {
        if (clip.kind == u"image"_s) {
            images.append(clip);
        }
    }
    return images;
}

bool ClipList::setQuery(const QString& query) {
    if (m_query == query) {
        return false;
    }
    m_query = query;
    return true;
}

bool ClipList::setFilter(const QString& filter) {
    if (m_filter == filter) {
        return false;
    }
    m_filter = filter;
    return true;
}

Task<> ClipList::refresh() {
    QPointer<ClipList> self(this);
    const quint64 generation = ++m_generation;
    const QString query = m_query;
    const bool favorites = m_filter == u"favorite"_s;
    // Purges, and plans the next purge: a save, a retention change or a favourite mark taken
    // away may have brought the next expiry forward.
    auto purging = m_capture.planPurge(false);
    co_await purging;
    if (!self || m_stopped) {
        co_return;
    }
    auto listing = m_store.list(favorites, query);
    QList<Clip> clips = co_await listing;
    if (!self || m_stopped || generation != m_generation) {
        co_return;
    }
    if (sameList(m_clips, clips)) {
        co_return; // an unchanged list changes nothing on screen
    }
    m_clips = std::move(clips);
    Q_EMIT clipsChanged();
}

} // namespace lumo
