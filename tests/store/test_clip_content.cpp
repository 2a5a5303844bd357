#include "app/store/clip_content.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::ClipContent;

class TestClipContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bytesAndCharactersGiveOneRow_data();
    void bytesAndCharactersGiveOneRow();
};

void TestClipContent::bytesAndCharactersGiveOneRow_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keptAsSent");

    QTest::newRow("ASCII") << QByteArray("plain words, then more of them") << true;
    QTest::newRow("Chinese") << u"剪贴板里的一段话"_s.toUtf8() << true;
    QTest::newRow("four-byte characters") << u"emoji 😀 and 𠀀"_s.toUtf8() << true;
    QTest::newRow("noncharacters")
        << QByteArray("\xEF\xBF\xBE \xEF\xB7\x90 \xF4\x8F\xBF\xBF") << true;
    QTest::newRow("embedded NUL") << QByteArray("before\0after", 12) << true;
    QTest::newRow("link") << QByteArray("https://example.com/路径?q=1") << true;
    // QString::fromUtf8 drops a leading byte order mark.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFtext") << false;
    QTest::newRow("byte order mark later") << QByteArray("text\xEF\xBB\xBF") << true;
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                  "b")
                                    << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80y") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut at the end") << QByteArray("abc\xE4\xB8") << false;
    QTest::newRow("lone continuation") << QByteArray("abc\x80") << false;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("bad byte after eight ASCII") << QByteArray("12345678\xFF"
                                                              "9")
                                                << false;
    QTest::newRow("continuation missing in the middle") << QByteArray("\xE4\xB8"
                                                                      "abcdefghij")
                                                        << false;
}

// A text read from the clipboard as bytes and the same text read as characters are one clip:
// same bytes stored, same kind, same fingerprint.
void TestClipContent::bytesAndCharactersGiveOneRow() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keptAsSent);

    const ClipContent fromBytes = ClipContent::ofUtf8(bytes);
    const ClipContent fromCharacters = ClipContent::of(std::nullopt, QString::fromUtf8(bytes));
    QCOMPARE(fromBytes.text, fromCharacters.text);
    QCOMPARE(fromBytes.kind, fromCharacters.kind);
    QCOMPARE(fromBytes.id, fromCharacters.id);
    QCOMPARE(fromBytes.text == bytes, keptAsSent);
    QVERIFY(!fromBytes.image);
}

QTEST_GUILESS_MAIN(TestClipContent)
#include "test_clip_content.moc"
