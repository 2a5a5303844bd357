#include "app/store/text_kind.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextKind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classifies_data();
    void classifies();
};

void TestTextKind::classifies_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");

    QTest::newRow("web address") << u"https://example.com/path?q=1#top"_s << u"link"_s;
    QTest::newRow("word colon words") << u"Note: call back"_s << u"link"_s;
    QTest::newRow("mailto") << u"mailto:someone@example.com"_s << u"link"_s;
    QTest::newRow("scheme with plus dot minus") << u"git+ssh.x-y://host/repo"_s << u"link"_s;
    QTest::newRow("unencoded characters are tolerated") << u"http://例子.com/a b|c"_s << u"link"_s;
    QTest::newRow("numeric port") << u"http://example.com:8080/"_s << u"link"_s;
    QTest::newRow("empty port") << u"http://example.com:/"_s << u"link"_s;
    QTest::newRow("IPv6 host with port") << u"http://[::1]:80/x"_s << u"link"_s;
    QTest::newRow("user info") << u"ftp://user:pw@host:21"_s << u"link"_s;
    QTest::newRow("time") << u"12:30"_s << u"text"_s;
    QTest::newRow("space before colon") << u"call me: later"_s << u"text"_s;
    QTest::newRow("leading colon") << u":start"_s << u"text"_s;
    QTest::newRow("slash before colon") << u"a/b:c"_s << u"text"_s;
    QTest::newRow("no colon") << u"plain words"_s << u"text"_s;
    QTest::newRow("empty") << QString() << u"text"_s;
    QTest::newRow("non-numeric port") << u"http://example.com:80x/"_s << u"text"_s;
    QTest::newRow("second colon in port") << u"http://host:1:2"_s << u"text"_s;
    QTest::newRow("unclosed IPv6 bracket") << u"http://[::1/x"_s << u"text"_s;
    QTest::newRow("data plain") << u"data:,hello"_s << u"link"_s;
    QTest::newRow("data media type and parameter")
        << u"data:text/plain;charset=utf-8,hi"_s << u"link"_s;
    QTest::newRow("data base64") << u"DATA:image/png;base64,iVBORw0KGgo="_s << u"link"_s;
    QTest::newRow("data base64 invalid") << u"data:image/png;base64,iVB*"_s << u"text"_s;
    QTest::newRow("data without comma") << u"data:text/plain"_s << u"text"_s;
    QTest::newRow("data media type without subtype") << u"data:text,hi"_s << u"text"_s;
    QTest::newRow("data parameter without value") << u"data:text/plain;charset,hi"_s << u"text"_s;
    // Long s folds to s: the parameter is "base64" ignoring case, as a text comparison has it.
    QTest::newRow("data base64 folded") << u"data:;BA\u017FE64,QUJD"_s << u"link"_s;
    QTest::newRow("data non-ASCII data") << u"data:;base64,QU\u00e9D"_s << u"text"_s;
    QTest::newRow("non-ASCII before colon") << u"caf\u00e9:au lait"_s << u"text"_s;
}

void TestTextKind::classifies() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QCOMPARE(lumo::textKind(text.toUtf8()), kind);
}

QTEST_GUILESS_MAIN(TestTextKind)
#include "test_text_kind.moc"
