/*
 * Tests how merge fields are filled in word-processing templates. Helpers wrap a body in a minimal
 * .docx or .odt package, and part reads one member back out. fillXml replaces «field» markers,
 * even ones split across runs of one paragraph, using a table whose keys come from
 * MergeFields::normalize. fill applies the replacement inside an archive. MergeFields::forCase
 * builds that table from a case's database rows under both Arabic and French field names. Later
 * slots run a filled template through the new-pleading workflow and, when it is installed, through
 * the external word processor.
 */
#include "DocumentsFixture.h"
#include "documents/DocumentFiles.h"
#include "documents/MergeFields.h"
#include "documents/NewPleading.h"
#include "documents/TOleRpContainer.h"
#include "documents/ZipArchive.h"
#include "platform/WordProcessor.h"

using namespace maktab;
using namespace maktab::test;

namespace {

// A .docx whose client field the editor split across three runs.
QByteArray docxWith(const QString &body)
{
    // Wraps the body in a WordprocessingML document element that declares the w namespace.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>%1"
        "</w:body></w:document>").arg(body);
    // The package has three members: the content types, the root relationship that points to
    // word/document.xml, and the document itself.
    return zip::write({{QStringLiteral("[Content_Types].xml"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                        "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\""
                        "application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                       {QStringLiteral("_rels/.rels"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats"
                        ".org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                        "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/"
                        "document.xml\"/></Relationships>"},
                       {QStringLiteral("word/document.xml"), xml.toUtf8()}});
}

QByteArray odtWith(const QString &body)
{
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:text>%1</office:text></office:body></office:document-content>").arg(body);
    // The third field marks the entry as stored uncompressed. ODF requires the mimetype member to
    // be first and uncompressed.
    zip::Entry mime{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true};
    return zip::write({mime,
                       {QStringLiteral("META-INF/manifest.xml"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:"
                        "names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\"><manifest:file-entry "
                        "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                        "</manifest:manifest>"},
                       {QStringLiteral("content.xml"), xml.toUtf8()}});
}

QString part(const QByteArray &archive, const QString &name)
{
    // Returns the named member's text as UTF-8, or an empty string when the archive cannot be read
    // or has no such member.
    const auto entries = zip::read(archive);
    if (!entries)
        return {};
    for (const zip::Entry &e : *entries)
        if (e.name == name)
            return QString::fromUtf8(e.data);
    return {};
}

} // namespace

class TstMergeFields : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    // Case folders created by these tests go into a temporary directory of this run.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_home.path().toUtf8()); }
    void fieldsSplitAcrossRuns_data();
    void fieldsSplitAcrossRuns();
    void caseFillsDocxAndOdtTemplates();
    void templateWithoutFieldsIsCopiedUnchanged();
    void newPleadingStartsFilled();
    void wordProcessorReadsWhatWasFilled();
};

void TstMergeFields::fieldsSplitAcrossRuns_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("expected");
    // The value's "&" must be escaped to "&amp;" when written into the XML.
    QTest::newRow("one run") << QStringLiteral("<w:p><w:r><w:t>السيد «الموكل» ضد</w:t></w:r></w:p>")
                             << QStringLiteral("<w:p><w:r><w:t>السيد كريم &amp; أبناؤه ضد</w:t></w:r></w:p>");
    // The whole value goes into the run where the marker starts. The middle run keeps its bold
    // formatting with empty text, and the last run keeps the text after the closing mark. «Objet»
    // in the same run is also filled.
    QTest::newRow("three runs")
        << QStringLiteral("<w:p><w:r><w:t>«الم</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>وك</w:t></w:r>"
                          "<w:r><w:t>ل» و«Objet»</w:t></w:r></w:p>")
        << QStringLiteral("<w:p><w:r><w:t>كريم &amp; أبناؤه</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t></w:t></w:r>"
                          "<w:r><w:t> ونزاع عقاري</w:t></w:r></w:p>");
    // Markers are joined only within one paragraph, so an opening and closing mark in different
    // paragraphs stay as they are.
    QTest::newRow("not across paragraphs")
        << QStringLiteral("<text:p>«الموكل</text:p><text:p>»</text:p>")
        << QStringLiteral("<text:p>«الموكل</text:p><text:p>»</text:p>");
    // A field name missing from the table is left untouched, marks included.
    QTest::newRow("unknown field kept") << QStringLiteral("<text:p>«توقيع»</text:p>")
                                        << QStringLiteral("<text:p>«توقيع»</text:p>");
    // Existing entities and the surrounding span survive. «CLIENT» finds the value stored under
    // normalize("Client"), so here the lookup ignores letter case.
    QTest::newRow("escaped text around")
        << QStringLiteral("<text:p>a &lt; b <text:span>«CLIENT»</text:span></text:p>")
        << QStringLiteral("<text:p>a &lt; b <text:span>كريم &amp; أبناؤه</text:span></text:p>");
}

void TstMergeFields::fieldsSplitAcrossRuns()
{
    QFETCH(QString, xml);
    QFETCH(QString, expected);
    // Keys must be built with normalize, the same form under which the markers are looked up.
    QHash<QString, QString> values{{MergeFields::normalize(QStringLiteral("الموكل")), QStringLiteral("كريم & أبناؤه")},
                                   {MergeFields::normalize(QStringLiteral("Client")), QStringLiteral("كريم & أبناؤه")},
                                   {MergeFields::normalize(QStringLiteral("Objet")), QStringLiteral("نزاع عقاري")}};
    QCOMPARE(MergeFields::fillXml(xml, values), expected);
}

void TstMergeFields::caseFillsDocxAndOdtTemplates()
{
    Office o;
    const qint64 court = o.court(QStringLiteral("محكمة البليدة"));
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم حداد")), QStringLiteral("نزاع عقاري"), 2, 1, false, 0, 1,
                               QStringLiteral("شركة النور\r\nمحمد علي"));
    // Setting the court number and the court as the case's place supplies «رقم القضية» and «الجهة
    // القضائية».
    sql::exec(o.db, QStringLiteral("UPDATE affaire SET af_NumCourt = '2024/117', Af_Lieu = ? WHERE af_Id = ?"),
              {court, af});
    const auto values = MergeFields::forCase(o.db, af);
    // The file number is expected as year/number, computed by the database itself.
    const QString fnum = sql::scalar(o.db, QStringLiteral("SELECT CONCAT(af_Anne, '/', af_Num) FROM affaire WHERE af_Id = ?"),
                                     {af}).toString();
    // Each field appears under its Arabic and its French name, and the expected text shows both
    // names give the same value.
    const QString body = QStringLiteral("«الموكل»|«رقم القضية»|«الجهة القضائية»|«الخصم»|«الموضوع»|«رقم الملف»|"
                                        "«Client»|«Juridiction»|«Adversaire»|«Objet»|«Numéro dossier»");
    const QString expected = QStringLiteral("كريم حداد|2024/117|محكمة البليدة|شركة النور، محمد علي|نزاع عقاري|%1|"
                                            "كريم حداد|محكمة البليدة|شركة النور، محمد علي|نزاع عقاري|%1").arg(fnum);
    const QByteArray docx = MergeFields::fill(docxWith(QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(body)), values);
    QVERIFY(part(docx, QStringLiteral("word/document.xml")).contains(expected));
    // documentFormat recognizes the type from the content, and filling keeps the package
    // recognizable.
    QCOMPARE(documentFormat(docx), QStringLiteral(".docx"));
    const QByteArray odt = MergeFields::fill(odtWith(QStringLiteral("<text:p>%1</text:p>").arg(body)), values);
    QVERIFY(part(odt, QStringLiteral("content.xml")).contains(expected));
    QCOMPARE(documentFormat(odt), QStringLiteral(".odt"));
    // The first member stays the uncompressed type name.
    QCOMPARE(zip::read(odt)->first().name, QStringLiteral("mimetype"));
    QVERIFY(zip::read(odt)->first().stored);
}

void TstMergeFields::templateWithoutFieldsIsCopiedUnchanged()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم")), QStringLiteral("نزاع"));
    const auto values = MergeFields::forCase(o.db, af);
    // Templates without known fields come back byte for byte. So does an OLE .doc document, even
    // though it contains a known marker, because fill leaves it as is.
    for (const QByteArray &doc : {docxWith(QStringLiteral("<w:p><w:r><w:t>نص «حر»</w:t></w:r></w:p>")),
                                  odtWith(QStringLiteral("<text:p>نص</text:p>")), oleDocument("«الموكل»")})
        QCOMPARE(MergeFields::fill(doc, values), doc);
}

void TstMergeFields::newPleadingStartsFilled()
{
    Office o;
    const qint64 af = o.caseOf(o.client(QStringLiteral("كريم حداد")), QStringLiteral("نزاع عقاري"));
    TemplateStore(o.db).add(QStringLiteral("إنذار"), odtWith(QStringLiteral("<text:p>الى «الموكل»</text:p>")));
    ScriptedPrompter p;
    // The scripted chooser answers with the pleading's name and the template to use.
    answerChooser(p, QStringLiteral("إنذار كريم"), QStringLiteral("إنذار"));
    TOleRpContainer *w = startNewPleading(o.db, af, nullptr);
    QVERIFY(w);
    // The filled pleading has to be in the store once the container is closed.
    QVERIFY(w->close());
    // The case's only document is the new pleading. It takes the template's ".odt" extension, and
    // its content already has the client's name.
    const auto row = DocumentStore(o.db).forCase(af).first();
    QCOMPARE(row.ext, QStringLiteral(".odt"));
    QVERIFY(part(DocumentStore(o.db).bytes(DocKind::Pleading, row.id), QStringLiteral("content.xml"))
                .contains(QStringLiteral("الى كريم حداد")));
}

void TstMergeFields::wordProcessorReadsWhatWasFilled()
{
    // Skipped when no word processor is installed, since both halves need it.
    if (!WordProcessor::available())
        QSKIP("the word processor is not installed");
    QTemporaryDir dir;
    // An empty document made by the word processor is a real .doc.
    const QString empty = dir.filePath(QStringLiteral("empty.doc"));
    QString why;
    QVERIFY2(WordProcessor::createEmpty(empty, &why), qPrintable(why));
    QCOMPARE(documentFormat(readWhole(empty)), QStringLiteral(".doc"));
    // What the zip helper wrote opens in it and keeps the filled text.
    const QHash<QString, QString> values{{MergeFields::normalize(QStringLiteral("الموكل")), QStringLiteral("كريم حداد")}};
    const QString docx = dir.filePath(QStringLiteral("filled.docx"));
    // A field split across two runs is filled and written as a .docx. The word processor then
    // converts it to .odt, and the converted text must still hold the value, which shows it reads
    // the package that zip::write produced.
    QVERIFY(writeOver(docx, MergeFields::fill(docxWith(QStringLiteral("<w:p><w:r><w:t>«الم</w:t></w:r>"
                                                                      "<w:r><w:t>وكل»</w:t></w:r></w:p>")),
                                              values)));
    const QString odt = dir.filePath(QStringLiteral("filled.odt"));
    QVERIFY2(WordProcessor::convert(docx, odt, &why), qPrintable(why));
    QVERIFY(part(readWhole(odt), QStringLiteral("content.xml")).contains(QStringLiteral("كريم حداد")));
}

QTEST_MAIN(TstMergeFields)
#include "tst_mergefields.moc"
