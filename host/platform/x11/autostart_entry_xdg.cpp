#include "host/platform/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace lumo::platform {
namespace {

const QString kGroup = u"[Desktop Entry]"_s;

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return xdg;
    }
    return QDir::homePath() + u"/.config"_s;
}

// The string escapes of a desktop file value.
QString escapeValue(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else {
            out += c;
            out += next;
        }
    }
    return out;
}

struct Line {
    QString key;   // empty for anything that is not a key of the entry group
    QString value; // unescaped
};

std::optional<QStringList> readLines(const QString& path, bool* missing) {
    QFile file(path);
    *missing = !file.exists();
    if (*missing || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text.split(u'\n');
}

// The key of a line inside the entry group, or an empty string.
QString keyOf(const QString& line, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || line.startsWith(u'#')) {
        return {};
    }
    *value = line.mid(eq + 1).trimmed();
    return line.left(eq).trimmed();
}

bool writeLines(const QString& path, const QStringList& lines) {
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir(directory).exists()) {
        if (!QDir().mkpath(directory)) {
            return false;
        }
        QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString text = lines.join(u'\n');
    if (!text.endsWith(u'\n')) {
        text += u'\n';
    }
    // Written beside the target, flushed to disk, then renamed over it; readable by the user only.
    const QString pending = path + u".pending"_s;
    const QByteArray bytes = text.toUtf8();
    QFile::remove(pending);
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFile::ReadOwner | QFile::WriteOwner)) {
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(pending);
        return false;
    }
    file.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(pending).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error) {
        QFile::remove(pending);
        return false;
    }
    return true;
}

} // namespace

AutostartEntry::AutostartEntry(QString name)
    : m_name(std::move(name)) {}

QString AutostartEntry::path() const {
    return configHome() + u"/autostart/"_s + m_name + u".desktop"_s;
}

QString AutostartEntry::commandFor(const QStringList& arguments) {
    QStringList parts;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The program is always quoted; a later argument only when it has to be.
        static const QString kReserved = u" \t\n\"'\\><~|&;$*?#()`%="_s;
        const bool needsQuotes = i == 0 || argument.isEmpty() ||
                                 std::any_of(argument.begin(), argument.end(),
                                             [](QChar c) { return kReserved.contains(c); });
        if (!needsQuotes) {
            parts.append(argument);
            continue;
        }
        QString q = u"\""_s;
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                q += u'\\';
                q += c;
            } else if (c == u'%') {
                q += u"%%"_s;
            } else {
                q += c;
            }
        }
        q += u'"';
        parts.append(q);
    }
    return parts.join(u' ');
}

std::optional<QStringList> AutostartEntry::splitCommand(const QString& command) {
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = command.size();
    while (i < n) {
        if (command[i] == u' ' || command[i] == u'\t') {
            ++i;
            continue;
        }
        QString argument;
        bool fieldCode = false;
        if (command[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = command[i++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c == u'\\') {
                    if (i == n) {
                        return std::nullopt;
                    }
                    const QChar escaped = command[i++];
                    if (escaped != u'"' && escaped != u'`' && escaped != u'$' && escaped != u'\\') {
                        return std::nullopt;
                    }
                    argument += escaped;
                } else if (c == u'%' && i < n && command[i] == u'%') {
                    argument += u'%';
                    ++i;
                } else {
                    argument += c;
                }
            }
            if (!closed || (i < n && command[i] != u' ' && command[i] != u'\t')) {
                return std::nullopt;
            }
        } else {
            while (i < n && command[i] != u' ' && command[i] != u'\t') {
                const QChar c = command[i++];
                if (c == u'"' || c == u'\\' || c == u'`' || c == u'$') {
                    return std::nullopt; // reserved characters must be quoted
                }
                if (c == u'%' && i < n) {
                    const QChar code = command[i++];
                    if (code == u'%') {
                        argument += u'%';
                    } else {
                        fieldCode = true; // %f, %u, ...: filled in by launchers, nothing here
                    }
                } else {
                    argument += c;
                }
            }
        }
        if (!fieldCode) {
            arguments.append(argument);
        }
    }
    return arguments;
}

AutostartEntry::Contents AutostartEntry::read() const {
    Contents contents;
    bool missing = false;
    const auto lines = readLines(path(), &missing);
    if (!lines) {
        contents.state = missing ? State::Missing : State::Unreadable;
        return contents;
    }
    contents.state = State::Unreadable;
    bool inGroup = false;
    bool sawGroup = false;
    std::optional<QString> exec;
    for (const QString& raw : *lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == kGroup;
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        QString value;
        const QString key = keyOf(line, &value);
        if (key == u"Exec"_s) {
            exec = unescapeValue(value);
        } else if (key == u"Hidden"_s && value == u"true"_s) {
            contents.switchedOff = true;
        } else if (key == u"X-GNOME-Autostart-enabled"_s && value == u"false"_s) {
            contents.switchedOff = true;
        }
    }
    if (!sawGroup || !exec) {
        return contents;
    }
    const auto arguments = splitCommand(*exec);
    if (!arguments) {
        return contents;
    }
    contents.state = State::Present;
    contents.command = *exec;
    contents.arguments = *arguments;
    return contents;
}

bool AutostartEntry::write(const QStringList& arguments) const {
    return writeLines(path(), {
                                  kGroup,
                                  u"Type=Application"_s,
                                  u"Name=Lumo"_s,
                                  u"Comment=剪贴板管理器"_s,
                                  u"Exec="_s + escapeValue(commandFor(arguments)),
                                  u"Icon=app.lumo.Lumo"_s,
                                  u"Terminal=false"_s,
                                  u"X-GNOME-Autostart-enabled=true"_s,
                              });
}

bool AutostartEntry::rewriteCommand(const QStringList& arguments) const {
    bool missing = false;
    auto lines = readLines(path(), &missing);
    if (!lines) {
        return false;
    }
    bool inGroup = false;
    bool replaced = false;
    for (QString& raw : *lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == kGroup;
            continue;
        }
        QString value;
        if (inGroup && keyOf(line, &value) == u"Exec"_s) {
            raw = u"Exec="_s + escapeValue(commandFor(arguments));
            replaced = true;
        }
    }
    return replaced && writeLines(path(), *lines);
}

bool AutostartEntry::remove() const {
    QFile file(path());
    return !file.exists() || file.remove();
}

bool AutostartEntry::samePath(const QString& target, const QString& executable) {
    return target == executable;
}

bool AutostartEntry::repairable(const QString& target, const QString& executable) {
    const qsizetype slash = std::max(target.lastIndexOf(u'/'), target.lastIndexOf(u'\\'));
    const QString name = slash < 0 ? target : target.mid(slash + 1);
    return name == QFileInfo(executable).fileName();
}

} // namespace lumo::platform
