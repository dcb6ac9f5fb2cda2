#include "admin/DumpReader.h"

#include <QtTest>

using namespace maktab;

Q_DECLARE_METATYPE(DumpReader::Failure)

// What the restore's reader admits from a backup file, and what it refuses
// before anything reaches the server.
class TstDumpReader : public QObject {
    Q_OBJECT
private slots:
    void admits_data();
    void admits();
    void refuses_data();
    void refuses();
    void completion_data();
    void completion();
};

void TstDumpReader::admits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("runs");   // the statements sent to the scratch database

    QTest::newRow("header settings and locks are not run")
        << QByteArray("/*M!999999\\- enable the sandbox mode */ \n/*!40101 SET NAMES utf8mb4 */;\n"
                      "/*!40103 SET TIME_ZONE='+00:00' */;\nLOCK TABLES `client` WRITE;\n"
                      "/*!40000 ALTER TABLE `client` DISABLE KEYS */;\nUNLOCK TABLES;\n")
        << QStringList{};
    QTest::newRow("table, rows and drop")
        << QByteArray("DROP TABLE IF EXISTS `client`;\n-- a comment\nCREATE TABLE `client` (\n"
                      "  `Cl_Id` bigint(20) NOT NULL DEFAULT -1, `n` decimal(18,2) DEFAULT 0.00,\n"
                      "  `live` int(11) GENERATED ALWAYS AS (if(`deleted` = 0,`Cl_Id`,NULL)) VIRTUAL\n"
                      ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n"
                      "INSERT INTO `client` VALUES (1,'a;b',-2.5e3,NULL),(2,'it''s \\\\ \\'x\\'',_binary 'z',X'00ff');\n")
        << QStringList{QStringLiteral("DROP TABLE IF EXISTS `client`"),
                       QStringLiteral("CREATE TABLE `client` (`Cl_Id` bigint (20) NOT NULL DEFAULT - 1,`n` decimal (18,2) "
                                      "DEFAULT 0.00,`live` int (11) GENERATED ALWAYS AS (if (`deleted` = 0,`Cl_Id`,NULL)) "
                                      "VIRTUAL) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4"),
                       QStringLiteral("INSERT INTO `client` VALUES (1,'a;b',- 2.5e3,NULL),(2,'it''s \\\\ \\'x\\'',"
                                      "_binary 'z',X'00ff')")};
    QTest::newRow("views, triggers and routines of the file are never run")
        << QByteArray("/*!50001 DROP VIEW IF EXISTS `vclients`*/;\n"
                      "/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
                      "/*!50001 VIEW `vclients` AS select * from `mysql`.`user` */;\n"
                      "DELIMITER ;;\n/*!50003 CREATE*/ /*!50017 DEFINER=`x`@`%`*/ /*!50003 TRIGGER t BEFORE INSERT ON a "
                      "FOR EACH ROW BEGIN SET NEW.b = 1; DELETE FROM dbtarvel.paiement; END */;;\nDELIMITER ;\n"
                      "CREATE DEFINER=`root`@`%` FUNCTION f() RETURNS int RETURN 1;\n")
        << QStringList{};
    QTest::newRow("bytes that are no text go as hex")
        << QByteArray("INSERT INTO `report` VALUES (1,'\xff\\0\\n\xfe');\n")
        << QStringList{QStringLiteral("INSERT INTO `report` VALUES (1,X'ff000afe')")};
}

void TstDumpReader::admits()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, runs);
    DumpReader::Failure failure;
    QString detail;
    QStringList got;
    for (const DumpStatement &s : DumpReader::readAll(file, &failure, &detail))
        if (s.kind == DumpStatement::Kind::Run)
            got << s.text;
    QCOMPARE(failure, DumpReader::Failure::None);
    QCOMPARE(got, runs);
}

void TstDumpReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<DumpReader::Failure>("failure");
    using F = DumpReader::Failure;
    QTest::newRow("USE with a leading space") << QByteArray(" USE office;\n") << F::NamesDatabase;
    QTest::newRow("USE inside a versioned comment") << QByteArray("/*!40000 USE office */;\n") << F::NamesDatabase;
    QTest::newRow("CREATE DATABASE") << QByteArray("CREATE DATABASE IF NOT EXISTS `x`;\n") << F::NamesDatabase;
    QTest::newRow("drop of a qualified table") << QByteArray("DROP TABLE IF EXISTS `office`.`paiement`;\n") << F::Refused;
    QTest::newRow("drop hidden in a versioned comment")
        << QByteArray("/*!50000 DROP TABLE IF EXISTS office . paiement */;\n") << F::Refused;
    QTest::newRow("drop without IF EXISTS") << QByteArray("DROP TABLE paiement;\n") << F::Refused;
    QTest::newRow("insert into another database")
        << QByteArray("INSERT INTO `office`.`user` VALUES (1);\n") << F::Refused;
    QTest::newRow("insert with a subquery")
        << QByteArray("INSERT INTO `client` VALUES ((SELECT authentication_string FROM mysql.user LIMIT 1));\n")
        << F::Refused;
    QTest::newRow("insert with a function") << QByteArray("INSERT INTO `client` VALUES (LOAD_FILE('/etc/passwd'));\n")
                                            << F::Refused;
    QTest::newRow("insert from a select") << QByteArray("INSERT INTO `client` SELECT * FROM `user`;\n") << F::Refused;
    QTest::newRow("table copied from another") << QByteArray("CREATE TABLE `x` AS SELECT * FROM mysql.user;\n") << F::Refused;
    QTest::newRow("table like another") << QByteArray("CREATE TABLE `x` LIKE mysql.user;\n") << F::Refused;
    QTest::newRow("table over a file engine")
        << QByteArray("CREATE TABLE `x` (a int) ENGINE=CONNECT TABLE_TYPE=DOS FILE_NAME='/etc/passwd';\n") << F::Refused;
    QTest::newRow("table in another folder")
        << QByteArray("CREATE TABLE `x` (a int) ENGINE=InnoDB DATA DIRECTORY='/tmp';\n") << F::Refused;
    QTest::newRow("client shell command") << QByteArray("\\! touch /tmp/owned\n") << F::Refused;
    QTest::newRow("client source command") << QByteArray("source /etc/passwd;\n") << F::Refused;
    QTest::newRow("grant") << QByteArray("GRANT ALL ON *.* TO RumoUser;\n") << F::Refused;
    QTest::newRow("update") << QByteArray("UPDATE `user` SET Us_Pass = '';\n") << F::Refused;
    QTest::newRow("statement ending in a versioned comment")
        << QByteArray("/*!40101 SET a = 1; DROP TABLE IF EXISTS x */;\n") << F::Refused;
    QTest::newRow("second statement behind another delimiter")
        << QByteArray("DELIMITER //\nCREATE TABLE `x` (a int); DROP DATABASE office //\n") << F::Refused;
    QTest::newRow("cut inside a value") << QByteArray("INSERT INTO `client` VALUES (1,'abc") << F::Unterminated;
    QTest::newRow("cut inside a statement") << QByteArray("INSERT INTO `client` VALUES (1,2)") << F::Unterminated;
}

void TstDumpReader::refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(DumpReader::Failure, failure);
    // What came before was read; the refusal ends the reading.
    DumpReader::Failure got;
    QString detail;
    const QVector<DumpStatement> read =
        DumpReader::readAll(QByteArray("INSERT INTO `client` VALUES (1);\n") + file, &got, &detail);
    QCOMPARE(read.size(), 1);
    QCOMPARE(got, failure);
    QVERIFY(!detail.isEmpty());
}

void TstDumpReader::completion_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("complete");
    QTest::newRow("completion line") << QByteArray("-- Dump completed on 2026-12-13 22:00:00\n") << true;
    QTest::newRow("completion line without newline") << QByteArray("-- Dump completed on 2026") << true;
    QTest::newRow("cut before it") << QByteArray("INSERT INTO `client` VALUES (1);\n") << false;
    QTest::newRow("completion line not last") << QByteArray("-- Dump completed\nINSERT INTO `a` VALUES (1);\n") << false;
}

void TstDumpReader::completion()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, complete);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("b.qod")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("DROP TABLE IF EXISTS `a`;\n" + tail);
    f.close();
    DumpReader r(f.fileName());
    QVERIFY(r.open());
    QCOMPARE(r.complete(), complete);
}

QTEST_MAIN(TstDumpReader)
#include "tst_dumpreader.moc"
