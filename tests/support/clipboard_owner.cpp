// Owns the X clipboard with the given targets, like another program after Ctrl+C.
//
//   clipboard_owner [--text TEXT] [--text-file PATH] [--format MIME PATH]... [--secret]
//
// --text / --text-file  offer a plain text (UTF-8)
// --format MIME PATH    offer the file's bytes under MIME (e.g. image/png), unchanged
// --secret              add "x-kde-passwordManagerHint" = "secret"
//
// Prints "owned <steady-clock nanoseconds>" once it owns the clipboard, and "served <mime>"
// each time another client fetches content. Each line on standard input holds new arguments,
// separated by tabs, and replaces the content the same way (another copy in the same program).
// Ends when another client takes the clipboard, when its standard input closes, or on SIGTERM.

#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reports every fetch, so tests can tell whether a reader transferred anything.
class ReportingMimeData : public QMimeData {
protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        say("served " + mimeType.toUtf8());
        return QMimeData::retrieveData(mimeType, type);
    }
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clipboard_owner: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// Builds the content from arguments; nothing when they are malformed.
QMimeData* contentOf(const QStringList& args) {
    auto mime = std::make_unique<ReportingMimeData>();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--text"_s && i + 1 < args.size()) {
            mime->setText(args[++i]);
        } else if (arg == u"--text-file"_s && i + 1 < args.size()) {
            mime->setText(QString::fromUtf8(readFile(args[++i])));
        } else if (arg == u"--format"_s && i + 2 < args.size()) {
            const QString format = args[++i];
            mime->setData(format, readFile(args[++i]));
        } else if (arg == u"--secret"_s) {
            mime->setData(u"x-kde-passwordManagerHint"_s, "secret");
        } else {
            std::fprintf(stderr, "clipboard_owner: unknown argument %s\n", qPrintable(arg));
            return nullptr;
        }
    }
    return mime.release();
}

bool own(QClipboard* clipboard, QMimeData* mime) {
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) {
        std::fprintf(stderr, "clipboard_owner: could not take the clipboard\n");
        return false;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    say("owned " + QByteArray::number(static_cast<qint64>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QMimeData* first = contentOf(app.arguments().mid(1));
    if (first == nullptr) {
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    bool owned = false;
    QObject::connect(clipboard, &QClipboard::changed, &app, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && owned && !clipboard->ownsClipboard()) {
            app.quit();
        }
    });
    QByteArray input;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        input.append(buffer, got);
        qsizetype end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(input.left(end));
            input.remove(0, end + 1);
            QMimeData* next = contentOf(line.split(u'\t'));
            if (next == nullptr || !own(clipboard, next)) {
                app.exit(1);
                return;
            }
        }
    });
    if (!own(clipboard, first)) {
        return 1;
    }
    owned = true;
    return app.exec();
}
