#include "app/settings/ui/cleanup_page.h"
#include "app/theme/ui/glass_switch.h"
#include "tests/settings_ui/settings_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QComboBox>

using namespace Qt::StringLiterals;
using lumo::CleanupPage;
using lumo::test::SettingsFixture;

namespace {

constexpr qint64 kDay = 86'400'000;

// Adds a live text clip captured daysAgo days ago.
QString addClip(lumo::ClipStore& store, const QString& text, int daysAgo, bool favorite = false) {
    const qint64 at = QDateTime::currentMSecsSinceEpoch() - daysAgo * kDay;
    const QString id = lumo::ClipStore::fingerprint(u"text"_s, text.toUtf8());
    lumo::waitFor(store.exclusive([=](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, favorite, updated_at) "
                                     "VALUES (?, 'text', ?, ?, ?)");
        insert.bind(1, id.toStdString());
        insert.bind(2, text.toStdString());
        insert.bind(3, favorite ? 1 : 0);
        insert.bind(4, static_cast<int64_t>(at));
        insert.exec();
    }));
    return id;
}

qint64 liveClips(lumo::ClipStore& store) {
    return lumo::waitFor(store.usage()).count;
}

struct CleanupFixture : SettingsFixture {
    CleanupPage* cleanup = nullptr;

    bool openCleanup() {
        if (!open(u"clipboard"_s)) {
            return false;
        }
        find(u"openCleanup"_s)->click();
        cleanup = page->cleanupPage();
        return cleanup &&
               QTest::qWaitFor([this] { return !cleanup->busy() && cleanup->preview(); });
    }
    bool idle() {
        return QTest::qWaitFor([this] { return !cleanup->busy(); }, 10000);
    }
    QString label(const QString& name) const {
        auto* l = cleanup->findChild<QLabel*>(name);
        return l && l->isVisibleTo(cleanup) ? l->text() : QString();
    }
    bool chooseRange(int days) {
        auto* box = cleanup->findChild<QComboBox*>(u"cleanupRange"_s);
        const int index = box->findData(days);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        return idle();
    }
};

} // namespace

class TestCleanupPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithThirtyDaysWithoutFavourites() {
        CleanupFixture f;
        addClip(*f.store, u"旧记录"_s, 40);
        addClip(*f.store, u"旧收藏"_s, 40, true);
        addClip(*f.store, u"新记录"_s, 1);
        QVERIFY(f.openCleanup());
        QCOMPARE(f.cleanup->rangeDays(), 30);
        QVERIFY(!f.cleanup->includeFavorites());
        QCOMPARE(f.label(u"cleanupCount"_s), u"有效记录：3 条"_s);
        QCOMPARE(f.label(u"cleanupContent"_s), u"记录内容：27 B"_s);
        QVERIFY(f.label(u"cleanupDatabase"_s).endsWith(u" KB"_s));
        QCOMPARE(f.label(u"cleanupPreview"_s), u"本次预计涉及 1 条，内容约 9 B。"_s);
        QVERIFY(f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->isEnabled());

        // Back to the module view, which is redrawn.
        f.cleanup->findChild<QAbstractButton*>(u"cleanupBack"_s)->click();
        QTRY_VERIFY(!f.page->cleanupPage());
        QVERIFY(f.find(u"openCleanup"_s));
    }

    // "全部记录" with the switch off removes every live clip except the favourites, after a
    // confirmation that names the range "全部".
    void clearEverythingKeepsFavourites() {
        CleanupFixture f;
        for (int i = 0; i < 6; ++i) {
            addClip(*f.store, u"记录 %1"_s.arg(i), i);
        }
        const QString favourite = addClip(*f.store, u"收藏"_s, 3, true);
        QVERIFY(f.openCleanup());
        QVERIFY(f.chooseRange(0));
        QCOMPARE(f.cleanup->preview()->count(), 6);
        QCOMPARE(
            CleanupPage::confirmationText(*f.cleanup->preview()),
            u"将清理全部的 6 条记录，内容约 48 B。收藏记录会保留。此操作无法撤销；此前导出的备份和迁移副本不受影响。"_s);

        f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->click();
        QTRY_VERIFY(lumo::GlassDialog::active());
        QCOMPARE(lumo::GlassDialog::active()->title(), u"确认立即清理？"_s);
        QCOMPARE(lumo::GlassDialog::active()->message(),
                 CleanupPage::confirmationText(*f.cleanup->preview()));
        QVERIFY(lumo::test::answerDialog(u"确认清理"_s));
        QTRY_VERIFY(f.cleanup->notice().has_value());
        QVERIFY(f.idle());
        QVERIFY2(f.cleanup->notice()->startsWith(u"已清理 6 条、约 48 B 内容。数据库文件："_s),
                 qPrintable(*f.cleanup->notice()));
        QVERIFY(f.cleanup->notice()->contains(u" → "_s));
        QCOMPARE(liveClips(*f.store), 1);
        QVERIFY(lumo::waitFor(f.store->load(favourite)).has_value());
        // The new preview has nothing left, so the button is off.
        QCOMPARE(f.cleanup->preview()->count(), 0);
        QVERIFY(!f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->isEnabled());
    }

    void favouritesSwitchIncludesThem() {
        CleanupFixture f;
        addClip(*f.store, u"普通"_s, 2);
        addClip(*f.store, u"收藏"_s, 2, true);
        QVERIFY(f.openCleanup());
        QVERIFY(f.chooseRange(1));
        QCOMPARE(f.cleanup->preview()->count(), 1);
        f.cleanup->findChild<lumo::GlassSwitch*>(u"cleanupFavorites"_s)->click();
        QVERIFY(f.idle());
        QVERIFY(f.cleanup->includeFavorites());
        QCOMPARE(f.cleanup->preview()->count(), 2);
        QVERIFY(CleanupPage::confirmationText(*f.cleanup->preview())
                    .contains(u"将清理1 天前的 2 条记录"_s));
        QVERIFY(
            CleanupPage::confirmationText(*f.cleanup->preview()).contains(u"本次包含收藏记录。"_s));
    }

    // A clip copied back between the preview and the confirmation: the clear is refused as a
    // whole and nothing is removed.
    void copyBackBetweenPreviewAndConfirmationIsRefused() {
        CleanupFixture f;
        const QString first = addClip(*f.store, u"第一条"_s, 40);
        addClip(*f.store, u"第二条"_s, 50);
        QVERIFY(f.openCleanup());
        QCOMPARE(f.cleanup->preview()->count(), 2);
        f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->click();
        QTRY_VERIFY(lumo::GlassDialog::active());
        lumo::waitFor(f.store->touch(first));
        QVERIFY(lumo::test::answerDialog(u"确认清理"_s));
        QTRY_VERIFY(f.cleanup->notice().has_value());
        QVERIFY(f.idle());
        QCOMPARE(*f.cleanup->notice(), u"记录已变化，请重新预览后确认"_s);
        QCOMPARE(liveClips(*f.store), 2);
        QVERIFY(!f.cleanup->preview());
        QVERIFY(!f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->isEnabled());
        QCOMPARE(f.label(u"cleanupNotice"_s), u"记录已变化，请重新预览后确认"_s);
    }

    void cancelledConfirmationClearsNothing() {
        CleanupFixture f;
        addClip(*f.store, u"旧"_s, 40);
        QVERIFY(f.openCleanup());
        f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->click();
        QVERIFY(lumo::test::answerDialog(u"取消"_s));
        QTest::qWait(100);
        QCOMPARE(liveClips(*f.store), 1);
        QVERIFY(!f.cleanup->notice());
    }

    void nothingInRangeDisablesTheClear() {
        CleanupFixture f;
        addClip(*f.store, u"今天"_s, 0);
        QVERIFY(f.openCleanup());
        QCOMPARE(f.cleanup->preview()->count(), 0);
        QCOMPARE(f.label(u"cleanupPreview"_s), u"本次预计涉及 0 条，内容约 0 B。"_s);
        QVERIFY(!f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->isEnabled());
    }

    void unreadableStoreShowsTheNotice() {
        CleanupFixture f;
        QVERIFY(f.open(u"clipboard"_s));
        lumo::waitFor(f.store->close());
        f.find(u"openCleanup"_s)->click();
        f.cleanup = f.page->cleanupPage();
        QTRY_VERIFY(f.cleanup->notice().has_value());
        QCOMPARE(*f.cleanup->notice(), u"无法统计记录，请检查本地存储权限"_s);
        QCOMPARE(f.label(u"cleanupCount"_s), u"有效记录：—"_s);
        QVERIFY(!f.cleanup->findChild<QPushButton*>(u"cleanupClear"_s)->isEnabled());
    }
};

QTEST_MAIN(TestCleanupPage)
#include "test_cleanup_page.moc"
