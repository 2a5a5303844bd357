#pragma once
// Helpers of the quick-bar tests that look at the private X display from outside.

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

namespace lumo::test {

// Output of xdotool (empty when it failed or found nothing).
inline QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(u"xdotool"_qs, arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first visible window of the process, or 0.
inline qulonglong visibleWindowOf(qint64 pid) {
    const QString out =
        xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--pid"_qs, QString::number(pid)});
    return out.isEmpty() ? 0 : out.split(u'\n').first().toULongLong();
}

// A visible window whose title contains the text, or 0.
inline qulonglong visibleWindowNamed(const QString& text) {
    const QString out = xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, text});
    return out.isEmpty() ? 0 : out.split(u'\n').first().toULongLong();
}

// Position and size of a window on the screen.
inline QRect windowGeometry(qulonglong window) {
    const QString out = xdotool({u"getwindowgeometry"_qs, u"--shell"_qs, QString::number(window)});
    QRect rect;
    for (const QString& line : out.split(u'\n')) {
        const auto parts = line.split(u'=');
        if (parts.size() != 2) {
            continue;
        }
        const int value = parts[1].toInt();
        if (parts[0] == u"X"_qs)
            rect.moveLeft(value);
        if (parts[0] == u"Y"_qs)
            rect.moveTop(value);
        if (parts[0] == u"WIDTH"_qs)
            rect.setWidth(value);
        if (parts[0] == u"HEIGHT"_qs)
            rect.setHeight(value);
    }
    return rect;
}

} // namespace lumo::test
