#include "app/core/errors.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/quickbar/quick_bar_protocol.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::quickbar::ChildMessage;

Q_DECLARE_METATYPE(std::optional<QString>)

// The line protocol on its own: splitting, strict decoding, the child's messages, and the parent's
// reaction to each line.
class TestQuickBarProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitsAtEveryLineEnd_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("lf") << QList<QByteArray>{"show\nhide\n"}
                            << QList<QByteArray>{"show", "hide"};
        QTest::newRow("crlf") << QList<QByteArray>{"show\r\nhide\r\n"}
                              << QList<QByteArray>{"show", "hide"};
        QTest::newRow("cr") << QList<QByteArray>{"show\rhide\r"}
                            << QList<QByteArray>{"show", "hide"};
        QTest::newRow("crlf split over chunks")
            << QList<QByteArray>{"show\r", "\nhide\n"} << QList<QByteArray>{"show", "hide"};
        QTest::newRow("line split over chunks")
            << QList<QByteArray>{"sh", "ow", "\n"} << QList<QByteArray>{"show"};
        QTest::newRow("empty lines kept")
            << QList<QByteArray>{"\n\r\n\r"} << QList<QByteArray>{"", "", ""};
        QTest::newRow("unfinished line waits") << QList<QByteArray>{"show"} << QList<QByteArray>{};
    }
    void splitsAtEveryLineEnd() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        lumo::quickbar::LineSplitter splitter;
        QList<QByteArray> out;
        for (const QByteArray& chunk : chunks) {
            out += splitter.feed(chunk);
        }
        QCOMPARE(out, lines);
    }

    void dropsAnOverlongLineWhole() {
        lumo::quickbar::LineSplitter splitter;
        auto out = splitter.feed(QByteArray(lumo::quickbar::LineSplitter::kMaxLine + 10, 'x'));
        out += splitter.feed("tail\nshow\n");
        QCOMPARE(out, (QList<QByteArray>{"show"}));
    }

    void decodesStrictUtf8() {
        QCOMPARE(lumo::quickbar::decodeLine(u"显示"_s.toUtf8()), std::optional(u"显示"_s));
        QVERIFY(!lumo::quickbar::decodeLine("sh\xffow"));
        QVERIFY(!lumo::quickbar::decodeLine("\xe6\x98")); // cut in the middle of a character
        QVERIFY(!lumo::quickbar::decodeLine("\xc0\xaf")); // overlong form
    }

    void writesCompactMessagesInMemberOrder() {
        QCOMPARE(lumo::quickbar::readyLine(), "LUMO_QUICK:{\"event\":\"ready\"}\n"_ba);
        QCOMPARE(lumo::quickbar::hiddenLine(), "LUMO_QUICK:{\"event\":\"hidden\"}\n"_ba);
        QCOMPARE(lumo::quickbar::actionLine(u"copy"_s, u"ab12"_s),
                 "LUMO_QUICK:{\"action\":\"copy\",\"id\":\"ab12\"}\n"_ba);
        QCOMPARE(lumo::quickbar::actionLine(u"open-main"_s, std::nullopt),
                 "LUMO_QUICK:{\"action\":\"open-main\",\"id\":null}\n"_ba);
    }

    // What the main process does with each line of the child.
    void parentHandlesEachLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind"); // -1 ignored, else ChildMessage::Kind
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::optional<QString>>("id");
        const auto none = std::optional<QString>();
        QTest::newRow("ready") << "LUMO_QUICK:{\"event\":\"ready\"}"_ba
                               << int(ChildMessage::Kind::Ready) << QString() << none;
        QTest::newRow("hidden") << "LUMO_QUICK:{\"event\":\"hidden\"}"_ba
                                << int(ChildMessage::Kind::Hidden) << QString() << none;
        QTest::newRow("copy") << "LUMO_QUICK:{\"action\":\"copy\",\"id\":\"c1\"}"_ba
                              << int(ChildMessage::Kind::Action) << u"copy"_s
                              << std::optional(u"c1"_s);
        QTest::newRow("open-main with null id")
            << "LUMO_QUICK:{\"action\":\"open-main\",\"id\":null}"_ba
            << int(ChildMessage::Kind::Action) << u"open-main"_s << none;
        QTest::newRow("spaces in the json") << "LUMO_QUICK: { \"event\" : \"ready\" }"_ba
                                            << int(ChildMessage::Kind::Ready) << QString() << none;
        QTest::newRow("numeric id")
            << "LUMO_QUICK:{\"action\":\"copy\",\"id\":7}"_ba << -1 << QString() << none;
        QTest::newRow("prefix missing") << "{\"event\":\"ready\"}"_ba << -1 << QString() << none;
        QTest::newRow("prefix late")
            << " LUMO_QUICK:{\"event\":\"ready\"}"_ba << -1 << QString() << none;
        QTest::newRow("prefix in lower case")
            << "lumo_quick:{\"event\":\"ready\"}"_ba << -1 << QString() << none;
        QTest::newRow("array payload")
            << "LUMO_QUICK:[{\"event\":\"ready\"}]"_ba << -1 << QString() << none;
        QTest::newRow("bad json") << "LUMO_QUICK:{\"event\":\"ready\""_ba << -1 << QString()
                                  << none;
        QTest::newRow("empty payload") << "LUMO_QUICK:"_ba << -1 << QString() << none;
        QTest::newRow("unknown event")
            << "LUMO_QUICK:{\"event\":\"shown\"}"_ba << -1 << QString() << none;
        QTest::newRow("action not a string")
            << "LUMO_QUICK:{\"action\":1,\"id\":\"c1\"}"_ba << -1 << QString() << none;
        QTest::newRow("invalid utf-8")
            << "LUMO_QUICK:{\"action\":\"copy\",\"id\":\"\xff\"}"_ba << -1 << QString() << none;
    }
    void parentHandlesEachLine() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(QString, action);
        QFETCH(std::optional<QString>, id);

        const auto text = lumo::quickbar::decodeLine(line);
        const auto message = text ? lumo::quickbar::parseChildLine(*text) : std::nullopt;
        QCOMPARE(message.has_value(), kind >= 0);
        if (message) {
            QCOMPARE(int(message->kind), kind);
            QCOMPARE(message->action, action);
            QCOMPARE(message->id, id);
        }

        // The process link calls its action callback for action lines only, with the same id.
        QList<QPair<QString, std::optional<QString>>> calls;
        lumo::QuickBarProcess process(
            [&calls](QString name, std::optional<QString> clipId) -> lumo::Task<> {
                calls.append({name, clipId});
                co_return;
            });
        process.handleLine(line);
        if (kind == int(ChildMessage::Kind::Action)) {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().first, action);
            QCOMPARE(calls.first().second, id);
        } else {
            QVERIFY(calls.isEmpty());
        }
        QVERIFY(!process.visible());
    }

    // A failed action is not lost: it reaches the error handler, or the log without one.
    void failedActionIsReported() {
        const QByteArray line = lumo::quickbar::actionLine(u"copy"_s, u"c1"_s).chopped(1);
        auto failing = [](QString, std::optional<QString>) -> lumo::Task<> {
            auto waiting = QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await waiting;
            throw lumo::FormatError(u"复制失败，请重试"_s);
        };

        QStringList reported;
        lumo::QuickBarProcess handled(failing, [&reported](const std::exception& error) {
            reported.append(lumo::describeError(error));
        });
        handled.handleLine(line);
        QTRY_COMPARE(reported, QStringList{u"复制失败，请重试"_s});

        lumo::QuickBarProcess logged(failing);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^quick-bar action failed: "_s));
        logged.handleLine(line);
        QTest::qWait(100);
    }
};

QTEST_GUILESS_MAIN(TestQuickBarProtocol)
#include "test_quick_bar_protocol.moc"
