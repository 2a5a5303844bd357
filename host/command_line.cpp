#include "host/command_line.h"

#include <QStringDecoder>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// Lumo's own switches. Like the Windows host, the host finds them anywhere inside an argument.
constexpr std::array<QStringView, 5> kLumoSwitches{u"--hidden", u"--conflict-held",
                                                   u"--quick-bar-window", u"--translation-window",
                                                   u"--pin-window"};

struct ToolkitSwitch {
    QStringView name;
    bool takesValue; // the next argument is its value, unless given as "-name=value"
};

// The switches QApplication acts on (with one or two leading dashes).
constexpr std::array<ToolkitSwitch, 21> kToolkitSwitches{{
    {u"platform", true},       {u"platformpluginpath", true},
    {u"platformtheme", true},  {u"plugin", true},
    {u"qmljsdebugger", false}, {u"qwindowgeometry", true},
    {u"qwindowicon", true},    {u"qwindowtitle", true},
    {u"reverse", false},       {u"session", true},
    {u"display", true},        {u"geometry", true},
    {u"name", true},           {u"title", true},
    {u"visual", true},         {u"nograb", false},
    {u"dograb", false},        {u"sync", false},
    {u"style", true},          {u"stylesheet", true},
    {u"widgetcount", false},
}};

bool isSwitch(const QString& argument) {
    return argument.size() >= 2 && argument.startsWith(u'-');
}

bool isLumoSwitch(const QString& argument) {
    for (QStringView name : kLumoSwitches) {
        if (argument.contains(name)) {
            return true;
        }
    }
    return false;
}

std::optional<ToolkitSwitch> toolkitSwitch(const QString& argument) {
    QStringView name(argument);
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const bool inlineValue = equals >= 0;
    if (inlineValue) {
        name = name.left(equals);
    }
    for (const ToolkitSwitch& known : kToolkitSwitches) {
        if (name == known.name) {
            return ToolkitSwitch{known.name, known.takesValue && !inlineValue};
        }
    }
    return std::nullopt;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& full) {
    CommandLine result;
    result.arguments = full.mid(1);
    const QString whole = full.join(u' ');
    const QString tail = result.arguments.join(u' ');
    result.integrationTest = whole.contains(u"--conflict-held"_s);
    result.child = tail.contains(u"--translation-window"_s) || tail.contains(u"--pin-window"_s) ||
                   tail.contains(u"--quick-bar-window"_s);
    result.hidden = tail.contains(u"--hidden"_s);
    if (result.child) {
        return result; // Lumo's own child processes: their arguments are not a user's
    }
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < result.arguments.size(); ++i) {
        const QString& argument = result.arguments[i];
        if (!isSwitch(argument) || isLumoSwitch(argument)) {
            continue;
        }
        if (argument == u"--help"_s || argument == u"-h"_s) {
            help = true;
        } else if (argument == u"--version"_s) {
            version = true;
        } else if (const auto toolkit = toolkitSwitch(argument)) {
            i += toolkit->takesValue ? 1 : 0;
        } else if (result.unknownSwitch.isEmpty()) {
            result.unknownSwitch = argument;
        }
    }
    if (help) {
        result.request = Request::Help;
    } else if (version) {
        result.request = Request::Version;
    } else if (!result.unknownSwitch.isEmpty()) {
        result.request = Request::UnknownSwitch;
    }
    return result;
}

QStringList CommandLine::fromArgv(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder(QByteArrayView(argv[i]));
        arguments.append(decoder.hasError() ? QString() : argument);
    }
    return arguments;
}

QString CommandLine::helpText() {
    return u"用法：lumo [--hidden]\n"
           "Lumo 剪贴板管理器：记录你复制的文字、链接和图片，在资料库窗口中搜索并重新使用。\n"
           "\n"
           "  --hidden       启动时不显示窗口（需要系统托盘）；Lumo 已在运行时不做任何事\n"
           "  -h, --help     显示本帮助并退出\n"
           "      --version  显示版本并退出\n"
           "\n"
           "Lumo 已在运行时，再次启动会显示它的窗口。也接受 Qt 的标准选项，例如 -style、-platform。\n"_s;
}

QString CommandLine::versionText() {
    return u"Lumo "_s + QStringLiteral(LUMO_VERSION) + u'\n';
}

QString CommandLine::unknownSwitchText(const QString& argument) {
    return u"lumo：未知选项“%1”\n运行“lumo --help”查看可用选项。\n"_s.arg(argument);
}

} // namespace lumo
