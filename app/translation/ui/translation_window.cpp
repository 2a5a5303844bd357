#include "app/translation/ui/translation_window.h"

#include "app/account/account_controller.h"
#include "app/account/task_key.h"
#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/failure_screen.h"
#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/window_placement.h"
#include "app/translation/account_translation.h"
#include "app/translation/translation_endpoints.h"
#include "app/translation/translation_request.h"
#include "app/translation/ui/translation_dialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kClipGone = u"翻译内容已过期或被删除"_s;

// Everything the window owns; goes with the window.
class TranslationSession : public QObject {
public:
    TranslationSession(std::unique_ptr<ClipStore> store, QObject* parent)
        : QObject(parent)
        , m_store(std::move(store))
        , m_extensions(new ExtensionController(*m_store, this))
        , m_account(new AccountController(this)) {}

    ClipStore& store() { return *m_store; }
    ExtensionController* extensions() { return m_extensions; }
    AccountController* account() { return m_account; }

    // Once only: the database is closed before the window goes.
    Task<> close(QPointer<QWidget> window) {
        if (m_closing) {
            co_return;
        }
        m_closing = true;
        m_account->dispose();
        try {
            auto closing = m_store->close();
            co_await closing;
        } catch (...) {
        }
        if (window) {
            window->close();
        }
    }

private:
    std::unique_ptr<ClipStore> m_store;
    ExtensionController* m_extensions;
    AccountController* m_account;
    bool m_closing = false;
};

void placeWindow(QWidget* window, const QString& source) {
    window->setWindowTitle(source == QString::fromUtf16(kScreenshotSource) ? u"Lumo · 截图翻译"_s
                                                                           : u"Lumo · 翻译"_s);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowMinimumSize(window, QSize(660, 460));
    centreWindow(window, QSize(960, 620));
}

} // namespace

Task<> openTranslationWindow(QWidget* window, DesktopChannel* channel, QString requestPath) {
    QPointer<QWidget> guard(window);
    const TranslationRequest request = readTranslationRequest(requestPath);
    // A database that is not there, or is no database, is never created or changed here.
    checkTranslationDatabase(request.database);
    // Before the event loop turns: the host shows the window then, and changing its flags later
    // would hide it again. Until the clip is there the window shows the bare backdrop.
    placeWindow(window, request.source);
    setWindowContent(window, new GlassBackdrop);
    auto opening = ClipStore::open(request.database, ClipStore::Opening::ExistingOnly);
    std::unique_ptr<ClipStore> store = co_await opening;
    if (!guard) {
        co_return;
    }
    Clip clip;
    if (request.text) {
        clip.id = request.id;
        clip.kind = u"text"_s;
        clip.text = *request.text;
        clip.updatedAt = QDateTime::currentMSecsSinceEpoch();
    } else {
        auto loading = store->load(request.id);
        const std::optional<Clip> loaded = co_await loading;
        if (!loaded) {
            auto closing = store->close();
            co_await closing;
            throw FormatError(kClipGone);
        }
        clip = *loaded;
    }
    if (!guard) {
        co_return;
    }
    auto* session = new TranslationSession(std::move(store), window);
    try {
        auto initializing = session->extensions()->initialize();
        co_await initializing;
    } catch (...) {
        // The defaults (the account provider) serve then.
    }
    try {
        auto initializing = session->account()->initialize();
        co_await initializing;
    } catch (...) {
        // Without a session the account's translation says why.
    }
    if (!guard) {
        co_return;
    }

    TranslationServices services;
    services.baiduEndpoint = baiduTranslationEndpoint();
    services.extensions = session->extensions();
    services.channel = channel;
    // Each attempt over a connection of its own, which the dialog's next action closes; a
    // provider whose account went (the window closing) refuses with "翻译请求已取消".
    QPointer<AccountController> account(session->account());
    services.account = [account]() -> std::unique_ptr<TranslationProvider> {
        return std::make_unique<AccountTranslation>(account);
    };
    services.newTaskKey = [] { return newTaskKey(); };
    auto* dialog = new TranslationDialog(std::move(clip), std::move(services));
    auto* root = new GlassBackdrop(dialog);
    GlassTheme::light().apply(root);
    QObject::connect(dialog, &TranslationDialog::closeRequested, session, [session, guard] {
        startDetached(session->close(guard), {}, "closing the translation window");
    });
    setWindowContent(window, root);
    dialog->setFocus();
    dialog->start();
}

} // namespace lumo
