// Renders Lumo's main window over a prepared history and saves the screens as PNG files:
//   lumo_screenshot_tour <output directory>
// Runs on a real display (scripts/screenshots starts a private one); honours QT_SCALE_FACTOR.

#include "app/account/account_controller.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/system_tray.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/library/thumbnail_cache.h"
#include "app/library/ui/cached_thumbnails.h"
#include "app/library/ui/clipboard_page.h"
#include "app/library/ui/library_page.h"
#include "app/notepad/note_repository.h"
#include "app/notepad/ui/note_history_dialog.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/quickbar/ui/quick_bar.h"
#include "app/session/main_session.h"
#include "app/settings/ui/cleanup_page.h"
#include "app/settings/ui/settings_page.h"
#include "app/startup/ui/tessaly.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_theme.h"
#include "app/translation/translation_settings.h"
#include "app/translation/ui/baidu_translation_settings_dialog.h"
#include "app/translation/ui/translation_dialog.h"
#include "app/translation/ui/translation_settings_dialog.h"

#include "channel/desktop_channel.h"
#include <QCoroTimer>
#include <QPlainTextEdit>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The host's side of the channel: every call succeeds.
class QuietChannel : public lumo::DesktopChannel {
public:
    using DesktopChannel::DesktopChannel;
    void call(const QString&, const QVariant&, Responder respond) override {
        respond(lumo::ChannelReply::success());
    }
};

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage landscape() {
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(0x7f, 0xa8, 0xf0));
    sky.setColorAt(0.6, QColor(0xf6, 0xc3, 0xa0));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xff, 0xe7, 0xa8));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1150, 420), 120, 120);
    p.setBrush(QColor(0x4d, 0x5f, 0x8f));
    p.drawPolygon(QPolygonF({QPointF(0, 1000), QPointF(380, 520), QPointF(760, 1000)}));
    p.setBrush(QColor(0x36, 0x45, 0x6e));
    p.drawPolygon(QPolygonF({QPointF(420, 1000), QPointF(980, 460), QPointF(1600, 1000)}));
    return image;
}

QImage chart() {
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(0xfb, 0xfb, 0xff));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QColor> colours{QColor(0x67, 0x54, 0xc8), QColor(0x3f, 0xb6, 0x8f),
                                QColor(0xf0, 0x8a, 0x4b)};
    for (int i = 0; i < 9; ++i) {
        p.setBrush(colours[i % 3]);
        p.setPen(Qt::NoPen);
        const int h = 120 + (i * 173) % 480;
        p.drawRoundedRect(QRectF(90 + i * 120, 700 - h, 70, h), 12, 12);
    }
    return image;
}

QImage interfaceShot() {
    QImage image(1440, 900, QImage::Format_RGB32);
    image.fill(QColor(0x1f, 0x23, 0x33));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 1440, 56), QColor(0x2b, 0x30, 0x45));
    p.fillRect(QRect(0, 56, 260, 844), QColor(0x25, 0x29, 0x3b));
    for (int i = 0; i < 12; ++i) {
        p.fillRect(QRect(300, 100 + i * 60, 200 + (i * 97) % 800, 22),
                   QColor(0x8c, 0x9b, 0xd8, 120 + (i * 11) % 100));
    }
    return image;
}

void prepareHistory(lumo::ClipStore& store) {
    const QStringList texts{
        u"周五 15:00 产品评审会，议题：新版剪贴板体验、快捷栏交互、图片缩略图性能。"_s,
        u"https://www.example.com/docs/getting-started"_s,
        u"const auto task = store.list(false, query);\nco_await task;"_s,
        u"感谢你的耐心等待！订单已发货，预计明天下午送达，请注意查收。"_s,
        u"https://github.com/example/lumo/releases"_s,
        u"会议纪要：\n1. 首页改版下周上线\n2. 截图插件需要重新签名\n3. 搜索响应目标 30 ms 以内\n4. 内存占用控制在 90 MiB\n5. 周报改为每周四提交\n6. 下一次评审在月底"_s,
        u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua."_s,
        u"上海市浦东新区世纪大道 100 号 12 楼"_s,
        u"mailto:hello@example.com"_s,
        u"快捷键 Ctrl+Shift+V 打开底部快捷栏，回车即可粘贴。"_s,
        u"SELECT id, kind, text FROM clips WHERE deleted = 0 ORDER BY updated_at DESC;"_s,
        u"明天记得带上笔记本电脑和转换头。"_s,
    };
    const QList<QImage> images{landscape(), chart(), interfaceShot()};
    QStringList ids;
    int image = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (i % 4 == 1 && image < images.size()) {
            ids << lumo::waitFor(store.save(png(images[image++]), std::nullopt));
        }
        ids << lumo::waitFor(store.save(std::nullopt, texts[i]));
    }
    for (int at : {1, 4, 9}) {
        lumo::waitFor(store.modify(ids[ids.size() - 1 - at], false, true));
    }
}

void prepareNotes(lumo::ClipStore& store) {
    lumo::NoteRepository notes(store);
    struct Sample {
        QString title;
        QString body;
        QString tags;
        bool pinned;
    };
    const QList<Sample> samples{
        {u"下周发布清单"_s,
         u"1. 记事本自动保存与历史版本\n2. 快捷栏图片缩略图缓存\n3. 截图识字的中文准确率\n4. "
         u"安装包签名与更新说明\n\n发布前一天冻结代码，只修阻断问题。"_s,
         u"工作, 发布"_s, true},
        {u"读书笔记《设计心理学》"_s,
         u"示能（affordance）决定了物品可能的使用方式；意符（signifier）告诉人们该在哪里操作。"_s,
         u"读书"_s, false},
        {QString(), u"\n\n周末去花鸟市场买绿萝和营养土\n顺便看看有没有小鱼缸"_s, u"生活"_s, false},
        {u"API 速查"_s,
         u"GET /api/v1/notes?query=…\nPOST /api/v1/notes  {title, body, tags}\nDELETE "
         u"/api/v1/notes/{id}"_s,
         u"开发, api"_s, false},
        {u"灵感"_s, u"把常用回复做成快捷短语，放进底部快捷栏的第一格。"_s, QString(), false},
        {u"旅行计划：杭州两日"_s,
         u"第一天：西湖、灵隐寺、龙井村喝茶\n第二天：良渚博物院，傍晚回上海"_s, u"旅行"_s, false},
    };
    std::optional<lumo::Note> first;
    for (const Sample& sample : samples) {
        auto saved = lumo::waitFor(
            notes.saveNote(std::nullopt, sample.title, sample.body, sample.tags, sample.pinned));
        if (!first) {
            first = saved;
        }
    }
    // A few older versions for the history dialog.
    for (int i = 1; i <= 3; ++i) {
        lumo::waitFor(notes.saveNote(first->id, first->title,
                                     first->body + u"\n补充 %1：检查崩溃报告。"_s.arg(i),
                                     first->tags, true));
    }
    auto trashed = lumo::waitFor(notes.saveNote(
        std::nullopt, u"旧的会议记录"_s, u"已经整理进周报，可以删掉了。"_s, QString(), false));
    lumo::waitFor(notes.deleteNote(trashed->id));
}

bool save(QWidget* window, const QString& path) {
    QTest::qWait(400); // thumbnails and the first refreshes arrive
    const bool ok = window->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// The screen under the window and an open pop-up (a window of its own, which grab() leaves out).
bool saveWithPopup(QWidget* window, QWidget* popup, const QString& path) {
    QTest::qWait(400);
    QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (popup && popup->isVisible()) {
        area |= popup->frameGeometry();
    }
    const bool ok = window->screen()
                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// A drop-down list of the page, opened as a click opens it.
bool saveOpenList(QWidget* window, QComboBox* box, const QString& path) {
    if (!box) {
        std::fprintf(stderr, "no drop-down for %s\n", qPrintable(path));
        return false;
    }
    box->showPopup();
    const bool ok = saveWithPopup(window, box->view()->window(), path);
    box->hidePopup();
    return ok;
}

// The translation settings dialogs over the window: as loaded, and with the notices a user meets.
// The settings go to the keyring of the tour's private desktop.
bool saveTranslationDialogs(QWidget* window, const QString& out) {
    bool ok = true;
    lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
    config.token = u"sk-tour-0123456789abcdef"_s;
    lumo::waitFor(lumo::TranslationSettings().save(config));
    auto chat = lumo::openTranslationSettings(window);
    auto* chatDialog = qobject_cast<lumo::TranslationSettingsDialog*>(lumo::GlassDialog::active());
    if (!chatDialog || !QTest::qWaitFor([&] { return !chatDialog->isLoading(); }, 5000)) {
        std::fputs("the translation settings dialog did not load\n", stderr);
        return false;
    }
    ok = save(window, out + u"/translation-settings.png"_s) && ok;
    if (auto* endpoint = chatDialog->findChild<QLineEdit*>(u"endpoint"_s)) {
        endpoint->setText(u"https://api.example.com/v1"_s);
    }
    ok = save(window, out + u"/translation-settings-endpoint-changed.png"_s) && ok;
    if (auto* maximum = chatDialog->findChild<QLineEdit*>(u"maxTokens"_s)) {
        maximum->setText(u"5"_s);
    }
    chatDialog->save();
    ok = QTest::qWaitFor([&] { return !chatDialog->isSaving(); }, 5000) && ok;
    ok = save(window, out + u"/translation-settings-refused.png"_s) && ok;
    window->resize(760, 500);
    ok = save(window, out + u"/translation-settings-refused-low.png"_s) && ok;
    window->resize(1100, 720);
    chatDialog->reject();
    lumo::waitFor(std::move(chat));

    lumo::waitFor(
        lumo::BaiduTranslationSettings().save({u"20240101000000001"_s, u"tour-secret"_s}));
    auto baidu = lumo::openBaiduTranslationSettings(window);
    auto* baiduDialog =
        qobject_cast<lumo::BaiduTranslationSettingsDialog*>(lumo::GlassDialog::active());
    if (!baiduDialog || !QTest::qWaitFor([&] { return !baiduDialog->isLoading(); }, 5000)) {
        std::fputs("the Baidu settings dialog did not load\n", stderr);
        return false;
    }
    ok = save(window, out + u"/baidu-settings.png"_s) && ok;
    if (auto* appId = baiduDialog->findChild<QLineEdit*>(u"appId"_s)) {
        appId->setText(u"2024 0101"_s);
    }
    baiduDialog->save();
    ok = QTest::qWaitFor([&] { return !baiduDialog->isSaving(); }, 5000) && ok;
    ok = save(window, out + u"/baidu-settings-error.png"_s) && ok;
    baiduDialog->reject();
    lumo::waitFor(std::move(baidu));
    return ok;
}

// Starts the local account service on a free loopback port, offering the release of the JSON
// file release; its API address, or nothing.
QString startAccountService(QProcess& service, const QString& release) {
    service.setProgram(QStringLiteral(LUMO_ACCOUNT_SERVICE));
    service.setArguments({u"--port"_s, u"0"_s, u"--release"_s, release});
    service.start();
    if (!service.waitForStarted() || !service.waitForReadyRead(10'000)) {
        return {};
    }
    const QRegularExpressionMatch match = QRegularExpression(u"http://127\\.0\\.0\\.1:\\d+"_s)
                                              .match(QString::fromUtf8(service.readLine()));
    return match.hasMatch() ? match.captured(0) : QString();
}

// The account section: the sign-in and register forms, the signed-in cards with the quota, and
// the two dialogs with their inline errors.
bool saveAccountPages(QWidget* window, lumo::LibraryPage& page, const QString& out) {
    bool ok = true;
    page.selectSection(u"account"_s);
    ok = save(window, out + u"/account-sign-in.png"_s) && ok;
    if (auto* switchButton = window->findChild<QPushButton*>(u"accountSwitch"_s)) {
        switchButton->click();
    }
    if (auto* email = window->findChild<QLineEdit*>(u"accountEmail"_s)) {
        email->setText(u"mei@example.cn"_s);
    }
    if (auto* password = window->findChild<QLineEdit*>(u"accountPassword"_s)) {
        password->setText(u"short"_s);
    }
    if (auto* submit = window->findChild<QPushButton*>(u"accountSubmit"_s)) {
        submit->click();
    }
    QTest::qWait(200);
    ok = save(window, out + u"/account-register-error.png"_s) && ok;
    if (auto* dialog = lumo::GlassDialog::active()) {
        dialog->accept();
    }
    lumo::waitFor(page.session().account().authenticate(u"mei@example.cn"_s, u"correct horse 12"_s,
                                                        u"小梅"_s, true));
    page.selectSection(u"home"_s);
    ok = save(window, out + u"/home-signed-in.png"_s) && ok;
    page.selectSection(u"account"_s);
    ok = QTest::qWaitFor([&] { return page.session().account().serviceReachable(); }, 3000) && ok;
    ok = save(window, out + u"/account-signed-in.png"_s) && ok;
    if (auto* change = window->findChild<QPushButton*>(u"accountChangePassword"_s)) {
        change->click();
    }
    QTest::qWait(200);
    if (auto* dialog = lumo::GlassDialog::active()) {
        if (auto* accept = dialog->findChild<QPushButton*>(u"accountDialogAccept"_s)) {
            accept->click();
        }
        ok = save(window, out + u"/account-password-dialog.png"_s) && ok;
        dialog->reject();
    }
    QTest::qWait(200);
    lumo::waitFor(page.session().account().signOut());
    if (auto* reset = window->findChild<QPushButton*>(u"accountSwitch"_s)) {
        reset->click(); // back to the sign-in form
    }
    if (auto* reset = window->findChild<QPushButton*>(u"accountReset"_s)) {
        reset->click();
    }
    QTest::qWait(200);
    if (auto* dialog = lumo::GlassDialog::active()) {
        ok = save(window, out + u"/account-reset-dialog.png"_s) && ok;
        dialog->reject();
    }
    QTest::qWait(200);
    return ok;
}

// The settings: every category of the general view and the four module views, wide and narrow,
// and the cleanup page with its confirmation.
bool saveSettingsScreens(QWidget* window, lumo::LibraryPage& page, const QString& out) {
    bool ok = true;
    lumo::waitFor(page.session().store().setSetting(
        u"usage.counters.v1"_s,
        u"{\"clipboard\":128,\"screenshot\":6,\"translation\":14,\"notepad\":9}"_s));
    page.selectSection(u"settings"_s);
    auto* settings = page.findChild<lumo::SettingsPage*>();
    if (!settings || !QTest::qWaitFor([&] { return settings->loaded(); }, 5000)) {
        std::fputs("the settings page did not open\n", stderr);
        return false;
    }
    for (const QString& category :
         {u"general"_s, u"startup"_s, u"storage"_s, u"updates"_s, u"privacy"_s}) {
        settings->selectCategory(category);
        ok = save(window, out + u"/settings-"_s + category + u".png"_s) && ok;
    }
    // An update check that finds a newer release: its dialog, then the install button.
    settings->selectCategory(u"updates"_s);
    QTest::qWait(100);
    if (auto* check = settings->findChild<QPushButton*>(u"checkForUpdates"_s)) {
        QSignalSpy finished(settings, &lumo::SettingsPage::actionFinished);
        check->click();
        ok = (finished.count() > 0 || finished.wait(10'000)) && ok;
    }
    ok = save(window, out + u"/settings-updates-found-dialog.png"_s) && ok;
    if (auto* dialog = lumo::GlassDialog::active()) {
        dialog->accept();
    }
    ok = save(window, out + u"/settings-updates-found.png"_s) && ok;
    if (auto* install = settings->findChild<QPushButton*>(u"installUpdate"_s);
        !install || !install->isVisibleTo(settings)) {
        std::fputs("the update check offered no install\n", stderr);
        ok = false;
    }
    settings->selectCategory(u"general"_s);
    QTest::qWait(100);
    if (auto* editor = settings->findChild<QWidget*>(u"editorHintDismiss"_s)) {
        ok = saveOpenList(window, editor->findChild<QComboBox*>(u"shortcutKey"_s),
                          out + u"/list-shortcut-key.png"_s) &&
             ok;
    }
    ok = saveOpenList(window, settings->findChild<QComboBox*>(u"hintModifier"_s),
                      out + u"/list-hint-key.png"_s) &&
         ok;
    window->resize(640, 820);
    settings->selectCategory(u"general"_s);
    ok = save(window, out + u"/settings-general-narrow.png"_s) && ok;
    settings->selectCategory(u"storage"_s);
    ok = save(window, out + u"/settings-storage-narrow.png"_s) && ok;
    window->resize(1100, 720);

    // A finished action with its result dialog.
    settings->selectCategory(u"general"_s);
    QTest::qWait(100);
    if (auto* button = settings->findChild<QPushButton*>(u"saveShortcuts"_s)) {
        button->click();
    }
    ok = save(window, out + u"/settings-result.png"_s) && ok;
    if (auto* dialog = lumo::GlassDialog::active()) {
        dialog->accept();
    }
    ok = save(window, out + u"/settings-result-text.png"_s) && ok;

    for (const QString& module :
         {u"clipboard"_s, u"translation"_s, u"screenshot"_s, u"notepad"_s}) {
        page.configurePlugin(module);
        // The previous view is deleted later: look for this module's.
        QPointer<lumo::SettingsPage> view;
        ok = QTest::qWaitFor(
                 [&] {
                     for (auto* candidate : page.findChildren<lumo::SettingsPage*>()) {
                         if (candidate->module() == module) {
                             view = candidate;
                         }
                     }
                     return view && view->loaded();
                 },
                 5000) &&
             ok;
        if (!view) {
            std::fprintf(stderr, "the %s settings did not open\n", qPrintable(module));
            return false;
        }
        ok = save(window, out + u"/module-"_s + module + u".png"_s) && ok;
        if (module == u"translation"_s) {
            ok = saveOpenList(window, view->findChild<QComboBox*>(u"translationSource"_s),
                              out + u"/list-translation-source.png"_s) &&
                 ok;
        }
        if (module == u"clipboard"_s) {
            ok = saveOpenList(window, view->findChild<QComboBox*>(u"retentionChoice"_s),
                              out + u"/list-retention.png"_s) &&
                 ok;
            window->resize(640, 820);
            ok = save(window, out + u"/module-clipboard-narrow.png"_s) && ok;
            window->resize(1100, 720);
            view->openCleanup();
            auto* cleanup = view->cleanupPage();
            ok = QTest::qWaitFor([&] { return cleanup && !cleanup->busy() && cleanup->preview(); },
                                 5000) &&
                 ok;
            ok = save(window, out + u"/cleanup.png"_s) && ok;
            if (auto* range = cleanup->findChild<QComboBox*>(u"cleanupRange"_s)) {
                const int index = range->findData(0);
                range->setCurrentIndex(index);
                Q_EMIT range->activated(index);
            }
            ok =
                QTest::qWaitFor([&] { return !cleanup->busy() && cleanup->preview(); }, 5000) && ok;
            cleanup->clear();
            ok = QTest::qWaitFor([] { return lumo::GlassDialog::active() != nullptr; }, 2000) && ok;
            ok = save(window, out + u"/cleanup-confirm.png"_s) && ok;
            if (auto* dialog = lumo::GlassDialog::active()) {
                dialog->reject();
            }
            window->resize(640, 820);
            ok = save(window, out + u"/cleanup-narrow.png"_s) && ok;
            window->resize(1100, 720);
            view->closeCleanup();
        }
    }
    return ok;
}

// The account's provider standing in for the service: answers what the tour asks for.
class TourAccount : public lumo::TranslationProvider {
public:
    explicit TourAccount(std::function<lumo::Task<lumo::TranslationResult>()> answer)
        : m_answer(std::move(answer)) {}
    lumo::Task<lumo::TranslationResult> translate(lumo::TranslationJob) override {
        return m_answer();
    }
    void close() override {}
    bool usesRequestKey() const override { return true; }

private:
    std::function<lumo::Task<lumo::TranslationResult>()> m_answer;
};

// The translation window in the states a user meets, with the account's translation standing in
// for a service: translating, a result with its token count, a cut-off result, a failure, and an
// edited original over the previous result.
bool saveTranslationWindow(const QString& out, QSize size, const QString& suffix) {
    enum class Answer { Never, Result, Truncated, Failure };
    Answer answer = Answer::Never;
    const auto answering = [&answer]() -> lumo::Task<lumo::TranslationResult> {
        const Answer now = answer;
        if (now == Answer::Never) {
            co_await QCoro::sleepFor(std::chrono::minutes(1));
        }
        if (now == Answer::Failure) {
            throw lumo::FormatError(u"账号翻译额度已用完，可切换百度翻译或自定义大模型"_s);
        }
        lumo::TranslationResult result;
        result.translation =
            u"Lumo keeps everything you copy in one place. Press the shortcut, pick an entry, "
            "and it is pasted where you were working. Images, links and text are all kept, "
            "and nothing leaves your computer unless you ask it to."_s;
        result.totalTokens = 186;
        result.truncated = now == Answer::Truncated;
        co_return result;
    };
    lumo::TranslationServices services;
    services.account = [answering]() -> std::unique_ptr<lumo::TranslationProvider> {
        return std::make_unique<TourAccount>(answering);
    };
    lumo::Clip clip;
    clip.id = u"tour"_s;
    clip.kind = u"text"_s;
    clip.text =
        u"Lumo 会把你复制的一切保存在同一个地方。按下快捷键，选中一条记录，它就会粘贴回你"
        "正在工作的地方。图片、链接和文字都会保留，除非你主动选择，任何内容都不会离开你的电脑。"_s;
    QWidget window;
    window.setWindowTitle(u"Lumo · 翻译"_s);
    window.resize(size);
    auto* dialog = new lumo::TranslationDialog(clip, services);
    auto* root = new lumo::GlassBackdrop(dialog);
    lumo::GlassTheme::light().apply(root);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    dialog->start();
    bool ok = QTest::qWaitFor([&] { return dialog->busy(); }, 5000);
    ok = save(&window, out + u"/translation-busy"_s + suffix + u".png"_s) && ok;
    const auto shoot = [&](Answer next, const QString& name) {
        answer = next;
        dialog->translate();
        ok = QTest::qWaitFor([&] { return !dialog->busy(); }, 5000) && ok;
        ok = save(&window, out + u"/translation-"_s + name + suffix + u".png"_s) && ok;
    };
    shoot(Answer::Result, u"result"_s);
    shoot(Answer::Truncated, u"truncated"_s);
    shoot(Answer::Failure, u"error"_s);
    shoot(Answer::Result, u"result"_s);
    if (auto* input = dialog->findChild<QPlainTextEdit*>(u"input"_s)) {
        input->setPlainText(clip.text + u"另外，快捷栏可以随时打开。"_s);
    }
    ok = save(&window, out + u"/translation-edited"_s + suffix + u".png"_s) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: lumo_screenshot_tour <output directory>\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir data;
    QProcess accountService;
    const QString release = data.filePath(u"release.json"_s);
    {
        QFile file(release);
        file.open(QIODevice::WriteOnly);
        file.write(uR"({"version":"0.9.10","build":26,"platform":"linux",
            "url":"https://127.0.0.1/lumo-0.9.10-linux-x64.tar.gz",
            "sha256":"5f0c3b7e9a1d2c4b6e8f0a1b3c5d7e9f1a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d",
            "notes":"搜索长文本更快；截图识字支持竖排文字。"})"_s.toUtf8());
    }
    const QString accountEndpoint = startAccountService(accountService, release);
    if (accountEndpoint.isEmpty()) {
        std::fputs("the local account service did not start\n", stderr);
        return 1;
    }
    qputenv("LUMO_ACCOUNT_ENDPOINT", accountEndpoint.toUtf8());
    auto store = lumo::waitFor(lumo::ClipStore::open(data.filePath(u"tessaly.sqlite"_s)));
    prepareHistory(*store);
    prepareNotes(*store);

    QuietChannel channel;
    QWidget window;
    window.setWindowTitle(u"Lumo"_s);
    window.resize(1100, 720);
    auto* controller = new lumo::DesktopController(
        *store, channel, std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
    auto* root = new lumo::Tessaly(std::move(store), lumo::StorageLocation(data.path()), controller,
                                   false, &window);
    // The tour shows the main window only: no quick-bar child, which would start this program
    // again.
    root->session().quickBar().setExecutable(data.filePath(u"no-quick-bar"_s));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    lumo::LibraryPage& page = root->page();
    if (!QTest::qWaitFor(
            [&] { return root->session().started() && root->session().servicesReady(); }, 5000)) {
        std::fputs("the library page did not start\n", stderr);
        return 1;
    }

    bool ok = save(&window, out + u"/home.png"_s);
    page.selectSection(u"clipboard"_s);
    ok = save(&window, out + u"/clipboard-wide.png"_s) && ok;
    window.resize(560, 760);
    ok = save(&window, out + u"/clipboard-narrow.png"_s) && ok;
    window.resize(1100, 720);
    if (auto* clipboard = page.clipboardPage()) {
        clipboard->searchField()->setText(u"没有这样的内容"_s);
    }
    ok = save(&window, out + u"/clipboard-no-match.png"_s) && ok;
    page.selectSection(u"plugins"_s);
    ok = save(&window, out + u"/extensions.png"_s) && ok;
    ok = saveTranslationDialogs(&window, out) && ok;
    ok = saveSettingsScreens(&window, page, out) && ok;
    ok = saveTranslationWindow(out, {960, 620}, QString()) && ok;
    ok = saveTranslationWindow(out, {560, 640}, u"-narrow"_s) && ok;
    ok = saveAccountPages(&window, page, out) && ok;

    // The themed dialog over the library, as the screenshot flow shows it.
    page.selectSection(u"clipboard"_s);
    if (auto* clipboard = page.clipboardPage()) {
        clipboard->searchField()->clear();
    }
    QTest::qWait(300);
    auto message = lumo::showMessage(&page, u"截图提示"_s, u"截图中没有识别到文字"_s);
    ok = save(&window, out + u"/dialog-message.png"_s) && ok;
    if (auto* dialog = lumo::GlassDialog::active()) {
        dialog->accept();
    }
    lumo::waitFor(std::move(message));

    // A context menu of a field, and the tray's menu, in the theme.
    if (auto* clipboard = page.clipboardPage()) {
        QLineEdit* search = clipboard->searchField();
        search->setText(u"会议"_s);
        std::unique_ptr<QMenu> context(search->createStandardContextMenu());
        context->popup(search->mapToGlobal(QPoint(40, search->height())));
        ok = saveWithPopup(&window, context.get(), out + u"/context-menu.png"_s) && ok;
        context->hide();
        search->clear();
    }
    {
        auto tray = lumo::SystemTray::buildMenu(lumo::DesktopController::trayMenu());
        tray->popup(window.mapToGlobal(QPoint(window.width() - 260, 80)));
        ok = saveWithPopup(&window, tray.get(), out + u"/tray-menu.png"_s) && ok;
        tray->hide();
    }

    // The note window: list and editor, trash view, history, the narrow layout with its drawer.
    lumo::waitFor(controller->openNoteWindow());
    lumo::NotepadPage* notepad = page.notepadPage();
    if (!notepad || !QTest::qWaitFor([&] { return notepad->notes().size() == 6; }, 3000)) {
        std::fputs("the notepad did not open\n", stderr);
        return 1;
    }
    lumo::waitFor(notepad->selectNote(notepad->notes().first().id));
    ok = save(&window, out + u"/notepad.png"_s) && ok;
    lumo::startDetached(notepad->showHistory());
    (void)QTest::qWaitFor([] { return lumo::GlassDialog::active() != nullptr; }, 3000);
    if (auto* dialog = lumo::GlassDialog::active()) {
        ok = save(&window, out + u"/notepad-history.png"_s) && ok;
        dialog->reject();
    }
    QTest::qWait(100);
    notepad->setTrashView(true);
    ok = save(&window, out + u"/notepad-trash.png"_s) && ok;
    notepad->setTrashView(false);
    window.resize(600, 640);
    ok = save(&window, out + u"/notepad-narrow.png"_s) && ok;
    notepad->openDrawer();
    ok = save(&window, out + u"/notepad-drawer.png"_s) && ok;

    // The quick bar's strip over the same file, as its child process shows it: a store of its
    // own, its own thumbnail cache, the translate and pin buttons on.
    auto barStore = lumo::waitFor(lumo::ClipStore::open(data.filePath(u"tessaly.sqlite"_s)));
    lumo::ThumbnailCache cache(*barStore);
    lumo::CachedThumbnails thumbnails(cache);
    QWidget barWindow;
    barWindow.setAttribute(Qt::WA_TranslucentBackground);
    barWindow.resize(1280, 330);
    lumo::GlassTheme::light().apply(&barWindow);
    auto* barLayout = new QVBoxLayout(&barWindow);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new lumo::QuickBar({}, &thumbnails, &barWindow);
    barLayout->addWidget(bar);
    bar->setTranslateAction([](lumo::Clip) -> lumo::Task<> { co_return; });
    bar->setPinAction([](lumo::Clip) -> lumo::Task<> { co_return; });
    bar->setClips(lumo::waitFor(barStore->list()));
    barWindow.show();
    if (!QTest::qWaitForWindowExposed(&barWindow)) {
        return 1;
    }
    bar->move(1); // the second card selected
    ok = save(&barWindow, out + u"/quick-bar.png"_s) && ok;
    barWindow.hide();
    lumo::waitFor(barStore->close());
    accountService.kill();
    accountService.waitForFinished();
    return ok ? 0 : 1;
}
