#include "app/quickbar/ui/quick_bar_window_app.h"

#include "app/core/child_request.h"
#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/library/thumbnail_cache.h"
#include "app/library/ui/cached_thumbnails.h"
#include "app/quickbar/quick_bar_protocol.h"
#include "app/quickbar/standard_input.h"
#include "app/quickbar/ui/quick_bar.h"
#include "app/quickbar/ui/quick_bar_delegate.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/failure_screen.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/window_placement.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QPalette>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

bool sameList(const QList<Clip>& a, const QList<Clip>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].updatedAt != b[i].updatedAt ||
            a[i].lastUsedAt != b[i].lastUsedAt || a[i].favorite != b[i].favorite) {
            return false;
        }
    }
    return true;
}

} // namespace

QuickBarWindowApp::QuickBarWindowApp(QWidget* window, DesktopChannel& channel,
                                     std::unique_ptr<ClipStore> store,
                                     std::unique_ptr<ExtensionController> extensions, Output output,
                                     StandardInput* input)
    : QObject(window)
    , m_window(window)
    , m_channel(channel)
    , m_store(std::move(store))
    , m_extensions(std::move(extensions))
    , m_output(std::move(output))
    , m_input(input) {
    m_thumbnailCache = std::make_unique<ThumbnailCache>(*m_store);
    m_thumbnailCache->setPaintArea(QuickBarDelegate::largestImageArea());
    m_thumbnails = std::make_unique<CachedThumbnails>(*m_thumbnailCache);

    QuickBar::Actions actions;
    QPointer<QuickBarWindowApp> self(this);
    actions.onCopy = [self](Clip clip) -> Task<> {
        if (self) {
            auto acting = self->action(QString::fromUtf16(quickbar::kActionCopy), clip.id);
            co_await acting;
        }
    };
    actions.onOpenMain = [self] {
        if (self) {
            self->action(QString::fromUtf16(quickbar::kActionOpenMain), std::nullopt);
        }
    };
    actions.onHide = [self] {
        if (self) {
            self->hide();
        }
    };
    m_bar = new QuickBar(std::move(actions), m_thumbnails.get());
    // Long texts are listed cut; the store searches the rest of them.
    m_bar->setFullTextMatch([self](QStringList ids, QString query) -> Task<QStringList> {
        if (!self || self->m_closing) {
            co_return QStringList();
        }
        auto matching = self->m_store->matchingIds(std::move(ids), std::move(query));
        co_return co_await matching;
    });
    applyModules();
    GlassTheme::light().apply(m_bar);
    setWindowContent(window, m_bar);

    // A close request of the window only hides the bar.
    window->installEventFilter(this);
    connect(&m_channel, &DesktopChannel::eventReceived, this, [this](const QString& name) {
        if (name == channel::event::kQuickOutsideClick && m_shown && !m_closing) {
            hide();
        }
    });
    if (m_input) {
        connect(m_input, &StandardInput::lineReceived, this, [this](const QString& line) {
            if (line == QLatin1String(quickbar::kShow)) {
                show();
            } else if (line == QLatin1String(quickbar::kHide)) {
                hide();
            } else if (line == QLatin1String(quickbar::kExit)) {
                close();
            }
        });
        connect(m_input, &StandardInput::ended, this, [this] { close(); });
    }
}

QuickBarWindowApp::~QuickBarWindowApp() = default;

bool QuickBarWindowApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close && !m_closing) {
        event->ignore();
        hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuickBarWindowApp::write(const QByteArray& line) {
    if (m_output) {
        m_output(line);
    }
}

void QuickBarWindowApp::applyModules() {
    QPointer<QuickBarWindowApp> self(this);
    if (m_extensions->enabled(u"translation"_s)) {
        m_bar->setTranslateAction([self](Clip clip) -> Task<> {
            if (self) {
                auto acting = self->action(QString::fromUtf16(quickbar::kActionTranslate), clip.id);
                co_await acting;
            }
        });
    } else {
        m_bar->setTranslateAction({});
    }
    if (m_extensions->enabled(u"screenshot"_s)) {
        m_bar->setPinAction([self](Clip clip) -> Task<> {
            if (self) {
                auto acting = self->action(QString::fromUtf16(quickbar::kActionPin), clip.id);
                co_await acting;
            }
        });
    } else {
        m_bar->setPinAction({});
    }
}

void QuickBarWindowApp::rebuild() {
    applyModules();
    m_bar->setClips(m_clips);
    Q_EMIT rebuilt();
}

Task<> QuickBarWindowApp::setOutsideClick(bool on) {
    try {
        auto calling = m_channel.invoke(channel::method::kSetQuickOutsideClick, on);
        co_await calling;
    } catch (...) {
        // A host without the outside-click watch still shows and hides the bar.
    }
}

Task<> QuickBarWindowApp::refresh() {
    if (m_closing) {
        co_return;
    }
    QPointer<QuickBarWindowApp> self(this);
    QList<Clip> clips;
    try {
        auto listing = m_store->list();
        clips = co_await listing;
    } catch (...) {
        // The cards shown stay; the footer says that they may be out of date.
        if (self && !m_closing && m_window) {
            m_bar->showNotice(QString::fromUtf16(kListFailed));
        }
        co_return;
    }
    if (!self || m_closing || !m_window) {
        co_return;
    }
    if (sameList(clips, m_clips)) {
        co_return;
    }
    m_clips = std::move(clips);
    rebuild();
}

Task<> QuickBarWindowApp::show() {
    QPointer<QuickBarWindowApp> self(this);
    auto locking = m_lock.lock();
    auto guard = co_await locking;
    if (!self || m_closing || !m_window) {
        co_return;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_bar->setFocus();
    m_shown = true;
    auto arming = setOutsideClick(true);
    co_await arming;
    if (!self || m_closing) {
        co_return;
    }
    if (!m_refreshTimer && m_shown) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setInterval(kRefreshMillis);
        connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
        m_refreshTimer->start();
    }
    auto refreshing = refresh();
    co_await refreshing;
    if (!self || m_closing) {
        co_return;
    }
    // Module states may have changed in the main process.
    try {
        auto initializing = m_extensions->initialize();
        co_await initializing;
    } catch (...) {
    }
    if (self && !m_closing && m_window) {
        rebuild();
    }
}

Task<> QuickBarWindowApp::hide() {
    QPointer<QuickBarWindowApp> self(this);
    auto locking = m_lock.lock();
    auto guard = co_await locking;
    if (!self) {
        co_return;
    }
    if (!m_closing) {
        m_shown = false;
        delete m_refreshTimer;
        m_refreshTimer = nullptr;
        if (m_window) {
            m_window->hide();
        }
        auto disarming = setOutsideClick(false);
        co_await disarming;
        if (!self) {
            co_return;
        }
    }
    write(quickbar::hiddenLine());
}

Task<> QuickBarWindowApp::action(QString name, std::optional<QString> clipId) {
    if (m_closing) {
        co_return;
    }
    write(quickbar::actionLine(name, clipId));
    auto hiding = hide();
    co_await hiding;
}

Task<> QuickBarWindowApp::close() {
    if (m_closing) {
        co_return;
    }
    m_closing = true;
    QPointer<QuickBarWindowApp> self(this);
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    m_shown = false;
    if (m_input) {
        m_input->stop();
        m_input->disconnect(this);
    }
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    auto disarming = setOutsideClick(false);
    co_await disarming;
    if (!self) {
        co_return;
    }
    m_thumbnails->clear();
    m_extensions.reset();
    try {
        auto closing = m_store->close();
        co_await closing;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    if (m_window) {
        m_window->hide();
    }
    Q_EMIT closed();
}

Task<> openQuickBarWindow(QWidget* window, DesktopChannel* channel, QString databasePath) {
    QPointer<QWidget> guard = window;
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::Tool);
    window->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 0));
    window->setPalette(palette);
    window->setWindowTitle(u"Lumo · 底部快捷栏"_s);
    window->setMinimumSize(320, 220);

    auto asking = channel->invoke(channel::method::kQuickBounds);
    const QVariant bounds = co_await asking;
    if (!guard) {
        co_return;
    }
    const QVariantMap map = bounds.toMap();
    if (bounds.isNull() || !bounds.canConvert<QVariantMap>() || !map.contains(u"width"_s)) {
        throw FormatError(u"无法获取屏幕尺寸"_s);
    }
    placeWindow(window,
                QRect(qRound(map.value(u"x"_s).toDouble()), qRound(map.value(u"y"_s).toDouble()),
                      qRound(map.value(u"width"_s).toDouble()),
                      qRound(map.value(u"height"_s).toDouble())));
    window->hide();

    // The path comes from the command line: only an existing database is opened, never made.
    checkChildDatabase(databasePath, u"快捷栏的数据库不可用"_s);
    auto opening = ClipStore::open(databasePath, ClipStore::Opening::ExistingOnly);
    auto store = co_await opening;
    auto extensions = std::make_unique<ExtensionController>(*store);
    auto initializing = extensions->initialize();
    co_await initializing;
    if (!guard) {
        co_return;
    }
    if (!extensions->enabled(u"clipboard"_s)) {
        // No bar without the clipboard module: the parent gives up after its wait.
        extensions.reset();
        auto closing = store->close();
        co_await closing;
        co_return;
    }

    auto* input = new StandardInput(window);
    auto* app = new QuickBarWindowApp(window, *channel, std::move(store), std::move(extensions),
                                      &writeStandardOutput, input);
    QObject::connect(app, &QuickBarWindowApp::closed, app, [] { QCoreApplication::exit(0); });
    auto refreshing = app->refresh();
    co_await refreshing;
    if (!guard) {
        co_return;
    }
    // The first frame is drawn while the window stays hidden, so that "show" only maps it.
    if (window->layout()) {
        window->layout()->activate();
    }
    window->winId(); // the native window, created ahead of the first show
    window->grab();
    writeStandardOutput(quickbar::readyLine());
}

} // namespace lumo
