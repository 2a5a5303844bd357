#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace lumo {

// The files of backup export and import as the settings page handles them.
namespace backup_file {

// "Lumo-" + the local date and time in ISO 8601 form with ":" as "-" and without fractions
// + ".json", for example "Lumo-2024-05-01T10-20-30.json".
QString proposedName(const QDateTime& localTime);

// Reads a chosen backup file. A file longer than 256 MB fails with "备份文件超过 256 MB" before a
// byte is read; reportedSize is what the file picker said, when it said anything (-1 otherwise).
// A file that cannot be read is a FileSystemError.
QByteArray read(const QString& path, qint64 reportedSize = -1);

// Writes an exported backup where the user chose, readable by the user only. FileSystemError.
void write(const QString& path, const QByteArray& bytes);

// read and write on a pool thread, so that a large file does not hold up the window.
Task<QByteArray> readInBackground(QString path, qint64 reportedSize = -1);
Task<> writeInBackground(QString path, QByteArray bytes);

} // namespace backup_file
} // namespace lumo
