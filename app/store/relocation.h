#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace SQLite {
class Database;
}

namespace lumo {

// The file work of moving the database to another directory, with what is needed to undo it.
// ClipStore::relocate drives the steps under its lock; the database steps run on its worker.
//
// The copy is written under a name of its own (kPartialName) and renamed to "tessaly.sqlite" only
// once it passed its check, so a move that is cut off (the program killed, the machine down)
// never leaves a half-written file under the database's name. While a move runs, a note beside
// the current database (kNoteSuffix) names the partial copy, and the plug-in directory when the
// move is the one that makes it; the next start and the next move clear what the note names, and
// the next move into a directory clears a partial copy found there.
class Relocation {
public:
    static constexpr char16_t kDatabaseName[] = u"tessaly.sqlite";
    static constexpr char16_t kPartialName[] = u"tessaly.sqlite.relocating";
    static constexpr char16_t kNoteSuffix[] = u".relocation";

    Relocation(const QString& currentPath, const QString& targetDirectory);
    ~Relocation();
    Relocation(const Relocation&) = delete;
    Relocation& operator=(const Relocation&) = delete;

    // Whether the target is the file already in use; then there is nothing to do.
    bool isSameFile() const;
    const QString& targetDirectory() const { return m_targetDirectory; }
    const QString& targetPath() const { return m_targetPath; }
    const QString& partialPath() const { return m_partialPath; }

    // Creates the target directory, clears what an earlier move that was cut off left, refuses a
    // target that already holds a database, and writes the move's note.
    void prepareTarget();
    void setPluginsCopied(bool copied) { m_pluginsCopied = copied; }
    // Writes a compacted copy of the database to the partial file with "VACUUM INTO".
    void copyDatabase(SQLite::Database& current);
    // Opens the partial copy like any store file and requires "PRAGMA quick_check" to say "ok",
    // then renames it to the target (never over an existing file) and opens it there.
    void openAndCheckCopy();
    std::unique_ptr<SQLite::Database> takeCopy();
    // After the store switched to the copy: the move is complete, its note goes.
    void finish();
    // Closes the copy and removes the files this move created and any copied plug-in files.
    void rollBack();

    // At start, before the database at databasePath is opened, and before a move: removes the
    // partial copy and the plug-in files of a move that was cut off, as its note names them, and
    // the note.
    static void clearLeftover(const QString& databasePath);

private:
    QString m_currentPath;
    QString m_targetDirectory;
    QString m_targetPath;
    QString m_partialPath;
    bool m_pluginsCopied = false;
    bool m_noteWritten = false;
    std::optional<std::pair<quint64, quint64>> m_createdFile; // device and inode
    std::unique_ptr<SQLite::Database> m_copy;
};

} // namespace lumo
