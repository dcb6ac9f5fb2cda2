// Base64 of documents and the flat JSON reader: the same text as Qt's own
// encoder in lines of 76, decoding that refuses what it cannot vouch for.
#include "sync/Base64Text.h"

#include <QtTest>

using namespace maktab::sync;

namespace {

// Qt's encoder with line breaks put in every 76 characters.
QByteArray reference(const QByteArray &bytes, const QByteArray &lineBreak)
{
    // Qt's encoding cut into 76-character pieces, with lineBreak between pieces but not before the
    // first or after the last. For example, 58 bytes give 80 characters: 76, a break, then 4.
    const QByteArray plain = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < plain.size(); i += 76)
        out += (i ? lineBreak : QByteArray()) + plain.mid(i, 76);
    return out;
}

// Fixed bytes from i*151 + i/3, cut to a char, so the same size always gives the same varied
// bytes, high values included.
QByteArray bytesOf(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 151 + i / 3);
    return b;
}

} // namespace

class TestBase64Text : public QObject {
    Q_OBJECT
private slots:
    void encodesAsQtInLinesOf76_data()
    {
        QTest::addColumn<int>("size");
        // Sizes sit on the boundaries. 0 to 3 cover padding; 56 and 57 fill one line of 76 (56
        // with one '='); 58 starts a second line; 114 fills two lines exactly; 115 adds a third
        // line of 4 characters.
        for (int size : {0, 1, 2, 3, 56, 57, 58, 114, 115, 1000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void encodesAsQtInLinesOf76()
    {
        QFETCH(int, size);
        const QByteArray bytes = bytesOf(size);
        // Three separators: a real CRLF, the JSON text escape of CR and LF (backslash-r,
        // backslash-n), and none. With none, the expected text is Qt's plain encoding.
        for (const QByteArray lineBreak : {QByteArray("\r\n"), QByteArray("\\r\\n"), QByteArray()}) {
            // The "head" prefix checks that append adds after existing content. substr(4) removes
            // it again before decoding.
            std::string out = "head";
            b64::append(out, bytes.constData(), size_t(bytes.size()), lineBreak.toStdString());
            const QByteArray expected = "head" + (lineBreak.isEmpty() ? bytes.toBase64() : reference(bytes, lineBreak));
            QCOMPARE(QByteArray::fromStdString(out), expected);
            QByteArray back;
            // JSON mode is on, so both the real and the escaped line breaks must be skipped on the
            // way back.
            QVERIFY(b64::decode(std::string_view(out).substr(4), back, true));
            QCOMPARE(back, bytes);
        }
    }

    void decodesOnlyWhatItCanVouchFor_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        // Rows: empty text decodes to nothing; padding is optional; blanks and line breaks are
        // skipped anywhere. Escaped breaks are allowed only in JSON mode, and no other escape is
        // allowed even there. A character outside the alphabet, text after padding, or one
        // leftover character (5 characters) cannot be vouched for, so decoding fails.
        QTest::newRow("empty") << QByteArray() << false << true << QByteArray();
        QTest::newRow("padding") << QByteArray("YWI=") << false << true << QByteArray("ab");
        QTest::newRow("no padding") << QByteArray("YWI") << false << true << QByteArray("ab");
        QTest::newRow("line breaks and blanks") << QByteArray("YW\r\nJj ZA==\n") << false << true << QByteArray("abcd");
        QTest::newRow("JSON escapes") << QByteArray("YW\\r\\nJj") << true << true << QByteArray("abc");
        QTest::newRow("JSON escapes outside JSON") << QByteArray("YW\\r\\nJj") << false << false << QByteArray();
        QTest::newRow("another escape") << QByteArray("YW\\/Jj") << true << false << QByteArray();
        QTest::newRow("foreign character") << QByteArray("YW*j") << false << false << QByteArray();
        QTest::newRow("text after padding") << QByteArray("YQ==YQ==") << false << false << QByteArray();
        QTest::newRow("one character too many") << QByteArray("YWJjZ") << false << false << QByteArray();
    }
    void decodesOnlyWhatItCanVouchFor()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, json);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        QByteArray out;
        QCOMPARE(b64::decode(std::string_view(text.constData(), size_t(text.size())), out, json), ok);
        // out is compared only on success; what it holds after a refusal is not checked.
        if (ok)
            QCOMPARE(out, bytes);
    }

    void readsOnlyFlatObjectsOfStrings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("members"); // name=raw text; empty list: not read
        // Members come back in document order with their raw text, so escapes stay undecoded.
        QTest::newRow("compact") << QByteArray("{\"a\":\"x\",\"b\":\"\"}") << QStringList{"a=x", "b="};
        QTest::newRow("blanks") << QByteArray(" {\n \"a\" : \"x\" ,\"b\":\"y\"}\r\n") << QStringList{"a=x", "b=y"};
        QTest::newRow("empty object") << QByteArray("{}") << QStringList{};
        QTest::newRow("escaped quote kept raw") << QByteArray("{\"a\":\"x\\\"y\\\\\"}") << QStringList{"a=x\\\"y\\\\"};
        QTest::newRow("number") << QByteArray("{\"a\":1}") << QStringList{};
        QTest::newRow("null") << QByteArray("{\"a\":null}") << QStringList{};
        QTest::newRow("nested") << QByteArray("{\"a\":{\"b\":\"c\"}}") << QStringList{};
        // Anything outside a flat object of plain-named strings with unique names is refused as a
        // whole, and so are trailing text and an unfinished object.
        QTest::newRow("name twice") << QByteArray("{\"a\":\"x\",\"a\":\"y\"}") << QStringList{};
        QTest::newRow("escaped name") << QByteArray("{\"\\u0061\":\"x\"}") << QStringList{};
        QTest::newRow("text after it") << QByteArray("{\"a\":\"x\"} []") << QStringList{};
        QTest::newRow("unfinished") << QByteArray("{\"a\":\"x") << QStringList{};
        QTest::newRow("array") << QByteArray("[\"a\"]") << QStringList{};
    }
    void readsOnlyFlatObjectsOfStrings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, members);
        const auto read = b64::flatStrings(std::string_view(json.constData(), size_t(json.size())));
        // "{}" is the one input read successfully with no members; elsewhere an empty list means
        // the input was refused.
        const bool emptyObject = json == "{}";
        QCOMPARE(bool(read), !members.isEmpty() || emptyObject);
        if (!read)
            return;
        QStringList got;
        for (const auto &[name, value] : *read)
            got << QString::fromUtf8(name.data(), qsizetype(name.size())) + QLatin1Char('=')
                       + QString::fromUtf8(value.data(), qsizetype(value.size()));
        QCOMPARE(got, members);
        if (!members.isEmpty()) {
            // member finds "a" in every readable row.
            QVERIFY(b64::member(*read, "a"));
            QCOMPARE(bool(b64::plainMember(*read, "a")), !members.first().contains(QLatin1Char('\\')));
        }
    }
};

QTEST_GUILESS_MAIN(TestBase64Text)
#include "tst_base64text.moc"
