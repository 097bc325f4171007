-- The shared tables and the prefixed catalog tables (prefix "zn", InnoDB) that the built
-- code touches, loaded into the test schema by scripts/test and into the scratch schemas of
-- the suites that need a schema of their own. It grows with the code.
SET NAMES utf8mb4;

-- Shared by the server, the desktop program and the playout system: no prefix.

-- Change stamps: one row per key ("zn_songs:RAD", "zn_songs").
CREATE TABLE table_last_update (
  TABLE_NAME varchar(255) NOT NULL,
  UPDATE_NAME varchar(255) DEFAULT NULL,
  UPDATE_TIME datetime DEFAULT NULL,
  KEY TABLE_NAME (TABLE_NAME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Record locks; the unique key refuses a second lock of an element.
CREATE TABLE table_record_lock (
  TABLE_NAME varchar(255) NOT NULL,
  ID_ELEMENT bigint(20) NOT NULL,
  LOCK_NAME varchar(255) NOT NULL,
  UNIQUE KEY TABLE_ELEMENT (TABLE_NAME, ID_ELEMENT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Change notices to the desktop program's tools.
CREATE TABLE table_commands (
  ID int(11) NOT NULL AUTO_INCREMENT,
  UpdateTime datetime DEFAULT NULL,
  Command varchar(255) DEFAULT NULL,
  Argument varchar(1024) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The catalog, prefix "zn".

CREATE TABLE zn_channel (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Acronym varchar(10) DEFAULT NULL,
  Name varchar(100) DEFAULT NULL,
  Type int(11) DEFAULT 0,
  LengthFormat int(11) DEFAULT 0,
  UseCommonChannel tinyint(1) DEFAULT 0,
  RefChannel_Songs varchar(10) DEFAULT NULL,
  RefChannel_Clip varchar(10) DEFAULT NULL,
  RefChannel_Commercials varchar(10) DEFAULT NULL,
  RefChannel_Programs varchar(10) DEFAULT NULL,
  RefChannel_Shows varchar(10) DEFAULT NULL,
  RefChannel_VO varchar(10) DEFAULT NULL,
  RefChannel_Dcp varchar(10) DEFAULT NULL,
  RefChannel_Compositions varchar(10) DEFAULT NULL,
  RefChannel_Playlist varchar(10) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_users (
  ID int(11) NOT NULL AUTO_INCREMENT,
  User varchar(50) DEFAULT NULL,
  Pwd varchar(50) DEFAULT NULL,
  UserType varchar(5) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_userrights (
  ID int(11) NOT NULL AUTO_INCREMENT,
  User varchar(50) DEFAULT NULL,
  Channel varchar(10) DEFAULT NULL,
  Operation varchar(100) DEFAULT NULL,
  Rights int(11) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_source (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Name varchar(100) DEFAULT NULL,
  Path varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_songs (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID),
  KEY Filename (Filename)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_filters (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  Table_Element varchar(50) DEFAULT NULL,
  Position int(11) DEFAULT 0,
  RulesList varchar(255) DEFAULT NULL,
  ShufflePerc int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_filters_detail (
  ID int(11) NOT NULL AUTO_INCREMENT,
  IDFilter int(11) NOT NULL,
  Element varchar(50) DEFAULT NULL,
  ValueFrom varchar(255) DEFAULT NULL,
  ValueTo varchar(255) DEFAULT NULL,
  Exclude tinyint(1) DEFAULT NULL,
  PRIMARY KEY (ID),
  KEY IDFilter (IDFilter)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
