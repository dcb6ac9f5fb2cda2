/*
 * Checks the restore's statement reader on in-memory dump text and on files. readAll splits the
 * bytes into DumpStatement values and marks those to be sent as Kind::Run, with normalized text.
 * It passes over header settings, locks, and the application's own triggers, routines and views.
 * It stops at the first statement it refuses, reporting a Failure and a detail text. A DumpReader
 * opened on a file also reports whether the dump ends with its completion line, and an optional
 * fourth readAll argument caps the size of any one statement.
 */
#include "admin/DumpReader.h"

#include <QtTest>

using namespace maktab;

// Lets QTest store Failure values in a data column and lets QFETCH and QCOMPARE handle them.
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
    void statementCap_data();
    void statementCap();
};

void TstDumpReader::admits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("runs");   // the statements sent to the scratch database

    // Settings, table locks and key toggles are read but are not of Run kind, so the expected list
    // is empty.
    QTest::newRow("header settings and locks are not run")
        << QByteArray("/*M!999999\\- enable the sandbox mode */ \n/*!40101 SET NAMES utf8mb4 */;\n"
                      "/*!40103 SET TIME_ZONE='+00:00' */;\nLOCK TABLES `client` WRITE;\n"
                      "/*!40000 ALTER TABLE `client` DISABLE KEYS */;\nUNLOCK TABLES;\n")
        << QStringList{};
    // The expected texts show the normalization. Comments and line breaks vanish, the final
    // semicolon is dropped, and tokens are rejoined with single spaces, so bigint(20) becomes
    // bigint (20) and -1 becomes - 1. Quoted strings keep their bytes and escapes, and the
    // semicolon inside 'a;b' does not end the statement.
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
    QTest::newRow("the dump program's whole header and trailer")
        << QByteArray("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
                      "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n"
                      "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
                      "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\n"
                      "/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */;\n"
                      "/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
                      "/*!40101 SET character_set_client = utf8mb4 */;\n"
                      "/*!40101 SET character_set_client = @saved_cs_client */;\n"
                      "LOCK TABLES `t` WRITE;\n/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\n")
        << QStringList{};
    // Rows split over several lines join into one statement. Signs are split from their numbers,
    // and NULL, DEFAULT, a charset prefix with its literal, and a hex literal are all accepted as
    // values.
    QTest::newRow("rows of many small values, each checked as read")
        << QByteArray("INSERT INTO `t` VALUES\n(1,-2,NULL,_utf8mb4'a'),\n(3,+4,DEFAULT,X'00');\n")
        << QStringList{QStringLiteral("INSERT INTO `t` VALUES (1,- 2,NULL,_utf8mb4'a'),(3,+ 4,DEFAULT,X'00')")};
    // Earlier versions saved the office's own objects: skipped, made again by the restore.
    QTest::newRow("own trigger, as the dump program writes it")
        << QByteArray("/*!50003 SET character_set_client  = utf8mb3 */ ;\n"
                      "/*!50003 SET collation_connection  = utf8mb3_general_ci */ ;\n"
                      "/*!50003 SET @saved_sql_mode       = @@sql_mode */ ;\nDELIMITER ;;\n"
                      "/*!50003 CREATE*/ /*!50017 DEFINER=`RumoUser`@`127.0.0.1`*/ /*!50003 TRIGGER `taffaire_binsert` "
                      "BEFORE INSERT ON `affaire` FOR EACH ROW BEGIN SET NEW.af_Id = NewRowKey(NEW.x); END */;;\n"
                      "DELIMITER ;\n/*!50003 SET sql_mode              = @saved_sql_mode */ ;\n")
        << QStringList{};
    QTest::newRow("own routines, dropped and made")
        << QByteArray("/*!50003 DROP FUNCTION IF EXISTS `GetNumNewAffaire` */;\nDELIMITER ;;\n"
                      "CREATE DEFINER=`root`@`%` FUNCTION `GetNumNewAffaire`() RETURNS int(11)\nBEGIN\n"
                      "  RETURN (SELECT MAX(x) FROM mysql.user);\nEND ;;\nDELIMITER ;\n"
                      "/*!50003 DROP PROCEDURE IF EXISTS `AddRetard` */;\n"
                      "CREATE DEFINER=CURRENT_USER PROCEDURE `AddRetard`() SELECT 1;\n")
        << QStringList{};
    QTest::newRow("own view whatever it reads, with its stand-in table")
        << QByteArray("DROP TABLE IF EXISTS `vaffaire`;\n/*!50001 DROP VIEW IF EXISTS `vaffaire`*/;\n"
                      "/*!50001 CREATE TABLE `vaffaire` (\n  `af_Id` tinyint NOT NULL\n) ENGINE=MyISAM */;\n"
                      "/*!50001 CREATE VIEW `vclients` AS SELECT\n 1 AS `Cl_Id` */;\n"
                      "/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
                      "/*!50001 VIEW `vclients` AS select `User` from `mysql`.`user` */;\n")
        << QStringList{};
    // A string whose bytes are not valid text is sent as one hex literal of its decoded bytes.
    // Here \xff, \0 as 00, \n as 0a and \xfe give X'ff000afe'.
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
    // Only Run statements are compared, since skipped ones may still be in the returned list.
    for (const DumpStatement &s : DumpReader::readAll(file, &failure, &detail))
        if (s.kind == DumpStatement::Kind::Run)
            got << s.text;
    // A file read to its end must come back with failure None.
    QCOMPARE(failure, DumpReader::Failure::None);
    QCOMPARE(got, runs);
}

void TstDumpReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<DumpReader::Failure>("failure");
    using F = DumpReader::Failure;
    // NamesDatabase covers statements that pick or make a database, caught even behind a leading
    // space or inside a versioned comment. Every other refusal here is Refused, and a file that
    // stops mid-statement is Unterminated.
    QTest::newRow("USE with a leading space") << QByteArray(" USE office;\n") << F::NamesDatabase;
    QTest::newRow("USE inside a versioned comment") << QByteArray("/*!40000 USE office */;\n") << F::NamesDatabase;
    QTest::newRow("CREATE DATABASE") << QByteArray("CREATE DATABASE IF NOT EXISTS `x`;\n") << F::NamesDatabase;
    // A drop must say IF EXISTS and name a bare table. A qualified name is refused, even unquoted
    // with spaces around the dot inside a versioned comment.
    QTest::newRow("drop of a qualified table") << QByteArray("DROP TABLE IF EXISTS `office`.`paiement`;\n") << F::Refused;
    QTest::newRow("drop hidden in a versioned comment")
        << QByteArray("/*!50000 DROP TABLE IF EXISTS office . paiement */;\n") << F::Refused;
    QTest::newRow("drop without IF EXISTS") << QByteArray("DROP TABLE paiement;\n") << F::Refused;
    QTest::newRow("insert into another database")
        << QByteArray("INSERT INTO `office`.`user` VALUES (1);\n") << F::Refused;
    // Inserted values must be literals, so subqueries, function calls and INSERT ... SELECT are
    // refused.
    QTest::newRow("insert with a subquery")
        << QByteArray("INSERT INTO `client` VALUES ((SELECT authentication_string FROM mysql.user LIMIT 1));\n")
        << F::Refused;
    QTest::newRow("insert with a function") << QByteArray("INSERT INTO `client` VALUES (LOAD_FILE('/etc/passwd'));\n")
                                            << F::Refused;
    QTest::newRow("insert from a select") << QByteArray("INSERT INTO `client` SELECT * FROM `user`;\n") << F::Refused;
    // CREATE TABLE may not copy another table, or point at files through an engine option or DATA
    // DIRECTORY.
    QTest::newRow("table copied from another") << QByteArray("CREATE TABLE `x` AS SELECT * FROM mysql.user;\n") << F::Refused;
    QTest::newRow("table like another") << QByteArray("CREATE TABLE `x` LIKE mysql.user;\n") << F::Refused;
    QTest::newRow("table over a file engine")
        << QByteArray("CREATE TABLE `x` (a int) ENGINE=CONNECT TABLE_TYPE=DOS FILE_NAME='/etc/passwd';\n") << F::Refused;
    QTest::newRow("table in another folder")
        << QByteArray("CREATE TABLE `x` (a int) ENGINE=InnoDB DATA DIRECTORY='/tmp';\n") << F::Refused;
    // Client commands such as \! and source are refused, not skipped.
    QTest::newRow("client shell command") << QByteArray("\\! touch /tmp/owned\n") << F::Refused;
    QTest::newRow("client source command") << QByteArray("source /etc/passwd;\n") << F::Refused;
    QTest::newRow("grant") << QByteArray("GRANT ALL ON *.* TO RumoUser;\n") << F::Refused;
    QTest::newRow("update") << QByteArray("UPDATE `user` SET Us_Pass = '';\n") << F::Refused;
    // A versioned comment holding two statements is refused as a whole. So is a statement holding
    // a ; under another delimiter, which would let a second statement follow the first.
    QTest::newRow("statement ending in a versioned comment")
        << QByteArray("/*!40101 SET a = 1; DROP TABLE IF EXISTS x */;\n") << F::Refused;
    QTest::newRow("second statement behind another delimiter")
        << QByteArray("DELIMITER //\nCREATE TABLE `x` (a int); DROP DATABASE office //\n") << F::Refused;
    // Never run, yet no backup of ours holds them: the file is not one.
    QTest::newRow("SET PASSWORD") << QByteArray("SET PASSWORD FOR 'RumoUser'@'%' = PASSWORD('x');\n") << F::Refused;
    // SET is admitted only for the session settings a dump header uses. Global scope, other
    // variables, roles, subqueries, and a bare name given to a setting that is not a character set
    // are all refused.
    QTest::newRow("SET GLOBAL") << QByteArray("/*!40101 SET GLOBAL max_allowed_packet=1 */;\n") << F::Refused;
    QTest::newRow("SET @@GLOBAL") << QByteArray("SET @@GLOBAL.general_log = 1;\n") << F::Refused;
    QTest::newRow("SET of another variable") << QByteArray("SET sql_log_bin = 0;\n") << F::Refused;
    QTest::newRow("SET ROLE") << QByteArray("SET ROLE admin;\n") << F::Refused;
    QTest::newRow("a bare name for a setting other than a character set")
        << QByteArray("SET sql_mode = utf8mb3_general_ci;\n") << F::Refused;
    QTest::newRow("SET from a subquery")
        << QByteArray("SET @x = (SELECT authentication_string FROM mysql.user LIMIT 1);\n") << F::Refused;
    // Triggers, views and view drops are refused unless the name is one of the application's own,
    // as in the rows that are admitted.
    QTest::newRow("CREATE TRIGGER")
        << QByteArray("DELIMITER ;;\n/*!50003 CREATE*/ /*!50017 DEFINER=`x`@`%`*/ /*!50003 TRIGGER t BEFORE INSERT ON a "
                      "FOR EACH ROW BEGIN SET NEW.b = 1; END */;;\nDELIMITER ;\n")
        << F::Refused;
    QTest::newRow("CREATE VIEW")
        << QByteArray("/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
                      "/*!50001 VIEW `vspy` AS select * from `mysql`.`user` */;\n")
        << F::Refused;
    QTest::newRow("DROP VIEW") << QByteArray("/*!50001 DROP VIEW IF EXISTS `vspy`*/;\n") << F::Refused;
    // Names of the office's own objects with another kind, case, database or shape.
    QTest::newRow("a view under a trigger's name")
        << QByteArray("CREATE VIEW `taffaire_binsert` AS SELECT 1;\n") << F::Refused;
    QTest::newRow("a view's name in other letters") << QByteArray("CREATE VIEW `VCLIENTS` AS SELECT 1;\n") << F::Refused;
    QTest::newRow("an own view's name in another database")
        << QByteArray("CREATE VIEW `mysql`.`vclients` AS SELECT 1;\n") << F::Refused;
    QTest::newRow("an event under a routine's name")
        << QByteArray("CREATE EVENT `GetNumNewAffaire` ON SCHEDULE EVERY 1 DAY DO DELETE FROM paiement;\n") << F::Refused;
    // A drop list that adds any other name next to an own view is refused whole.
    QTest::newRow("a drop of an own view and more")
        << QByteArray("DROP VIEW IF EXISTS `vclients`, `vspy`;\n") << F::Refused;
    QTest::newRow("CREATE EVENT")
        << QByteArray("CREATE EVENT e ON SCHEDULE EVERY 1 MINUTE DO DELETE FROM paiement;\n") << F::Refused;
    QTest::newRow("CREATE FUNCTION") << QByteArray("CREATE DEFINER=`root`@`%` FUNCTION f() RETURNS int RETURN 1;\n")
                                     << F::Refused;
    // A lock list that also names a qualified table is refused.
    QTest::newRow("LOCK of something else") << QByteArray("LOCK TABLES `t` WRITE, mysql.user READ;\n") << F::Refused;
    // Every value is checked as it is read, so a call after several good rows still refuses the
    // statement.
    QTest::newRow("a call after many rows")
        << QByteArray("INSERT INTO `t` VALUES (1),(2),(3),(SLEEP(5));\n") << F::Refused;
    // A charset prefix must be followed by a quoted literal.
    QTest::newRow("a prefix without its literal") << QByteArray("INSERT INTO `t` VALUES (_utf8mb4 SLEEP);\n")
                                                  << F::Refused;
    // A file that ends inside a string, or before the closing semicolon, is Unterminated.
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
    // The good INSERT placed before each refused text must come back, and nothing after it. The
    // detail text must explain the refusal.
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
    // complete() is true only when the completion comment is the last line. The rows show it may
    // lack a newline and need not carry a whole date.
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
    // open() must succeed on every row before complete() is read.
    QVERIFY(r.open());
    QCOMPARE(r.complete(), complete);
}

// A statement larger than the cap refuses the file before it is kept whole;
// one just under it is read.
void TstDumpReader::statementCap_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<bool>("admitted");
    // rows is one INSERT of 20000 single-value tuples, a large statement built from small pieces,
    // and big holds one 300000-byte string.
    QByteArray rows = "INSERT INTO `t` VALUES (0)";
    for (int i = 1; i < 20000; ++i)
        rows += ",(" + QByteArray::number(i) + ')';
    rows += ";\n";
    const QByteArray big = "INSERT INTO `t` VALUES ('" + QByteArray(300000, 'a') + "');\n";
    // A cap equal to the whole file's size admits the statement, and half of it refuses. The table
    // row is refused even though its 5000 spaces would vanish from the normalized text, so the cap
    // counts bytes as read.
    QTest::newRow("many small values, under") << rows << qint64(rows.size()) << true;
    QTest::newRow("many small values, over") << rows << qint64(rows.size() / 2) << false;
    QTest::newRow("one long value, over") << big << qint64(100000) << false;
    QTest::newRow("a table, over") << QByteArray("CREATE TABLE `x` (" + QByteArray(5000, ' ') + "a int);\n") << qint64(1000)
                                   << false;
}

void TstDumpReader::statementCap()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, cap);
    QFETCH(bool, admitted);
    DumpReader::Failure got;
    QString detail;
    const QVector<DumpStatement> read = DumpReader::readAll(file, &got, &detail, cap);
    // On TooLarge no statement is returned, not even the part read before the cap was reached.
    QCOMPARE(got, admitted ? DumpReader::Failure::None : DumpReader::Failure::TooLarge);
    QCOMPARE(read.size(), admitted ? 1 : 0);
}

QTEST_MAIN(TstDumpReader)
#include "tst_dumpreader.moc"
