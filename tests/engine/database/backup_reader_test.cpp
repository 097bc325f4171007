// The restore's reader of a backup file: what the server's mysqldump writes passes, opened as
// the server reads it (comments out, the executable comments the server runs in plain text,
// the lines where they were); anything that reaches past the schema it is loaded into, reads
// or writes a file, is a command of the client, or makes the server read the text otherwise,
// is refused with what was found and its line, however the file comes in pieces, and before
// the byte that would make the client act on it.
#include "engine/database/backup_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace backup_reader_test {

using namespace nuv::engine::database;

constexpr ServerVersion kMariaDb{101106, true};
constexpr ServerVersion kMySql{80036, false};

// The shape of the server's own backups, as mysqldump 10.19 (MariaDB 10.11) writes them.
constexpr std::string_view kDump = R"(/*M!999999\- enable the sandbox mode */ 
-- MariaDB dump 10.19  Distrib 10.11.6-MariaDB, for debian-linux-gnu (x86_64)
--
-- Host: localhost    Database: station
-- ------------------------------------------------------
-- Server version	10.11.6-MariaDB-0+deb12u1

/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;
/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;
/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;
/*!40101 SET NAMES utf8mb4 */;
/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;
/*!40103 SET TIME_ZONE='+00:00' */;
/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;
/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;
/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;
/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */;
/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;

--
-- Table structure for table `zn_songs`
--

DROP TABLE IF EXISTS `zn_songs`;
/*!40101 SET @saved_cs_client     = @@character_set_client */;
/*!40101 SET character_set_client = utf8mb4 */;
CREATE TABLE `zn_songs` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `Title` varchar(255) DEFAULT NULL,
  `Gain` double DEFAULT 0.5,
  `Added` datetime DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  PRIMARY KEY (`ID`),
  KEY `Title` (`Title`(10))
) ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;
/*!40101 SET character_set_client = @saved_cs_client */;

--
-- Dumping data for table `zn_songs`
--

LOCK TABLES `zn_songs` WRITE;
/*!40000 ALTER TABLE `zn_songs` DISABLE KEYS */;
INSERT INTO `zn_songs` VALUES
(1,'L\'amore \"x\" \\ /* */ ; -- y',1.5e-05,'2024-01-01 10:00:00'),
(2,'live.zn_songs; USE x; LOAD DATA LOCAL INFILE',-0.25,NULL);
/*!40000 ALTER TABLE `zn_songs` ENABLE KEYS */;
UNLOCK TABLES;
/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;

/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;
/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;
/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;
/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;
/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;
/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;
/*M!100616 SET NOTE_VERBOSITY=@OLD_NOTE_VERBOSITY */;
/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;

-- Dump completed on 2024-01-01 10:00:00
)";

// The reader fed one byte at a time, as a load gets the file in pieces.
ReadBackup read_bytewise(std::string_view text, ServerVersion server) {
    BackupReader reader(server);
    ReadBackup read;
    for (const char byte : text) {
        std::string piece;
        read.refusal = reader.read(std::string_view(&byte, 1), piece);
        if (read.refusal) return read;
        read.load += piece;
    }
    std::string rest;
    read.refusal = reader.finish(rest);
    if (!read.refusal) read.load += rest;
    return read;
}

std::string without_preamble(const std::string& load) {
    EXPECT_TRUE(load.starts_with(backup_load_preamble())) << load;
    return load.substr(std::min(load.size(), backup_load_preamble().size()));
}

TEST(BackupReader, TheServersOwnDumpPassesAsTheServerReadsIt) {
    const ReadBackup whole = read_backup(kDump, kMariaDb);
    ASSERT_FALSE(whole.refusal) << whole.refusal->line << ": " << whole.refusal->what;
    const std::string load = without_preamble(whole.load);
    EXPECT_EQ(std::count(load.begin(), load.end(), '\n'), std::count(kDump.begin(), kDump.end(), '\n'));
    EXPECT_EQ(load.find("--"), load.find("-- y"));
    EXPECT_EQ(load.find("/*"), load.find("/* */ ;"));
    EXPECT_EQ(load.find("sandbox"), std::string::npos);
    EXPECT_NE(load.find("\n  SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO'  ;\n"), std::string::npos);
    EXPECT_NE(load.find("\n  SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0  ;\n"), std::string::npos);
    EXPECT_NE(load.find("(2,'live.zn_songs; USE x; LOAD DATA LOCAL INFILE',-0.25,NULL);\n"), std::string::npos);
    // Read from the end of a MySQL server, MariaDB's own comments are plain ones.
    const ReadBackup mysql = read_backup(kDump, kMySql);
    ASSERT_FALSE(mysql.refusal) << mysql.refusal->what;
    EXPECT_EQ(without_preamble(mysql.load).find("NOTE_VERBOSITY"), std::string::npos);

    EXPECT_EQ(read_bytewise(kDump, kMariaDb).load, whole.load);
}

TEST(BackupReader, CommentsGoAndExecutableOnesOpenAsTheServerRunsThem) {
    struct Case {
        ServerVersion server;
        std::string_view backup;
        std::string_view load;
    };
    const Case cases[] = {
        {kMariaDb, "/*!40101 SET NAMES utf8mb4 */;\n", "  SET NAMES utf8mb4  ;\n"},
        // MySQL 5.7's versions are not MariaDB's; six digits are a version on MariaDB.
        {kMariaDb, "/*!50718 SET NAMES utf8 */;\n/*M!999999 SET NAMES latin1 */;", " ;\n ;"},
        {kMySql, "/*!50718 SET NAMES utf8 */;/*!80037 SET NAMES latin1 */;", "  SET NAMES utf8  ; ;"},
        {kMariaDb, "INSERT INTO t VALUES (1/* one\ntwo */,2); # three\n-- four\nUNLOCK TABLES;",
         "INSERT INTO t VALUES (1 \n,2); \n\nUNLOCK TABLES;"},
        {kMariaDb, "INSERT INTO t VALUES (1.5,-0.25,1e10,0x41,'a.b',_utf8mb4'c');",
         "INSERT INTO t VALUES (1.5,-0.25,1e10,0x41,'a.b',_utf8mb4'c');"},
        {kMariaDb, "\nDELIMITER ;;\nINSERT INTO t VALUES (1);;\nDELIMITER ;\nUNLOCK TABLES;",
         "\nDELIMITER ;;\nINSERT INTO t VALUES (1);;\nDELIMITER ;\nUNLOCK TABLES;"},
        {kMariaDb, "/*!40000 ALTER TABLE `t` DISABLE KEYS */;", "  ALTER TABLE `t` DISABLE KEYS  ;"},
    };
    for (const Case& c : cases) {
        const ReadBackup read = read_backup(c.backup, c.server);
        ASSERT_FALSE(read.refusal) << c.backup << " -> " << read.refusal->what;
        EXPECT_EQ(without_preamble(read.load), c.load) << c.backup;
        EXPECT_EQ(read_bytewise(c.backup, c.server).load, read.load) << c.backup;
    }
}

TEST(BackupReader, WhatReachesPastTheScratchSchemaIsRefusedWithItsLine) {
    struct Case {
        std::string_view backup;
        std::uint64_t line;
        std::string_view what;
        bool foreign = true;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"DELETE FROM live_schema.zn_songs WHERE ID=1;", 1, "un nome con lo schema davanti (live_schema.zn_songs)"},
        {"\nCREATE TABLE `live_schema`.`x` (a int);", 2, "un nome con lo schema davanti (`live_schema`.`x`)"},
        {"DELETE FROM live /* c */ . zn_songs;", 1, "un nome con lo schema davanti (live.zn_songs)"},
        // A skipped executable comment is no token: the dot joins the names around it.
        {"DELETE FROM live/*!99999 , */.zn_songs;", 1, "un nome con lo schema davanti (live.zn_songs)"},
        // ... and it ends at its first "*/", quotes or not.
        {"/*!99999 ' */ DROP TABLE live.t; -- '*/", 1, "un nome con lo schema davanti (live.t)"},
        {"\n\nLOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE zn_songs;", 3, "LOAD DATA, che legge un file"},
        {"LOAD XML INFILE '/x' INTO TABLE t;", 1, "LOAD XML, che legge un file"},
        {"INSERT INTO t VALUES (LOAD_FILE('/etc/passwd'));", 1, "LOAD_FILE, che legge un file"},
        {"SELECT * FROM zn_users INTO OUTFILE '/tmp/u';", 1, "INTO OUTFILE, che scrive un file"},
        {"CREATE TABLE t (a int) DATA DIRECTORY='/tmp';", 1, "DATA DIRECTORY, che mette una tabella fuori dal database"},
        {"CREATE TABLE t (a int) ENGINE=FEDERATED CONNECTION='mysql://u@h/live/zn_songs';", 1,
         "il motore FEDERATED, mentre si ripristinano solo tabelle InnoDB, MyISAM, Aria o MEMORY"},
        {"USE live_schema;", 1, "il comando USE, che passa a un altro database"},
        {"use live_schema\n", 1, "il comando USE, che passa a un altro database"},
        {"CREATE DATABASE x;", 1, "CREATE DATABASE, che tocca un altro database"},
        {"/*!40101 DROP SCHEMA live */;", 1, "DROP SCHEMA, che tocca un altro database"},
        {"ALTER DATABASE live CHARACTER SET latin1;", 1, "ALTER DATABASE, che tocca un altro database"},
        {"CREATE USER x;", 1, "CREATE USER, che un backup non contiene"},
        {"SELECT 1;", 1, "l'istruzione SELECT, che un backup non contiene"},
        {"PREPARE s FROM 'DELETE FROM live.t';", 1, "l'istruzione PREPARE, che un backup non contiene"},
        {"GRANT ALL ON *.* TO x;", 1, "l'istruzione GRANT, che un backup non contiene"},
        {"source /etc/passwd\n", 1, "l'istruzione SOURCE, che un backup non contiene"},
        {"\\! touch /tmp/x\n", 1, "un comando del client (\\!)"},
        {"INSERT INTO t VALUES (1);\\u live\n", 1, "un comando del client (\\u)"},
        {"`x`;", 1, "un'istruzione che comincia con `x`"},
        // Settings that make the server read the text otherwise than the reader.
        {"SET sql_mode='NO_BACKSLASH_ESCAPES';", 1,
         "SET sql_mode con NO_BACKSLASH_ESCAPES, che fa leggere i testi al server in un altro modo"},
        {"SET SESSION sql_mode='STRICT_ALL_TABLES,ansi';", 1,
         "SET sql_mode con ANSI, che fa leggere i testi al server in un altro modo"},
        {"SET sql_mode = DEFAULT;", 1, "SET sql_mode = DEFAULT, che un backup non contiene"},
        {"SET NAMES gbk;", 1, "SET NAMES gbk, che un backup non usa"},
        {"SET character_set_client = sjis;", 1, "SET character_set_client = sjis, che un backup non contiene"},
        {"SET @x=@@character_set_client; SET sql_mode=@x;", 1,
         "SET sql_mode = @x, una variabile che non ne ha salvato il valore"},
        {"SET @OLD_SQL_MODE=@@SQL_MODE;\nINSERT INTO t VALUES (@OLD_SQL_MODE:='NO_BACKSLASH_ESCAPES');\nSET SQL_MODE=@OLD_SQL_MODE;",
         3, "SET sql_mode = @OLD_SQL_MODE, una variabile che non ne ha salvato il valore"},
        {"SET @a = 'x';", 1, "SET @a = x, che un backup non contiene"},
        {"SET GLOBAL local_infile=1;", 1, "SET GLOBAL, che un backup non contiene"},
        {"SET @@global.sql_mode='';", 1, "SET GLOBAL, che un backup non contiene"},
        {"SET sql_log_bin=0;", 1, "SET sql_log_bin, che un backup non contiene"},
        {"SET sql_mode=CONCAT('NO_BACK','SLASH_ESCAPES');", 1, "SET sql_mode = CONCAT, che un backup non contiene"},
        {"SET unique_checks = 0 + 1;", 1, "SET unique_checks con un valore calcolato"},
        // Executable comments that the client or the server could end elsewhere.
        {"/*!40101 SET @a=@@sql_mode; DELETE FROM t */;", 1, "la fine di un'istruzione dentro un commento /*!"},
        {"/*!40101 SET @a='*/' */;", 1, "un commento /*! che si chiude dentro un testo"},
        {"/*!40101 SET @a=@@sql_mode /* x */ */;", 1, "un commento dentro un commento /*!"},
        {"/*!99999 /* x */ DROP TABLE live.t */;", 1, "un commento dentro un commento /*!"},
        {"INSERT INTO t VALUES (1----\n);", 1, "due trattini attaccati a un commento"},
        {"INSERT INTO t VALUES (1);\x01", 1, "un carattere di controllo (0x01)"},
        {"INSERT INTO t VALUES ('a\0');"sv, 1, "un carattere di controllo (0x00)"},
        {"INSERT INTO t VALUES (`a\\`);", 1, "una barra rovesciata in un nome tra apici inversi"},
        {"INSERT INTO t VALUES ('open);\n", 1, "un testo o un nome tra virgolette che non si chiude"},
        {"\nDELIMITER //\n", 2, "DELIMITER //, mentre un backup separa le istruzioni solo con ; e ;;"},
        {"\nUNLOCK TABLES; DELIMITER ;;\n", 2, "DELIMITER a metà di una riga"},
        // What the swap into the live schema cannot move, in the server's own backups too.
        {"\n/*!50001 CREATE VIEW `v` AS SELECT\n NULL AS `ID` */;", 2, "oggetti che non si possono spostare (vista v)", false},
        {"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER trg BEFORE INSERT ON t FOR EACH ROW "
         "SET NEW.a = 1 */;",
         1, "oggetti che non si possono spostare (trigger trg)", false},
    };
    for (const Case& c : cases) {
        const ReadBackup read = read_backup(c.backup, kMariaDb);
        ASSERT_TRUE(read.refusal) << c.backup;
        EXPECT_EQ(*read.refusal, (BackupRefusal{c.line, std::string(c.what), c.foreign})) << c.backup;
        EXPECT_EQ(read_bytewise(c.backup, kMariaDb).refusal, read.refusal) << c.backup;
    }
}

// What a load passes on to the client before a refusal never holds the end of the refused
// statement (its delimiter; the line end for a command of the client), whatever the pieces.
TEST(BackupReader, ARefusalComesBeforeTheClientCouldActOnTheStatement) {
    struct Case {
        std::string_view backup;
        std::string_view passed;  // the longest the load may have passed before the refusal
    };
    const Case cases[] = {
        {"UNLOCK TABLES;\nDELETE FROM live.zn_songs;\nUNLOCK TABLES;", "UNLOCK TABLES;\nDELETE FROM live.zn_songs"},
        {"UNLOCK TABLES;\nSELECT 1;\nUNLOCK TABLES;", "UNLOCK TABLES;\nSELECT 1"},
        {"UNLOCK TABLES;\nuse live\nUNLOCK TABLES;", "UNLOCK TABLES;\nuse live"},
        {"UNLOCK TABLES;\nsystem touch /tmp/x\n", "UNLOCK TABLES;\nsystem touch /tmp/x"},
    };
    for (const Case& c : cases) {
        const ReadBackup read = read_bytewise(c.backup, kMariaDb);
        ASSERT_TRUE(read.refusal) << c.backup;
        const std::string passed = without_preamble(read.load);
        EXPECT_TRUE(std::string_view(c.passed).starts_with(passed)) << passed;
    }
}

TEST(BackupReader, ServerVersionsFromTheirText) {
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> number;
        bool mariadb = false;
    };
    const Case cases[] = {
        {"10.11.6-MariaDB-0+deb12u1", 101106, true},
        {"11.4.2-MariaDB", 110402, true},
        {"8.0.36", 80036, false},
        {"5.7.44-log", 50744, false},
        {"10.11", std::nullopt},
        {"x10.11.6", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ServerVersion> version = parse_server_version(c.text);
        ASSERT_EQ(version.has_value(), c.number.has_value()) << c.text;
        if (!version) continue;
        EXPECT_EQ(version->number, *c.number) << c.text;
        EXPECT_EQ(version->mariadb, c.mariadb) << c.text;
    }
}

}  // namespace backup_reader_test
