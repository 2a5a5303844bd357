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
class Relocation {
public:
    static constexpr char16_t kDatabaseName[] = u"tessaly.sqlite";

    Relocation(const QString& currentPath, const QString& targetDirectory);
    ~Relocation();
    Relocation(const Relocation&) = delete;
    Relocation& operator=(const Relocation&) = delete;

    // Whether the target is the file already in use; then there is nothing to do.
    bool isSameFile() const;
    const QString& targetDirectory() const { return m_targetDirectory; }
    const QString& targetPath() const { return m_targetPath; }

    // Creates the target directory and refuses a target that already holds a database.
    void prepareTarget();
    void setPluginsCopied(bool copied) { m_pluginsCopied = copied; }
    // Writes a compacted copy of the database to the target with "VACUUM INTO".
    void copyDatabase(SQLite::Database& current);
    // Opens the copy like any store file and requires "PRAGMA quick_check" to say "ok".
    void openAndCheckCopy();
    std::unique_ptr<SQLite::Database> takeCopy();
    // Closes the copy and removes the file this move created and any copied plug-in files.
    void rollBack();

private:
    QString m_currentPath;
    QString m_targetDirectory;
    QString m_targetPath;
    bool m_pluginsCopied = false;
    std::optional<std::pair<quint64, quint64>> m_createdFile; // device and inode
    std::unique_ptr<SQLite::Database> m_copy;
};

} // namespace lumo
