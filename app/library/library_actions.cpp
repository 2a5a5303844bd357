#include "app/library/library_actions.h"

#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/library/clip_list.h"
#include "app/library/clipboard_capture.h"
#include "app/library/clipboard_reader.h"
#include "app/library/library_screen.h"
#include "app/quickbar/pin_request.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/quickbar/quick_bar_protocol.h"
#include "app/services/client_services.h"
#include "app/store/clip_store.h"
#include "app/translation/translation_request.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kPinFailed = u"无法钉住图片，请检查图片文件或窗口权限"_s;
const QString kScreenshotTooLarge = u"截图超过 20 MB，请缩小选区"_s;
const QString kNoText = u"截图中没有识别到文字"_s;
const QString kHostFailed = u"截图或识字未完成"_s;
const QString kScreenshotFailed = u"截图未完成，请检查系统截图权限"_s;
const QString kNotepadFailed = u"无法打开记事本窗口，请检查窗口权限"_s;
const QString kTranslateFailed = u"无法打开翻译，请检查记录或 API 设置"_s;
const QString kCopyFailed = u"复制失败，请重试"_s;
const QString kSaveFailed = u"保存失败，请重试"_s;
const QString kCopied = u"已复制，可切换到目标应用粘贴"_s;
const QString kListFailed = u"记录读取失败，请重试"_s;

QSize imagePixelSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (!size.isValid()) {
        // Some formats tell their size only when decoded.
        size = QImage::fromData(bytes).size();
    }
    return size;
}

} // namespace

LibraryActions::LibraryActions(Services services, QObject* parent)
    : QObject(parent)
    , m_store(services.store)
    , m_extensions(services.extensions)
    , m_desktop(services.desktop)
    , m_channel(services.desktop.channel())
    , m_quickBar(services.quickBar)
    , m_capture(services.capture)
    , m_list(services.list)
    , m_clientServices(services.clientServices) {}

void LibraryActions::setScreenshotWait(int rounds, std::chrono::milliseconds interval) {
    m_rounds = rounds;
    m_interval = interval;
}

void LibraryActions::notice(const QString& text) {
    if (m_screen && onScreen()) {
        m_screen->notice(text);
    }
}

void LibraryActions::recordUsage(QString feature) {
    // Counting is side work: it is not awaited and its failure never reaches the user.
    startDetached(
        m_clientServices.recordUsage(std::move(feature)), [](const std::exception&) {},
        "counting a use");
}

Task<> LibraryActions::closeNoteWindow() {
    // Through the notepad when it is shown; otherwise only the window goes back.
    if (m_screen && m_screen->notepadShown()) {
        auto closing = m_screen->saveAndCloseNote();
        co_await closing;
    } else {
        auto closing = m_desktop.closeNoteWindow();
        co_await closing;
    }
}

Task<> LibraryActions::copy(Clip clip, bool quick) {
    QPointer<LibraryActions> self(this);
    try {
        auto loading = m_store.load(clip.id);
        const std::optional<Clip> loaded = co_await loading;
        if (!self || !onScreen()) {
            co_return;
        }
        if (!loaded) {
            throw FormatError(kCopyFailed);
        }
        if (loaded->kind == u"image"_s && (!loaded->image || loaded->image->isEmpty())) {
            throw FormatError(kCopyFailed);
        }
        // Written as the stored bytes or the plain text; its id becomes the last fingerprint.
        m_capture.copyToClipboard(*loaded);
        auto touching = m_store.touch(loaded->id);
        co_await touching;
        if (!self || !onScreen()) {
            co_return;
        }
        auto refreshing = m_list.refresh();
        co_await refreshing;
    } catch (...) {
        throw FormatError(kCopyFailed);
    }
    if (self && !quick) {
        notice(kCopied);
    }
}

Task<> LibraryActions::change(Clip clip, bool remove) {
    QPointer<LibraryActions> self(this);
    try {
        const std::optional<bool> favorite =
            remove ? std::nullopt : std::optional<bool>(!clip.favorite);
        auto modifying = m_store.modify(clip.id, remove, favorite);
        co_await modifying;
        if (!self || !onScreen()) {
            co_return;
        }
        auto refreshing = m_list.refresh();
        co_await refreshing;
    } catch (...) {
        throw FormatError(kSaveFailed);
    }
}

Task<> LibraryActions::translateClip(Clip clip, bool hideOrigin) {
    if (!m_extensions.enabled(u"translation"_s)) {
        co_return;
    }
    QPointer<LibraryActions> self(this);
    try {
        auto loading = m_store.load(clip.id);
        const std::optional<Clip> loaded = co_await loading;
        if (!self || !onScreen()) {
            co_return;
        }
        if (!loaded) {
            throw FormatError(u"记录已过期或被删除"_s);
        }
        recordUsage(u"translation"_s);
        openTranslationForContent(loaded->id, QString::fromUtf16(kClipboardSource), m_store,
                                  std::nullopt, m_executable);
    } catch (const std::exception& error) {
        qWarning().noquote() << "opening the translation:" << describeError(error);
        throw FormatError(kTranslateFailed);
    } catch (...) {
        throw FormatError(kTranslateFailed);
    }
    if (hideOrigin) {
        auto hiding = m_desktop.hide();
        co_await hiding;
    }
}

std::optional<QPointF> LibraryActions::pinOffset(const QString& clipId) const {
    const auto it = m_pinOffsets.constFind(clipId);
    return it == m_pinOffsets.constEnd() ? std::nullopt : std::optional<QPointF>(*it);
}

void LibraryActions::registerBuiltinHandlers(PluginActionRegistry& registry) {
    QPointer<LibraryActions> self(this);
    auto guarded = [self](auto action) -> PluginHandler {
        return [self, action]() -> Task<> {
            if (self) {
                auto running = action(*self);
                co_await running;
            }
        };
    };
    for (const PluginManifest& manifest : builtinPluginManifests()) {
        PluginHandlers handlers;
        if (manifest.id() == builtin::kClipboardPlugin) {
            handlers[QString::fromUtf16(builtin::kToggleQuickBar)] =
                guarded([](LibraryActions& a) { return a.toggleQuickBar(); });
        } else if (manifest.id() == builtin::kNotepadPlugin) {
            handlers[QString::fromUtf16(builtin::kOpenNotepad)] =
                guarded([](LibraryActions& a) { return a.openNotepad(); });
        } else if (manifest.id() == builtin::kScreenshotPlugin) {
            handlers[QString::fromUtf16(builtin::kCapture)] =
                guarded([](LibraryActions& a) { return a.startScreenshot(false); });
        } else if (manifest.id() == builtin::kTranslationPlugin) {
            handlers[QString::fromUtf16(builtin::kCaptureAndTranslate)] =
                guarded([](LibraryActions& a) { return a.startScreenshot(true); });
        }
        registry.registerPlugin(manifest, handlers);
    }
}

Task<> LibraryActions::toggleQuickBar() {
    if (m_screenshotRunning || !m_extensions.enabled(u"clipboard"_s)) {
        co_return;
    }
    auto toggling = m_quickBar.toggle(m_store.path());
    co_await toggling;
}

Task<> LibraryActions::openNotepad() {
    if (!m_extensions.enabled(u"notepad"_s)) {
        co_return;
    }
    recordUsage(u"notepad"_s);
    // A second notepad command while the note window is open saves and closes it.
    if (m_desktop.noteWindowMode()) {
        auto closing = closeNoteWindow();
        co_await closing;
        co_return;
    }
    QPointer<LibraryActions> self(this);
    bool failed = false;
    try {
        // The dialogs above the window close first; the note window shows only the notepad.
        if (m_screen) {
            m_screen->closeDialogs();
        }
        auto opening = m_desktop.openNoteWindow();
        co_await opening;
    } catch (const std::exception& error) {
        qWarning().noquote() << "opening the note window:" << describeError(error);
        failed = true;
    }
    if (failed && self) {
        notice(kNotepadFailed);
    }
}

Task<> LibraryActions::quickBarAction(QString action, std::optional<QString> clipId) {
    if (!onScreen() || !m_extensions.enabled(u"clipboard"_s)) {
        co_return;
    }
    QPointer<LibraryActions> self(this);
    if (action == quickbar::kActionOpenMain) {
        auto showing = m_desktop.show();
        co_await showing;
        if (self && onScreen() && m_screen) {
            m_screen->showClipboard();
        }
        co_return;
    }
    if (!clipId || (action != quickbar::kActionCopy && action != quickbar::kActionTranslate &&
                    action != quickbar::kActionPin)) {
        co_return;
    }
    auto loading = m_store.load(*clipId);
    const std::optional<Clip> clip = co_await loading;
    // A clip deleted meanwhile does nothing, without a message.
    if (!self || !clip) {
        co_return;
    }
    if (action == quickbar::kActionCopy) {
        auto copying = copy(*clip, true);
        co_await copying;
    } else if (action == quickbar::kActionTranslate) {
        if (m_extensions.enabled(u"translation"_s)) {
            auto translating = translateClip(*clip, false);
            co_await translating;
        }
    } else if (m_extensions.enabled(u"screenshot"_s)) {
        auto pinning = pinImage(*clip);
        co_await pinning;
    }
}

Task<> LibraryActions::pinImage(Clip clip) {
    if (clip.kind != u"image"_s) {
        co_return;
    }
    QPointer<LibraryActions> self(this);
    try {
        auto loading = m_store.load(clip.id);
        const std::optional<Clip> loaded = co_await loading;
        if (!self) {
            co_return;
        }
        if (!loaded || !loaded->image || loaded->image->isEmpty()) {
            throw FormatError(kPinFailed);
        }
        const QSize pixels = imagePixelSize(*loaded->image);
        if (!pixels.isValid() || pixels.isEmpty()) {
            throw FormatError(kPinFailed);
        }
        const QSize size = pinInitialSize(pixels);
        QPointF position;
        if (const auto offset = pinOffset(clip.id)) {
            position = *offset;
        } else {
            const QRect bounds = m_screen ? m_screen->windowBounds() : QRect();
            position = QPointF(bounds.left() + (bounds.width() - size.width()) / 2.0,
                               bounds.top() + (bounds.height() - size.height()) / 2.0);
        }
        const QString request = writePinRequest(*loaded->image, position, size);
        const QString program =
            m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
        if (!QProcess::startDetached(program, {u"--pin-window"_s, request})) {
            throw FormatError(kPinFailed);
        }
    } catch (...) {
        if (self) {
            notice(kPinFailed);
        }
    }
}

Task<qint64> LibraryActions::clipboardRevision() {
    auto asking = m_channel.invoke(channel::method::kClipboardRevision);
    const QVariant value = co_await asking;
    co_return value.toLongLong();
}

Task<std::optional<QByteArray>> LibraryActions::readClipboardImage() {
    if (m_clipboardImage) {
        auto reading = m_clipboardImage();
        co_return co_await reading;
    }
    // Read as capture reads it, so that the saved bytes give the same fingerprint as the next
    // capture of that picture. A picture that cannot be decoded counts as not there yet.
    ClipboardReader reader(QGuiApplication::clipboard());
    try {
        auto reading = reader.read();
        const ClipboardContent content = co_await reading;
        co_return content.image;
    } catch (const FormatError&) {
        co_return std::nullopt;
    }
}

Task<> LibraryActions::startScreenshot(bool translate) {
    if (m_screenshotRunning || !m_extensions.enabled(u"screenshot"_s) ||
        (translate && !m_extensions.enabled(u"translation"_s))) {
        co_return;
    }
    m_screenshotRunning = true;
    QPointer<LibraryActions> self(this);
    QString message;
    try {
        auto running = runScreenshot(translate);
        co_await running;
    } catch (const FormatError& error) {
        message = error.message();
    } catch (const ChannelError& error) {
        message = error.message().isEmpty() ? kHostFailed : error.message();
    } catch (...) {
        message = kScreenshotFailed;
    }
    if (!self) {
        co_return;
    }
    if (!message.isEmpty()) {
        auto reporting = reportScreenshotError(message);
        co_await reporting;
    }
    if (self) {
        m_screenshotRunning = false;
    }
}

Task<> LibraryActions::runScreenshot(bool translate) {
    QPointer<LibraryActions> self(this);
    if (m_desktop.noteWindowMode()) {
        auto closing = closeNoteWindow();
        co_await closing;
    }
    auto before = clipboardRevision();
    const qint64 start = co_await before;
    auto hiding = m_quickBar.hide();
    co_await hiding;
    auto capturing = m_channel.invoke(channel::method::kStartScreenshot);
    co_await capturing;

    std::optional<QByteArray> image;
    for (int round = 0; round < m_rounds && self; ++round) {
        auto sleeping = QCoro::sleepFor(m_interval);
        co_await sleeping;
        if (!self) {
            co_return;
        }
        auto asking = clipboardRevision();
        const qint64 revision = co_await asking;
        if (revision == start) {
            continue;
        }
        auto reading = readClipboardImage();
        auto bytes = co_await reading;
        if (bytes && !bytes->isEmpty()) {
            image = std::move(bytes);
            break;
        }
    }
    if (!self || !image) {
        co_return; // cancelled or timed out: nothing saved, nothing shown
    }
    if (image->size() > kMaxScreenshotBytes) {
        throw FormatError(kScreenshotTooLarge);
    }
    auto saving = m_store.save(*image, std::nullopt);
    const QString id = co_await saving;
    if (!self) {
        co_return;
    }
    recordUsage(u"screenshot"_s);
    // Where the image lies when its bottom-right corner is at the cursor; best effort.
    try {
        auto asking = m_channel.invoke(channel::method::kCursorPosition);
        const QVariant answer = co_await asking;
        if (!self) {
            co_return;
        }
        const QVariantMap cursor = answer.toMap();
        const QSize pixels = imagePixelSize(*image);
        if (!answer.isNull() && cursor.contains(u"x"_s) && cursor.contains(u"y"_s) &&
            pixels.isValid()) {
            double scale = cursor.value(u"scale"_s, 1.0).toDouble();
            if (!(scale > 0)) {
                scale = 1.0;
            }
            m_pinOffsets.insert(id,
                                QPointF(cursor.value(u"x"_s).toDouble() - pixels.width() / scale,
                                        cursor.value(u"y"_s).toDouble() - pixels.height() / scale));
        }
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    // Marked as seen, so that capture does not save it again; the list shows it.
    m_capture.rememberFingerprint(id);
    startDetached(
        m_list.refresh(),
        [self](const std::exception& error) {
            if (self) {
                const auto* format = dynamic_cast<const FormatError*>(&error);
                self->notice(format ? format->message() : kListFailed);
            }
        },
        "list refresh");
    if (!translate) {
        co_return;
    }
    auto recognising = m_channel.invoke(channel::method::kOcrImage, *image);
    const QVariant recognised = co_await recognising;
    const QString text = recognised.toString().trimmed();
    if (text.isEmpty()) {
        throw FormatError(kNoText);
    }
    if (!self) {
        co_return;
    }
    // The screenshot and the recognition succeeded: a failure from here on is the translation's
    // own, never a screenshot permission.
    try {
        openTranslationForContent(id, u"app.lumo.screenshot"_s, m_store, text, m_executable);
    } catch (const std::exception& error) {
        qWarning().noquote() << "opening the translation:" << describeError(error);
        throw FormatError(kTranslateFailed);
    }
}

Task<> LibraryActions::reportScreenshotError(QString message) {
    QPointer<LibraryActions> self(this);
    const bool wasShown = m_screen && m_screen->windowShown();
    try {
        if (!wasShown) {
            auto showing = m_desktop.show();
            co_await showing;
        }
        if (self && onScreen() && m_screen) {
            auto asking = m_screen->showDialog(u"截图提示"_s, message, u"知道了"_s);
            co_await asking;
        }
    } catch (...) {
    }
    if (self && !wasShown) {
        try {
            auto hiding = m_desktop.hide();
            co_await hiding;
        } catch (...) {
        }
    }
}

} // namespace lumo
