#include "host/platform/run_entry.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo::platform::run_entry {

QString commandFor(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return {};
    }
    QString command = u'"' + arguments.first() + u'"';
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        command += u' ' + arguments[i];
    }
    return command;
}

namespace {
bool blank(QChar c) {
    return c == u' ' || c == u'\t';
}
} // namespace

QStringList split(const QString& command) {
    QStringList arguments;
    if (command.isEmpty()) {
        return arguments;
    }
    qsizetype i = 0;
    const qsizetype n = command.size();
    // The program path: no escapes; quotes only group.
    QString program;
    bool quoted = false;
    while (i < n) {
        const QChar c = command[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && blank(c)) {
            break;
        } else {
            program += c;
        }
        ++i;
    }
    arguments.append(program);
    while (true) {
        while (i < n && blank(command[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        QString argument;
        quoted = false;
        while (i < n && (quoted || !blank(command[i]))) {
            qsizetype backslashes = 0;
            while (i < n && command[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && command[i] == u'"') {
                argument += QString(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument += u'"';
                } else if (quoted && i + 1 < n && command[i + 1] == u'"') {
                    // A doubled quote inside quotes is one literal quote.
                    argument += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument += QString(backslashes, u'\\');
                if (i < n && (quoted || !blank(command[i]))) {
                    argument += command[i];
                    ++i;
                }
            }
        }
        arguments.append(argument);
    }
    return arguments;
}

bool switchedOff(long status, const QByteArray& data) {
    if (status == kFileNotFound || status == kPathNotFound) {
        return false;
    }
    if (status != kSuccess) {
        return true;
    }
    return !data.isEmpty() && (uchar(data[0]) & 1);
}

bool samePath(const QString& target, const QString& executable) {
    return target.compare(executable, Qt::CaseInsensitive) == 0;
}

QString fileNameOf(const QString& target) {
    const qsizetype slash = std::max(target.lastIndexOf(u'/'), target.lastIndexOf(u'\\'));
    return slash < 0 ? target : target.mid(slash + 1);
}

bool repairable(const QString& target) {
    const QString name = fileNameOf(target);
    return name.compare(u"lumoC.exe"_s, Qt::CaseInsensitive) == 0 ||
           name.compare(u"Lumo.exe"_s, Qt::CaseInsensitive) == 0;
}

} // namespace lumo::platform::run_entry
