#pragma once

#include "app/core/async.h"
#include "app/quickbar/ui/quick_bar.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include <list>

namespace lumo {

class ClipStore;

// Image previews of the cards, read from the store and decoded at their preview size on a pool
// thread. Keeps the kCapacity most recently painted previews; an evicted one is read again when
// its card is painted again.
class QuickBarImageCache : public QObject, public QuickBarThumbnails {
    Q_OBJECT
public:
    static constexpr int kCapacity = 48;
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 320;

    explicit QuickBarImageCache(ClipStore& store, QObject* parent = nullptr);

    QPixmap pixmap(const QString& clipId) override;
    // Drops every preview; loads still running are discarded when they end.
    void clear();
    int size() const { return int(m_order.size()); }
    bool contains(const QString& clipId) const { return m_pixmaps.contains(clipId); }

    // Preview size for an image of the given size: fits kMaxWidth × kMaxHeight, keeps the aspect
    // ratio, never enlarges, at least 1 × 1.
    static QSize targetSize(QSize imageSize);

Q_SIGNALS:
    // A preview was added.
    void arrived();

private:
    struct Entry {
        QPixmap pixmap;
        std::list<QString>::iterator position;
    };

    Task<> load(QString clipId);
    void insert(const QString& clipId, QPixmap pixmap);

    ClipStore& m_store;
    QHash<QString, Entry> m_pixmaps;
    std::list<QString> m_order; // least recently painted first
    QSet<QString> m_loading;
    QSet<QString> m_failed; // not tried again until cleared
    int m_generation = 0;
};

} // namespace lumo
