#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"

#include <QList>
#include <QObject>
#include <QString>

namespace lumo {

class ClipStore;
class ClipboardCapture;

// What the library's grid lists: the search query, the filter ("all", "favorite" or "image"),
// the store's list as last read and the refresh generation. "favorite" is applied by the store;
// "image" here, to the list the store returned, so it only looks among its 500 most recent clips.
class ClipList : public QObject {
    Q_OBJECT
public:
    // Every refresh first purges the expired clips and plans the next purge through capture.
    ClipList(ClipStore& store, ClipboardCapture& capture, QObject* parent = nullptr);

    // Two lists are the same when they have the same length and, position by position, the same
    // id, kind, text, favourite mark, updatedAt and lastUsedAt; image bytes are not compared.
    static bool sameList(const QList<Clip>& a, const QList<Clip>& b);

    const QString& query() const { return m_query; }
    const QString& filter() const { return m_filter; }
    // The store's list as last read, before the image filter.
    const QList<Clip>& clips() const { return m_clips; }
    // The list with the image filter applied.
    QList<Clip> shownClips() const;
    quint64 generation() const { return m_generation; }

    // Each returns whether the value changed; the caller then refreshes.
    bool setQuery(const QString& query);
    bool setFilter(const QString& filter);

    // Purges, then reads the list with the query and the favourite filter. Only the newest of
    // overlapping refreshes may replace the list, and only a different list does (clipsChanged).
    Task<> refresh();
    // Later refreshes change nothing.
    void stop() { m_stopped = true; }

Q_SIGNALS:
    void clipsChanged();

private:
    ClipStore& m_store;
    ClipboardCapture& m_capture;
    QString m_query;
    QString m_filter = QStringLiteral("all");
    QList<Clip> m_clips;
    quint64 m_generation = 0;
    bool m_stopped = false;
};

} // namespace lumo
