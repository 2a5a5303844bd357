#pragma once

#include <QByteArray>
#include <QString>

namespace lumo {

// What lies at a path, found out without changing anything and without opening anything but a
// regular file: opening a FIFO waits for a writer, and opening a device can act on it.
struct FileProbe {
    enum class Kind {
        Missing,      // nothing at the path
        DanglingLink, // a symbolic link to nothing
        Regular,      // a regular file, or a link to one
        Directory,
        Other, // a FIFO, a device, a socket
    };
    Kind kind = Kind::Missing;
    qint64 size = 0;
    // The first bytes of a regular file, as many as were asked for and are there.
    QByteArray head;
};

// Never blocks: a file that turns into something else between the look and the read is reported
// as what it became.
FileProbe probeFile(const QString& path, qint64 headBytes = 0);

} // namespace lumo
