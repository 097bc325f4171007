// The restore's reader of a backup file: what the server's mysqldump writes passes, opened as
// the server reads it (comments out, the executable comments the server runs in plain text,
// the lines where they were); any statement outside the grammar of a dump (another statement,
// a function call in any quoting, a user variable a dump does not keep a setting in, a name
// with a schema, a file, another server, a client's command, a setting that makes the server
// read the text otherwise) is refused with what was found and its line, however the file
// comes in pieces, and before the byte that would make the client act on it.
#include "engine/database/backup_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

namespace nuv::engine::database {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of BackupRefusal. A failed comparison then shows text such as "1: LOAD_FILE, che legge un file
// (foreign)" instead of the raw bytes of the struct.
void PrintTo(const BackupRefusal& refusal, std::ostream* out) {
    *out << refusal.line << ": " << refusal.what << (refusal.foreign ? " (foreign)" : "");
}
}  // namespace nuv::engine::database

namespace backup_reader_test {

using namespace nuv::engine::database;

// The number is major * 10000 + minor * 100 + patch, so 10.11.6 gives 101106, the server named in
// the header of kDump. It decides which executable comments open: 100616 is not above it and runs,
// 999999 is above it and is skipped.
constexpr ServerVersion kMariaDb{101106, true};
// The value is chosen to sit on an edge: a comment for 80037 is one patch too new and is skipped,
// while one for 50718 runs here though MariaDB skips it.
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
    // One reader serves the whole text, because a quoted text, a comment marker or a number may be
    // cut between two calls and its state has to carry over.
    BackupReader reader(server);
    ReadBackup read;
    for (const char byte : text) {
        // A fresh string for each call, so that load grows only by what this call released, which
        // may be nothing while the reader is still undecided.
        std::string piece;
        // The view points at the loop's own copy of the byte, which is gone at the next turn. The
        // reader therefore has to copy whatever it still needs after read() returns.
        read.refusal = reader.read(std::string_view(&byte, 1), piece);
        // Stops at the first refusal without calling finish(). load then holds just what the
        // earlier calls released, and ARefusalComesBeforeTheClientCouldActOnTheStatement measures
        // exactly that; anything the refusing call wrote to piece is not added.
        if (read.refusal) return read;
        read.load += piece;
    }
    std::string rest;
    // Some refusals can only be known once the text has ended, such as an INSERT cut off after
    // "(2" or a quote that is still open, so finish() can refuse too. Otherwise it hands over the
    // tail the reader was holding back.
    read.refusal = reader.finish(rest);
    if (!read.refusal) read.load += rest;
    return read;
}

// Cuts off the fixed text that the reader puts before the backup, after checking that it is there,
// so that the tests can compare the rest with the backup itself.
std::string without_preamble(const std::string& load) {
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and GoogleTest
    // allows it only in functions returning void. The code below therefore also runs when the
    // preamble is absent.
    EXPECT_TRUE(load.starts_with(backup_load_preamble())) << load;
    // substr() throws when the start is past the end. With a load shorter than the preamble, min()
    // makes the start equal to the size, which gives an empty string and an ordinary test failure
    // instead of an exception.
    return load.substr(std::min(load.size(), backup_load_preamble().size()));
}

TEST(BackupReader, TheServersOwnDumpPassesAsTheServerReadsIt) {
    const ReadBackup whole = read_backup(kDump, kMariaDb);
    // The message dereferences the optional, which is fine because GoogleTest evaluates the
    // streamed part only when the assertion fails, that is, when a refusal exists.
    ASSERT_FALSE(whole.refusal) << whole.refusal->line << ": " << whole.refusal->what;
    const std::string load = without_preamble(whole.load);
    // Comments are removed but their line ends stay, so a line number in the load, once the
    // preamble is taken off, is the same line in the backup. Dropping a newline with a comment
    // would shift the lines after it.
    EXPECT_EQ(std::count(load.begin(), load.end(), '\n'), std::count(kDump.begin(), kDump.end(), '\n'));
    // The first "--" left has to be the one in the title of song 1, 'L\'amore ... -- y', which is
    // data. An earlier match would mean that a comment line of the dump had survived.
    EXPECT_EQ(load.find("--"), load.find("-- y"));
    EXPECT_EQ(load.find("/*"), load.find("/* */ ;"));
    EXPECT_EQ(load.find("sandbox"), std::string::npos);
    EXPECT_NE(load.find("\n  SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO'  ;\n"), std::string::npos);
    // The M! form opens in the same way on MariaDB, as 100616 is not above 101106.
    EXPECT_NE(load.find("\n  SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0  ;\n"), std::string::npos);
    // Words inside a quoted value are never read as statements: the semicolons, USE and LOAD DATA
    // here pass unchanged, as does the name with a dot.
    EXPECT_NE(load.find("(2,'live.zn_songs; USE x; LOAD DATA LOCAL INFILE',-0.25,NULL);\n"), std::string::npos);
    // Read from the end of a MySQL server, MariaDB's own comments are plain ones.
    const ReadBackup mysql = read_backup(kDump, kMySql);
    ASSERT_FALSE(mysql.refusal) << mysql.refusal->what;
    EXPECT_EQ(without_preamble(mysql.load).find("NOTE_VERBOSITY"), std::string::npos);

    // Cutting after every byte puts a boundary inside each marker, escape and word of the dump.
    // Equal loads show that the result does not depend on how the file was split.
    EXPECT_EQ(read_bytewise(kDump, kMariaDb).load, whole.load);
}

// Runs each backup whole and byte by byte and compares the exact load, so the spaces left in place
// of comments are part of what is fixed here.
TEST(BackupReader, CommentsGoAndExecutableOnesOpenAsTheServerRunsThem) {
    struct Case {
        ServerVersion server;
        std::string_view backup;
        std::string_view load;  // empty: the backup as it is
    };
    const Case cases[] = {
        {kMariaDb, "/*!40101 SET NAMES utf8mb4 */;\n", "  SET NAMES utf8mb4  ;\n"},
        // MySQL 5.7's versions are not MariaDB's; six digits are a version on MariaDB.
        {kMariaDb, "/*!50718 SET NAMES utf8 */;\n/*M!999999 SET NAMES latin1 */;", " ;\n ;"},
        {kMySql, "/*!50718 SET NAMES utf8 */;/*!80037 SET NAMES latin1 */;", "  SET NAMES utf8  ; ;"},
        {kMariaDb, "INSERT INTO t VALUES (1/* one\ntwo */,2); # three\n-- four\nUNLOCK TABLES;",
         "INSERT INTO t VALUES (1 \n,2); \n\nUNLOCK TABLES;"},
        // Every constant a dump writes in a row.
        {kMariaDb, "INSERT INTO t VALUES (1.5,-0.25,1e10,1.5e-05,1E+3,0x41,'a.b',NULL,null,_binary'c',_binary 0x00,X'4f',b'101');",
         "INSERT INTO t VALUES (1.5,-0.25,1e10,1.5e-05,1E+3,0x41,'a.b',NULL,null,_binary'c',_binary 0x00,X'4f',b'101');"},
        {kMariaDb, "INSERT INTO `we ird``n` VALUES\n('L\\'a ; \\\\',-1),('*/ /*! -- #',2),\n('\\0\xff\x01\\'',NULL);",
         "INSERT INTO `we ird``n` VALUES\n('L\\'a ; \\\\',-1),('*/ /*! -- #',2),\n('\\0\xff\x01\\'',NULL);"},
        {kMariaDb, "/*!40000 ALTER TABLE `t` DISABLE KEYS */;", "  ALTER TABLE `t` DISABLE KEYS  ;"},
        // A table of every kind of column, key and option a server writes.
        {kMariaDb,
         "CREATE TABLE `t` (\n  `id` int(11) unsigned NOT NULL AUTO_INCREMENT COMMENT 'x''y',\n"
         "  `s` varchar(50) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT 'a\\'b',\n  `d` decimal(5,2) DEFAULT -1.25,\n"
         "  `e` enum('a','b') DEFAULT NULL,\n  `b` bit(3) DEFAULT b'101',\n  `x` varbinary(4) DEFAULT _binary 0x00,\n"
         "  `c` timestamp(3) NOT NULL DEFAULT current_timestamp(3) ON UPDATE current_timestamp(3),\n"
         "  `j` longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL CHECK (json_valid(`j`)),\n"
         "  PRIMARY KEY (`id`),\n  UNIQUE KEY `u` (`d`,`e`) USING BTREE,\n  KEY `s` (`s`(10) DESC) COMMENT 'k',\n"
         "  FULLTEXT KEY `f` (`s`),\n  CONSTRAINT `fk` FOREIGN KEY (`id`) REFERENCES `u` (`id`) ON DELETE CASCADE ON UPDATE SET NULL\n"
         ") ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci PAGE_CHECKSUM=1 COMMENT='c';",
         ""},
    };
    for (const Case& c : cases) {
        const ReadBackup read = read_backup(c.backup, c.server);
        ASSERT_FALSE(read.refusal) << c.backup << " -> " << read.refusal->what;
        // An empty load stands for "unchanged", which spares the large CREATE TABLE from being
        // written twice. A case whose expected load is really empty cannot be written in this
        // table.
        EXPECT_EQ(without_preamble(read.load), c.load.empty() ? c.backup : c.load) << c.backup;
        EXPECT_EQ(read_bytewise(c.backup, c.server).load, read.load) << c.backup;
    }
}

// Each case checks the line, the exact Italian wording and the foreign flag together, so a change
// to a message in the reader has to be repeated here.
TEST(BackupReader, WhatADumpDoesNotWriteIsRefusedWithItsLine) {
    struct Case {
        std::string_view backup;
        std::uint64_t line;
        std::string_view what;
        // False for what a dump does write but the restore cannot move: DELIMITER, views and
        // triggers. The other cases keep the default, as their text does not belong in a dump at
        // all.
        bool foreign = true;
    };
    using namespace std::string_view_literals;
    // The wording shows how far the reader got: 1abc is reported as "1a", ending at the character
    // that broke the number. Names in a sql_mode list are compared without regard to case, so
    // 'STRICT_ALL_TABLES,ansi' is refused for ANSI. The case with a zero byte needs its sv suffix,
    // because a view built from a plain literal would end at that byte and test a shorter text.
    const Case cases[] = {
        // The three backups that ran before: a statement hidden behind another delimiter ...
        {"INSERT INTO t VALUES (1);\nDELIMITER ;;\nINSERT INTO t VALUES (1); DROP DATABASE canary; CREATE USER evil@'%' "
         "IDENTIFIED BY 'x'; GRANT ALL ON *.* TO evil@'%' WITH GRANT OPTION;;\nDELIMITER ;\n",
         2, "DELIMITER (un backup lo scrive solo per trigger, routine ed eventi, oggetti che non si possono spostare)", false},
        // ... a setting kept in a variable the server takes for another one ...
        {"SET @\xc3\x89=@@sql_mode;\nINSERT INTO t VALUES ((@\xc3\xa9 := 'NO_BACKSLASH_ESCAPES'));\nSET sql_mode=@\xc3\x89;", 1,
         "la variabile @\xc3\x89, che un backup non usa"},
        {"SET @OLD_SQL_MODE=@@SQL_MODE;\nINSERT INTO t VALUES (@OLD_SQL_MODE:='NO_BACKSLASH_ESCAPES');\nSET SQL_MODE=@OLD_SQL_MODE;",
         2, "@OLD_SQL_MODE tra i valori di un INSERT, dove un backup scrive solo costanti"},
        // ... and a function that reads a file, in any quoting.
        {"INSERT INTO t VALUES (`load_file`('/etc/passwd'));", 1, "LOAD_FILE, che legge un file"},
        {"INSERT INTO t VALUES (LOAD_FILE('/etc/passwd'));", 1, "LOAD_FILE, che legge un file"},
        {"INSERT INTO t VALUES (1,\"load_file\"('/etc/passwd'));", 1, "LOAD_FILE, che legge un file"},
        {"INSERT INTO t VALUES (1,`concat`('a'));", 1, "`concat` tra i valori di un INSERT, dove un backup scrive solo costanti"},
        {"INSERT INTO t VALUES (@@version);", 1, "@@version tra i valori di un INSERT, dove un backup scrive solo costanti"},
        {"INSERT INTO t VALUES ('a' 'b');", 1, "un testo tra i valori di un INSERT, dove un backup scrive solo costanti"},
        {"INSERT INTO t VALUES (_utf8mb4'c');", 1, "_utf8mb4 tra i valori di un INSERT, dove un backup scrive solo costanti"},
        {"INSERT INTO t VALUES (x '41');", 1, "x tra i valori di un INSERT, dove un backup scrive solo costanti"},
        {"INSERT INTO t VALUES (X'4G');", 1, "un valore X'…' con G, che non è una cifra"},
        {"INSERT INTO t VALUES (1abc);", 1, "un numero scritto come un backup non lo scrive (1a)"},
        {"INSERT INTO t VALUES (0x4g);", 1, "un numero scritto come un backup non lo scrive (0x4g)"},
        {"INSERT INTO t VALUES (1.);", 1, "un numero scritto come un backup non lo scrive (1.))"},
        {"INSERT INTO t (a) VALUES (1);", 1, "INSERT con (, che un backup non contiene"},
        {"INSERT INTO t SELECT * FROM u;", 1, "INSERT con SELECT, che un backup non contiene"},
        {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a=1;", 1, "INSERT con ON, che un backup non contiene"},
        {"INSERT INTO t VALUES (1),\n(2", 2, "un'istruzione INSERT incompleta"},
        // Names with a schema before them, however the dot is written.
        {"\nCREATE TABLE `live_schema`.`x` (a int);", 2, "un nome con lo schema davanti (`live_schema`.`x`)"},
        {"INSERT INTO live /* c */ . zn_songs VALUES (1);", 1, "un nome con lo schema davanti (live.zn_songs)"},
        // A skipped executable comment is no token: the dot joins the names around it.
        {"INSERT INTO live/*!99999 , */.zn_songs VALUES (1);", 1, "un nome con lo schema davanti (live.zn_songs)"},
        // ... and it ends at its first "*/", quotes or not.
        {"/*!99999 ' */ DROP TABLE IF EXISTS live.t; -- '*/", 1, "un nome con lo schema davanti (live.t)"},
        {"CREATE TABLE t (a int, CONSTRAINT f FOREIGN KEY (a) REFERENCES live.u (a));", 1,
         "un nome con lo schema davanti (live.u)"},
        // Statements a dump does not write, refused at their first word.
        {"DELETE FROM live_schema.zn_songs WHERE ID=1;", 1, "l'istruzione DELETE, che un backup non contiene"},
        {"\n\nLOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE zn_songs;", 3, "l'istruzione LOAD, che un backup non contiene"},
        {"SELECT * FROM zn_users INTO OUTFILE '/tmp/u';", 1, "l'istruzione SELECT, che un backup non contiene"},
        {"PREPARE s FROM 'DELETE FROM live.t';", 1, "l'istruzione PREPARE, che un backup non contiene"},
        {"GRANT ALL ON *.* TO x;", 1, "l'istruzione GRANT, che un backup non contiene"},
        {"REPLACE INTO t VALUES (1);", 1, "l'istruzione REPLACE, che un backup non contiene"},
        {"source /etc/passwd\n", 1, "l'istruzione SOURCE, che un backup non contiene"},
        {"USE live_schema;", 1, "il comando USE, che passa a un altro database"},
        {"use live_schema\n", 1, "il comando USE, che passa a un altro database"},
        {"\\! touch /tmp/x\n", 1, "un comando del client (\\!)"},
        {"INSERT INTO t VALUES (1);\\u live\n", 1, "un comando del client (\\u)"},
        {"`x`;", 1, "un'istruzione che comincia con `x`"},
        {"\nDELIMITER //\n", 2, "DELIMITER (un backup lo scrive solo per trigger, routine ed eventi, oggetti che non si possono spostare)",
         false},
        {"CREATE DATABASE x;", 1, "CREATE DATABASE, che tocca un altro database"},
        {"/*!40101 DROP SCHEMA live */;", 1, "DROP SCHEMA, che tocca un altro database"},
        {"ALTER DATABASE live CHARACTER SET latin1;", 1, "ALTER DATABASE, che tocca un altro database"},
        {"CREATE USER x;", 1, "CREATE USER, che un backup non contiene"},
        {"DROP USER x;", 1, "DROP USER, che un backup non contiene"},
        {"CREATE SEQUENCE s;", 1, "CREATE SEQUENCE, che un backup non contiene"},
        // The forms of the statements a dump writes, and nothing more in them.
        {"DROP TABLE t;", 1, "DROP TABLE con t, che un backup non contiene"},
        {"LOCK TABLES t READ;", 1, "LOCK TABLES con READ, che un backup non contiene"},
        {"ALTER TABLE t ADD COLUMN b int;", 1, "ALTER TABLE con ADD, che un backup non contiene"},
        {"UNLOCK TABLES t;", 1, "UNLOCK TABLES con t, che un backup non contiene"},
        {"CREATE TABLE t (a int DEFAULT (1 + 1));", 1, "CREATE TABLE con (, che un backup non contiene"},
        {"CREATE TABLE t (a int DEFAULT `f`());", 1, "CREATE TABLE con `f`, che un backup non contiene"},
        {"CREATE TABLE t (a int GENERATED ALWAYS AS (b + 1) VIRTUAL);", 1, "CREATE TABLE con GENERATED, che un backup non contiene"},
        {"CREATE TABLE t (j longtext CHECK (load_file('/x')));", 1, "CREATE TABLE con load_file, che un backup non contiene"},
        {"CREATE TABLE t (a int,\nCONSTRAINT c CHECK (a > 0));", 2, "CREATE TABLE con a, che un backup non contiene"},
        {"CREATE TABLE t (a int)\nPARTITION BY HASH (a);", 2, "CREATE TABLE con PARTITION, che un backup non contiene"},
        {"CREATE TABLE t (a int) ENGINE=MyISAM UNION=(u);", 1, "CREATE TABLE con UNION, che un backup non contiene"},
        {"CREATE TABLE t (a int\n", 2, "un'istruzione CREATE TABLE incompleta"},
        {"CREATE TABLE t (a int) DATA DIRECTORY='/tmp';", 1, "DATA DIRECTORY, che mette una tabella fuori dal database"},
        {"CREATE TABLE t (a int) ENGINE=FEDERATED CONNECTION='mysql://u@h/live/zn_songs';", 1,
         "il motore FEDERATED, mentre si ripristinano solo tabelle InnoDB, MyISAM, Aria o MEMORY"},
        {"CREATE TABLE t (a int) CONNECTION='mysql://u@h/live/zn_songs';", 1,
         "CONNECTION, che collega una tabella a un altro server"},
        // Settings: only those a dump keeps and gives back, with the values it writes.
        {"SET sql_mode='NO_BACKSLASH_ESCAPES';", 1,
         "SET sql_mode con NO_BACKSLASH_ESCAPES, che fa leggere i testi al server in un altro modo"},
        {"SET sql_mode='STRICT_ALL_TABLES,ansi';", 1, "SET sql_mode con ANSI, che fa leggere i testi al server in un altro modo"},
        {"SET SESSION sql_mode='';", 1, "SET session, che un backup non contiene"},
        {"SET sql_mode = DEFAULT;", 1, "SET sql_mode = DEFAULT, che un backup non contiene"},
        {"SET NAMES gbk;", 1, "SET NAMES gbk, che un backup non usa"},
        {"SET character_set_client = sjis;", 1, "SET character_set_client = sjis, che un backup non contiene"},
        {"SET time_zone = 'SYSTEM';", 1, "SET time_zone = SYSTEM, che un backup non contiene"},
        {"SET @x=@@character_set_client;", 1, "la variabile @x, che un backup non usa"},
        {"SET @'OLD_SQL_MODE'=@@sql_mode;", 1, "la variabile @'OLD_SQL_MODE', che un backup non usa"},
        {"SET @OLD_SQL_MODE = 'x';", 1, "SET @OLD_SQL_MODE = x, che un backup non contiene"},
        {"SET @OLD_SQL_MODE = @@character_set_client;", 1,
         "SET @OLD_SQL_MODE = @@character_set_client, che un backup non contiene"},
        {"SET @OLD_SQL_MODE := @@sql_mode;", 1, "SET @OLD_SQL_MODE con un'assegnazione che un backup non contiene"},
        {"SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT;\nSET sql_mode=@OLD_CHARACTER_SET_CLIENT;", 2,
         "SET sql_mode = @OLD_CHARACTER_SET_CLIENT, una variabile che non ne ha salvato il valore"},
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
        {"CREATE TABLE t (a int)--/* c */;", 1, "due trattini attaccati a un commento"},
        {"INSERT INTO t VALUES (1);\x01", 1, "un carattere di controllo (0x01)"},
        {"INSERT INTO t VALUES ('a\0');"sv, 1, "un carattere di controllo (0x00)"},
        {"INSERT INTO `a\\` VALUES (1);", 1, "una barra rovesciata in un nome tra apici inversi"},
        {"INSERT INTO t VALUES ('open);\n", 1, "un testo o un nome tra virgolette che non si chiude"},
        // What the swap into the live schema cannot move, in the server's own backups too.
        {"\n/*!50001 CREATE VIEW `v` AS SELECT\n NULL AS `ID` */;", 2, "oggetti che non si possono spostare (vista v)", false},
        {"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER live.trg BEFORE INSERT ON t FOR EACH ROW "
         "SET NEW.a = 1 */;",
         1, "oggetti che non si possono spostare (trigger live.trg)", false},
    };
    for (const Case& c : cases) {
        const ReadBackup read = read_backup(c.backup, kMariaDb);
        // Fatal, because the next lines dereference the refusal and take it as the reference for
        // the bytewise run.
        ASSERT_TRUE(read.refusal) << c.backup;
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas inside them would otherwise split the value into several macro arguments.
        EXPECT_EQ(*read.refusal, (BackupRefusal{c.line, std::string(c.what), c.foreign})) << c.backup;
        // Compares the whole optional, so a bytewise run that refuses nothing, or refuses with
        // another line or message, fails too.
        EXPECT_EQ(read_bytewise(c.backup, kMariaDb).refusal, read.refusal) << c.backup;
    }
}

// What a load passes on to the client before a refusal never holds the end of the refused
// statement (its delimiter; the line end for a command of the client), whatever the pieces.
TEST(BackupReader, ARefusalComesBeforeTheClientCouldActOnTheStatement) {
    struct Case {
        std::string_view backup;
        // An upper limit and not the expected output, since the reader is free to hold back more
        // than this.
        std::string_view passed;  // the longest the load may have passed before the refusal
    };
    // The limit stops just before what would make the client act. For SELECT 1 that is the
    // semicolon; for use and system, which the client runs at the end of the line, it is the
    // newline. For LOAD_FILE it ends at the name, before the parenthesis that shows it is a call.
    const Case cases[] = {
        {"UNLOCK TABLES;\nDELETE FROM live.zn_songs;\nUNLOCK TABLES;", "UNLOCK TABLES;\nDELETE FROM live.zn_songs"},
        {"UNLOCK TABLES;\nSELECT 1;\nUNLOCK TABLES;", "UNLOCK TABLES;\nSELECT 1"},
        {"UNLOCK TABLES;\nuse live\nUNLOCK TABLES;", "UNLOCK TABLES;\nuse live"},
        {"UNLOCK TABLES;\nsystem touch /tmp/x\n", "UNLOCK TABLES;\nsystem touch /tmp/x"},
        {"UNLOCK TABLES;\nCREATE TABLE t (a int) PARTITION BY HASH (a);\n", "UNLOCK TABLES;\nCREATE TABLE t (a int) PARTITION BY HASH (a)"},
        {"UNLOCK TABLES;\nINSERT INTO t VALUES (1, LOAD_FILE('/x'));\n", "UNLOCK TABLES;\nINSERT INTO t VALUES (1, LOAD_FILE"},
    };
    for (const Case& c : cases) {
        // Only the bytewise run is of use here, as its load keeps what earlier calls had already
        // released when the refusal came.
        const ReadBackup read = read_bytewise(c.backup, kMariaDb);
        ASSERT_TRUE(read.refusal) << c.backup;
        // Also requires the preamble to have gone out by then; the accepted UNLOCK TABLES at the
        // start of each case comes before the refused statement.
        const std::string passed = without_preamble(read.load);
        // The direction matters: passed has to be a prefix of the limit. "UNLOCK TABLES;\n" alone
        // is accepted, while the limit plus one more byte, such as the semicolon after SELECT 1,
        // fails.
        EXPECT_TRUE(std::string_view(c.passed).starts_with(passed)) << passed;
    }
}

// Ties the version text a server reports to the numbers used above: the first and third cases give
// exactly kMariaDb and kMySql.
TEST(BackupReader, ServerVersionsFromTheirText) {
    struct Case {
        std::string_view text;
        // Empty when the text must be rejected; mariadb is then not looked at.
        std::optional<std::uint32_t> number;
        bool mariadb = false;
    };
    // Two digits are kept for minor and patch: 5.7.44 gives 5 * 10000 + 7 * 100 + 44 = 50744. Text
    // after the third number is allowed, but "10.11" lacks a patch number and "x10.11.6" does not
    // begin with a digit, so both give no version.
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
        // Fatal, so that past this point both optionals are filled or both are empty.
        ASSERT_EQ(version.has_value(), c.number.has_value()) << c.text;
        // A rejected text ends its check here; going on would dereference two empty optionals.
        if (!version) continue;
        EXPECT_EQ(version->number, *c.number) << c.text;
        EXPECT_EQ(version->mariadb, c.mariadb) << c.text;
    }
}

}  // namespace backup_reader_test
