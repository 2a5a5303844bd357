// The grid's list state over a real database file: the filters, the refresh generation and the
// list comparison that keeps an unchanged refresh from reaching the screen.

#include "app/core/async.h"
#include "app/library/clip_list.h"
#include "app/library/clipboard_capture.h"
#include "app/store/clip_store.h"
#include "tests/support/test_images.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestClipList : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<lumo::ClipStore> m_store;
    std::unique_ptr<lumo::ClipboardCapture> m_capture;
    std::unique_ptr<lumo::ClipList> m_list;

    QString saveText(const QString& text) {
        return lumo::waitFor(m_store->save(std::nullopt, text));
    }
    QStringList texts(const QList<lumo::Clip>& clips) {
        QStringList result;
        for (const lumo::Clip& clip : clips) {
            result << (clip.kind == u"image"_s ? u"<image>"_s : clip.text);
        }
        return result;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = lumo::waitFor(lumo::ClipStore::open(m_dir->filePath(u"tessaly.sqlite"_s)));
        m_capture = std::make_unique<lumo::ClipboardCapture>(*m_store, QGuiApplication::clipboard(),
                                                             lumo::ClipboardCapture::Hooks{});
        m_list = std::make_unique<lumo::ClipList>(*m_store, *m_capture);
    }
    void cleanup() {
        m_list.reset();
        m_capture.reset();
        lumo::waitFor(m_store->close());
        m_store.reset();
        m_dir.reset();
    }

    void startsEmptyWithEveryClip() {
        QCOMPARE(m_list->query(), QString());
        QCOMPARE(m_list->filter(), u"all"_s);
        QVERIFY(m_list->clips().isEmpty());
        QCOMPARE(m_list->generation(), quint64(0));
        QVERIFY(!m_list->setFilter(u"all"_s));
        QVERIFY(!m_list->setQuery(QString()));
    }

    // "favorite" is the store's filter; "image" the list's own, over what the store returned.
    void filtersSelectWhatIsShown() {
        saveText(u"文字"_s);
        const QString favorite = saveText(u"收藏的文字"_s);
        lumo::waitFor(m_store->modify(favorite, false, true));
        lumo::waitFor(m_store->save(lumo::test::solidPng(20, 10), std::nullopt));
        lumo::waitFor(m_list->refresh());
        QStringList all = texts(m_list->shownClips());
        all.sort();
        QCOMPARE(all, (QStringList{u"<image>"_s, u"收藏的文字"_s, u"文字"_s}));

        QVERIFY(m_list->setFilter(u"image"_s));
        QCOMPARE(texts(m_list->shownClips()), QStringList{u"<image>"_s}); // at once
        QCOMPARE(m_list->clips().size(), 3);

        QVERIFY(m_list->setFilter(u"favorite"_s));
        lumo::waitFor(m_list->refresh());
        QCOMPARE(texts(m_list->shownClips()), QStringList{u"收藏的文字"_s});
        QCOMPARE(texts(m_list->clips()), QStringList{u"收藏的文字"_s});
    }

    // Overlapping refreshes: the last one started wins, whichever finishes first.
    void theNewestRefreshWins() {
        saveText(u"alpha"_s);
        saveText(u"alpha beta"_s);
        QVERIFY(m_list->setQuery(u"alpha"_s));
        auto first = m_list->refresh();
        QVERIFY(m_list->setQuery(u"alpha beta"_s));
        auto second = m_list->refresh();
        QCOMPARE(m_list->generation(), quint64(2));
        lumo::waitFor(std::move(second));
        lumo::waitFor(std::move(first));
        QCOMPARE(texts(m_list->clips()), QStringList{u"alpha beta"_s});
    }

    // The same list again is no change; a favourite mark is one.
    void onlyADifferentListIsAChange() {
        const QString id = saveText(u"卡片"_s);
        QSignalSpy changed(m_list.get(), &lumo::ClipList::clipsChanged);
        lumo::waitFor(m_list->refresh());
        lumo::waitFor(m_list->refresh());
        QCOMPARE(changed.count(), 1);
        lumo::waitFor(m_store->modify(id, false, true));
        lumo::waitFor(m_list->refresh());
        QCOMPARE(changed.count(), 2);
        QVERIFY(m_list->clips().first().favorite);
    }

    void stoppedListKeepsWhatItHad() {
        saveText(u"之前"_s);
        lumo::waitFor(m_list->refresh());
        saveText(u"之后"_s);
        m_list->stop();
        lumo::waitFor(m_list->refresh());
        QCOMPARE(texts(m_list->clips()), QStringList{u"之前"_s});
    }
};

QTEST_MAIN(TestClipList)
#include "test_clip_list.moc"
