#pragma once

#include <QObject>

namespace lumo {

// What a ClipStore tells the objects of its process after a change made through it has been
// stored; emitted on the thread that asked for the change.
class StoreNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The retention period is now days (ClipStore::setRetentionDays): clips may expire at other
    // times than planned.
    void retentionChanged(int days);
};

} // namespace lumo
