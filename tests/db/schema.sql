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
  Image varchar(255) DEFAULT NULL,
  PathImportPlaylist varchar(255) DEFAULT NULL,
  PathImportAdv varchar(255) DEFAULT NULL,
  PathImportData varchar(255) DEFAULT NULL,
  LogMainPlayout varchar(100) DEFAULT NULL,
  AdvArea varchar(100) DEFAULT NULL,
  Source_Songs int(11) DEFAULT 0,
  Source_Clip int(11) DEFAULT 0,
  Source_Commercials int(11) DEFAULT 0,
  Source_Programs int(11) DEFAULT 0,
  Source_Shows int(11) DEFAULT 0,
  Source_VO int(11) DEFAULT 0,
  Source_Dcp int(11) DEFAULT 0,
  Source_Announces int(11) DEFAULT 0,
  TimeCorrectionMode int(11) DEFAULT 0,
  Adjustable_TruncateIntro tinyint(1) DEFAULT 0,
  BroadcastPlaylistEdits tinyint(1) DEFAULT 0,
  CheckMissingFilesOnPlaylistSave tinyint(1) DEFAULT 0,
  ExportPlaylist_WhenSave tinyint(1) DEFAULT 0,
  ExportPlaylist_ConfirmOverwrite tinyint(1) DEFAULT 0,
  ExportPlaylist_SkipReplaceFilters tinyint(1) DEFAULT 0,
  ExportPlaylist_AuxPath varchar(255) DEFAULT NULL,
  AdvJingle_Opener varchar(100) DEFAULT NULL,
  AdvJingle_Intermezzo varchar(100) DEFAULT NULL,
  AdvJingle_Closure varchar(100) DEFAULT NULL,
  ReadFilled tinyint(1) DEFAULT 0,
  AutomaticImportAdv tinyint(1) DEFAULT 0,
  ImportPlaylist_Type varchar(20) DEFAULT NULL,
  ImportPlaylist_Stopset tinyint(1) DEFAULT 0,
  ImportPlaylist_Timeset tinyint(1) DEFAULT 0,
  ImportPlaylist_StopsetRange_From int(11) DEFAULT 0,
  ImportPlaylist_StopsetRange_To int(11) DEFAULT 0,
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
  Type int(11) DEFAULT 0,
  Path varchar(255) DEFAULT NULL,
  Path1 varchar(255) DEFAULT NULL,
  Path2 varchar(255) DEFAULT NULL,
  Path3 varchar(255) DEFAULT NULL,
  CommandIn varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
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

-- The element tables and the setup tables with every column of their grid layouts.

CREATE TABLE zn_songs (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Artist varchar(255) DEFAULT NULL,
  Album varchar(255) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  ForceField int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  KeepAspect int(11) DEFAULT 0,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  ExecutionMode int(11) DEFAULT 0,
  Props varchar(100) DEFAULT NULL,
  Content varchar(255) DEFAULT NULL,
  ID_Universal varchar(100) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  Validmonths varchar(100) DEFAULT NULL,
  validhoursweekly1 varchar(100) DEFAULT NULL,
  validhoursweekly2 varchar(100) DEFAULT NULL,
  validhoursweekly3 varchar(100) DEFAULT NULL,
  validhoursweekly4 varchar(100) DEFAULT NULL,
  validhoursweekly5 varchar(100) DEFAULT NULL,
  validhoursweekly6 varchar(100) DEFAULT NULL,
  validhoursweekly7 varchar(100) DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  Year int(11) DEFAULT 0,
  String20 varchar(100) DEFAULT NULL,
  Hide tinyint(1) DEFAULT 0,
  Track int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY Filename (Filename)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_clips (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  ForceField int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  KeepAspect int(11) DEFAULT 0,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  ExecutionMode int(11) DEFAULT 0,
  Props varchar(100) DEFAULT NULL,
  Content varchar(255) DEFAULT NULL,
  ID_Universal varchar(100) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  Validmonths varchar(100) DEFAULT NULL,
  validhoursweekly1 varchar(100) DEFAULT NULL,
  validhoursweekly2 varchar(100) DEFAULT NULL,
  validhoursweekly3 varchar(100) DEFAULT NULL,
  validhoursweekly4 varchar(100) DEFAULT NULL,
  validhoursweekly5 varchar(100) DEFAULT NULL,
  validhoursweekly6 varchar(100) DEFAULT NULL,
  validhoursweekly7 varchar(100) DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  String20 varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_dcp (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  Props varchar(100) DEFAULT NULL,
  Content varchar(255) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  Artist varchar(255) DEFAULT NULL,
  Album varchar(255) DEFAULT NULL,
  Label varchar(100) DEFAULT NULL,
  Composer varchar(100) DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  Voice varchar(100) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  ForceField int(11) DEFAULT 0,
  KeepAspect int(11) DEFAULT 0,
  ExecutionMode int(11) DEFAULT 0,
  MixIn int(11) DEFAULT 0,
  MixOut int(11) DEFAULT 0,
  FadeInOffset int(11) DEFAULT 0,
  FadeOutOffset int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  Volume int(11) DEFAULT 0,
  TextureIn varchar(100) DEFAULT NULL,
  TextureOut varchar(100) DEFAULT NULL,
  SoundCode varchar(100) DEFAULT NULL,
  Layer int(11) DEFAULT 0,
  Mood varchar(100) DEFAULT NULL,
  Bpm int(11) DEFAULT 0,
  Energy int(11) DEFAULT 0,
  Opener varchar(100) DEFAULT NULL,
  Validmonths varchar(100) DEFAULT NULL,
  validhoursweekly1 varchar(100) DEFAULT NULL,
  validhoursweekly2 varchar(100) DEFAULT NULL,
  validhoursweekly3 varchar(100) DEFAULT NULL,
  validhoursweekly4 varchar(100) DEFAULT NULL,
  validhoursweekly5 varchar(100) DEFAULT NULL,
  validhoursweekly6 varchar(100) DEFAULT NULL,
  validhoursweekly7 varchar(100) DEFAULT NULL,
  Track int(11) DEFAULT 0,
  National varchar(100) DEFAULT NULL,
  AudioChannel int(11) DEFAULT 0,
  AudioProfile varchar(100) DEFAULT NULL,
  ShortMarkFadeInOffset int(11) DEFAULT 0,
  ShortMarkFadeOutOffset int(11) DEFAULT 0,
  ShortMarkMixIn int(11) DEFAULT 0,
  ShortMarkMixOut int(11) DEFAULT 0,
  RefrainFadeInOffset int(11) DEFAULT 0,
  RefrainFadeOutOffset int(11) DEFAULT 0,
  RefrainMixIn int(11) DEFAULT 0,
  RefrainMixOut int(11) DEFAULT 0,
  String20 varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_voiceover (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  ExecutionMode int(11) DEFAULT 0,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  Validmonths varchar(100) DEFAULT NULL,
  validhoursweekly1 varchar(100) DEFAULT NULL,
  validhoursweekly2 varchar(100) DEFAULT NULL,
  validhoursweekly3 varchar(100) DEFAULT NULL,
  validhoursweekly4 varchar(100) DEFAULT NULL,
  validhoursweekly5 varchar(100) DEFAULT NULL,
  validhoursweekly6 varchar(100) DEFAULT NULL,
  validhoursweekly7 varchar(100) DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  Props varchar(100) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  String20 varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_announces (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  ExecutionMode int(11) DEFAULT 0,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  Validmonths varchar(100) DEFAULT NULL,
  validhoursweekly1 varchar(100) DEFAULT NULL,
  validhoursweekly2 varchar(100) DEFAULT NULL,
  validhoursweekly3 varchar(100) DEFAULT NULL,
  validhoursweekly4 varchar(100) DEFAULT NULL,
  validhoursweekly5 varchar(100) DEFAULT NULL,
  validhoursweekly6 varchar(100) DEFAULT NULL,
  validhoursweekly7 varchar(100) DEFAULT NULL,
  Album varchar(255) DEFAULT NULL,
  Artist varchar(255) DEFAULT NULL,
  Opener varchar(100) DEFAULT NULL,
  Composer varchar(100) DEFAULT NULL,
  Year varchar(100) DEFAULT NULL,
  Bpm int(11) DEFAULT 0,
  Energy int(11) DEFAULT 0,
  Label varchar(100) DEFAULT NULL,
  string1 varchar(100) DEFAULT NULL,
  string2 varchar(100) DEFAULT NULL,
  string3 varchar(100) DEFAULT NULL,
  string4 varchar(100) DEFAULT NULL,
  string5 varchar(100) DEFAULT NULL,
  string6 varchar(100) DEFAULT NULL,
  string7 varchar(100) DEFAULT NULL,
  string8 varchar(100) DEFAULT NULL,
  string9 varchar(100) DEFAULT NULL,
  string10 varchar(100) DEFAULT NULL,
  string11 varchar(100) DEFAULT NULL,
  string12 varchar(100) DEFAULT NULL,
  string13 varchar(100) DEFAULT NULL,
  string14 varchar(100) DEFAULT NULL,
  string15 varchar(100) DEFAULT NULL,
  string16 varchar(100) DEFAULT NULL,
  string17 varchar(100) DEFAULT NULL,
  string18 varchar(100) DEFAULT NULL,
  string19 varchar(100) DEFAULT NULL,
  string20 varchar(100) DEFAULT NULL,
  Country varchar(100) DEFAULT NULL,
  Note text,
  Hide varchar(100) DEFAULT NULL,
  Layer int(11) DEFAULT 0,
  Props varchar(100) DEFAULT NULL,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  TextureIn varchar(100) DEFAULT NULL,
  TextureOut varchar(100) DEFAULT NULL,
  SoundCode varchar(100) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  Track int(11) DEFAULT 0,
  Mood varchar(100) DEFAULT NULL,
  Voice varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_commercials (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Artist varchar(255) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  ForceField int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  KeepAspect int(11) DEFAULT 0,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  ExecutionMode int(11) DEFAULT 0,
  Props varchar(100) DEFAULT NULL,
  Content varchar(255) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  Validmonths varchar(100) DEFAULT NULL,
  validhoursweekly1 varchar(100) DEFAULT NULL,
  validhoursweekly2 varchar(100) DEFAULT NULL,
  validhoursweekly3 varchar(100) DEFAULT NULL,
  validhoursweekly4 varchar(100) DEFAULT NULL,
  validhoursweekly5 varchar(100) DEFAULT NULL,
  validhoursweekly6 varchar(100) DEFAULT NULL,
  validhoursweekly7 varchar(100) DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_programs (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  ForceField int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  KeepAspect int(11) DEFAULT 0,
  FileAudio varchar(255) DEFAULT NULL,
  RadioFileAudio varchar(255) DEFAULT NULL,
  ExecutionMode int(11) DEFAULT 0,
  Props varchar(100) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  ID_EpgCategory int(11) DEFAULT NULL,
  ID_AutomationDefault int(11) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_programs_segment (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Segment int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  Image varchar(255) DEFAULT NULL,
  ExecutionMode int(11) DEFAULT 0,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  Content varchar(255) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Fileaudio varchar(255) DEFAULT NULL,
  RadioFileaudio varchar(255) DEFAULT NULL,
  TimeExtension int(11) DEFAULT 0,
  Volume int(11) DEFAULT 100,
  VideoFPS double DEFAULT NULL,
  Note varchar(255) DEFAULT NULL,
  ID_AutomationDefault int(11) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_shows (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Code varchar(100) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  ModifyDate datetime DEFAULT NULL,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_shows_episodes (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  ModifyDate datetime DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  Image varchar(255) DEFAULT NULL,
  ValidityFrom date DEFAULT NULL,
  ValidityTo date DEFAULT NULL,
  LastPlay datetime DEFAULT NULL,
  LastPlay1 datetime DEFAULT NULL,
  LastPlay2 datetime DEFAULT NULL,
  LastPlay3 datetime DEFAULT NULL,
  CreationDate datetime DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  ID_Shows int(11) DEFAULT 0,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Channel varchar(10) DEFAULT NULL,
  ID_EpgCategory int(11) DEFAULT NULL,
  EpisodesNumber int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_shows_episodes_segment (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Segment int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  IgnoreMark int(11) DEFAULT 0,
  MediaExist tinyint(1) DEFAULT 0,
  Image varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  CopyR5 varchar(100) DEFAULT NULL,
  CopyR6 varchar(100) DEFAULT NULL,
  CopyR7 varchar(100) DEFAULT NULL,
  CopyR8 varchar(100) DEFAULT NULL,
  CopyR9 varchar(100) DEFAULT NULL,
  CopyR10 varchar(100) DEFAULT NULL,
  Content varchar(255) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_automation (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Name varchar(255) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  National varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_rules (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  `From` varchar(100) DEFAULT NULL,
  Important tinyint(1) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_compositions (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  CreationDate datetime DEFAULT NULL,
  ModifyDate datetime DEFAULT NULL,
  ImportDate datetime DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_manual_playlist (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  CreationDate datetime DEFAULT NULL,
  ModifyDate datetime DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_clock_list (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  Name varchar(255) DEFAULT NULL,
  Note text,
  RulesList varchar(100) DEFAULT NULL,
  ReplaceName varchar(100) DEFAULT NULL,
  IDAutomation int(11) DEFAULT 0,
  CreationDate datetime DEFAULT NULL,
  ModifyDate datetime DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_template (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Name varchar(255) DEFAULT NULL,
  Note text,
  RulesList varchar(100) DEFAULT NULL,
  Type int(11) DEFAULT 0,
  CreationDate datetime DEFAULT NULL,
  ModifyDate datetime DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_recyclebin (
  ID int(11) NOT NULL AUTO_INCREMENT,
  DateTimeUTC datetime DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  Source varchar(100) DEFAULT NULL,
  FilenameFrom varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_origin (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Description varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_nationality (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Description varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_programdetails (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Typology varchar(100) DEFAULT NULL,
  Details varchar(100) DEFAULT NULL,
  CodeTypology varchar(100) DEFAULT NULL,
  CodeDetails varchar(100) DEFAULT NULL,
  InformationPercentage int(11) DEFAULT 0,
  Local tinyint(1) DEFAULT 0,
  Note text,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_content_type (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Description varchar(255) DEFAULT NULL,
  CopyR3 varchar(100) DEFAULT NULL,
  CopyR4 varchar(100) DEFAULT NULL,
  CopyR2 varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_properties (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  GroupType int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_mediaconversion (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Enable tinyint(1) DEFAULT 0,
  Name varchar(255) DEFAULT NULL,
  ExtFrom varchar(100) DEFAULT NULL,
  ExtTo varchar(100) DEFAULT NULL,
  Cmd text,
  Argument text,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_epg_category (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Code varchar(100) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- What the export of a day puts in place of an element (rows of the common channel and of
-- each channel).
CREATE TABLE zn_alternative (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Table_Element varchar(50) DEFAULT NULL,
  Id_Element int(11) DEFAULT 0,
  Description varchar(255) DEFAULT NULL,
  TableQuery varchar(50) DEFAULT NULL,
  TitleQuery varchar(255) DEFAULT NULL,
  CategoryQuery varchar(100) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_colors (
  ID int(11) NOT NULL AUTO_INCREMENT,
  TableName varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  BackColor varchar(100) DEFAULT NULL,
  ForeColor varchar(100) DEFAULT NULL,
  Channel varchar(10) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The artists of each song, and the protagonists of each dcp element (with its channel).
CREATE TABLE zn_songs_artist (
  ID int(11) NOT NULL AUTO_INCREMENT,
  IdSong int(11) NOT NULL,
  Artist varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID),
  KEY IdSong (IdSong)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_dcp_protagonist (
  ID int(11) NOT NULL AUTO_INCREMENT,
  IDDcp int(11) NOT NULL,
  Protagonist varchar(255) DEFAULT NULL,
  Channel varchar(10) DEFAULT NULL,
  PRIMARY KEY (ID),
  KEY IDDcp (IDDcp)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Installation parameters; the row (Code 'lastcode', Tablename '') holds the last element
-- code handed out.
CREATE TABLE zn_parameters (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Code varchar(100) DEFAULT NULL,
  Tablename varchar(100) DEFAULT NULL,
  Value varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Packets: a song with the songs that go with it, an artist with the artists that go with
-- them.
CREATE TABLE zn_song_packet (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  IdSongOrigin int(11) DEFAULT NULL,
  IdSongSimilar int(11) DEFAULT NULL,
  Title varchar(255) DEFAULT NULL,
  Value varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_artist_packet (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Artist varchar(255) DEFAULT NULL,
  Value varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Default graphics (Type 0) and default mixes (Type 1) of each channel.
CREATE TABLE zn_settings (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  Type int(11) DEFAULT 0,
  TableName varchar(100) DEFAULT NULL,
  GroupName varchar(100) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  ID_Value int(11) DEFAULT 0,
  MixOut int(11) DEFAULT 0,
  ModeMixOut int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The rows that refer to elements, and the link rows deleted with them.

-- The daily playlists: one row per scheduled element or note of a channel's day. The
-- where-used check looks elements up by (Table_Element, ID_Element, DT_Element).
CREATE TABLE zn_playlist (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  DT_Element date DEFAULT NULL,
  Position int(11) DEFAULT 0,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  Filename varchar(255) DEFAULT NULL,
  Fileaudio varchar(255) DEFAULT NULL,
  RadioFileaudio varchar(255) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  Category varchar(100) DEFAULT NULL,
  Note text,
  ChannelDB varchar(10) DEFAULT NULL,
  RunTime int(11) DEFAULT 0,
  RunTimeEnd int(11) DEFAULT 0,
  OnAirDuration int(11) DEFAULT 0,
  OnAirMarkIn int(11) DEFAULT 0,
  OnAirMarkOut int(11) DEFAULT 0,
  Adjustable tinyint(1) DEFAULT 0,
  Suspended tinyint(1) DEFAULT 0,
  Chain tinyint(1) DEFAULT 0,
  Id_Id varchar(100) DEFAULT NULL,
  Segment int(11) DEFAULT 0,
  ID_Shows int(11) DEFAULT 0,
  ID_Episode int(11) DEFAULT 0,
  ClockBeginHour int(11) DEFAULT 0,
  SpotType int(11) DEFAULT 0,
  DT_StartAt datetime DEFAULT NULL,
  ID_Filter int(11) DEFAULT 0,
  ID_ClockElement int(11) DEFAULT 0,
  EpisodesNumber int(11) DEFAULT 0,
  BlockDays int(11) DEFAULT 0,
  BlockType int(11) DEFAULT 0,
  BlockDate date DEFAULT NULL,
  BreakDate date DEFAULT NULL,
  Errors tinyint(1) DEFAULT 0,
  Certificate varchar(50) DEFAULT NULL,
  ModifiedByUser tinyint(1) DEFAULT 0,
  CheckBit int(11) DEFAULT 0,
  ID_SourcePlaylistElement int(11) DEFAULT 0,
  IgnoredUnimportantRules tinyint(1) DEFAULT 0,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  MixIn int(11) DEFAULT 0,
  MixOut int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  Volume int(11) DEFAULT 0,
  ExecutionMode int(11) DEFAULT 0,
  FadeInOffset int(11) DEFAULT 0,
  FadeOutOffset int(11) DEFAULT 0,
  ShortMarkFadeInOffset int(11) DEFAULT 0,
  ShortMarkFadeOutOffset int(11) DEFAULT 0,
  ShortMarkMixIn int(11) DEFAULT 0,
  ShortMarkMixOut int(11) DEFAULT 0,
  RefrainFadeInOffset int(11) DEFAULT 0,
  RefrainFadeOutOffset int(11) DEFAULT 0,
  RefrainMixIn int(11) DEFAULT 0,
  RefrainMixOut int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY Day (DT_Element, Channel),
  KEY Element (Table_Element, ID_Element, DT_Element)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The status row of each stored day of a channel: its timing summary, its last change and
-- the mark of its last export to the playout.
CREATE TABLE zn_playlist_status (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  DT_Element date DEFAULT NULL,
  MissingTime int(11) DEFAULT 0,
  Exported datetime DEFAULT NULL,
  RuntimeStart int(11) DEFAULT 0,
  RuntimeEnd int(11) DEFAULT 0,
  RuntimeStartDay int(11) DEFAULT 0,
  LastUpdate datetime DEFAULT NULL,
  PRIMARY KEY (ID),
  KEY Day (DT_Element, Channel)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The elements of each clock (hour plan).
CREATE TABLE zn_clock_element (
  ID int(11) NOT NULL AUTO_INCREMENT,
  ID_Clock int(11) NOT NULL,
  Channel varchar(10) DEFAULT NULL,
  Position int(11) DEFAULT 0,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  Note text,
  Filename varchar(255) DEFAULT NULL,
  Fileaudio varchar(255) DEFAULT NULL,
  RadioFileaudio varchar(255) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  RunTime int(11) DEFAULT 0,
  Adjustable tinyint(1) DEFAULT 0,
  Suspended tinyint(1) DEFAULT 0,
  Chain tinyint(1) DEFAULT 0,
  ModifiedByUser tinyint(1) DEFAULT 0,
  ID_EpisodeSchedule int(11) DEFAULT 0,
  Segment int(11) DEFAULT 0,
  BlockDays int(11) DEFAULT 0,
  BlockType int(11) DEFAULT 0,
  SkipIfWithoutAnnounce tinyint(1) DEFAULT 0,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  MixIn int(11) DEFAULT 0,
  MixOut int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  Volume int(11) DEFAULT 100,
  ExecutionMode int(11) DEFAULT 0,
  FadeInOffset int(11) DEFAULT 0,
  FadeOutOffset int(11) DEFAULT 0,
  ShortMarkFadeInOffset int(11) DEFAULT 0,
  ShortMarkFadeOutOffset int(11) DEFAULT 0,
  ShortMarkMixIn int(11) DEFAULT 0,
  ShortMarkMixOut int(11) DEFAULT 0,
  RefrainFadeInOffset int(11) DEFAULT 0,
  RefrainFadeOutOffset int(11) DEFAULT 0,
  RefrainMixIn int(11) DEFAULT 0,
  RefrainMixOut int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ID_Clock (ID_Clock),
  KEY Element (Table_Element, ID_Element)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Which clock each template runs at which hour of which day of the week.
CREATE TABLE zn_template_week (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  ID_Template int(11) NOT NULL,
  ID_Clock int(11) DEFAULT 0,
  DayOfWeek int(11) DEFAULT 0,
  BeginHour int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ID_Template (ID_Template)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Calendar events; those of type 0 put a template on the calendar.
CREATE TABLE zn_calendar_events (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  EventType int(11) DEFAULT 0,
  ID_Element int(11) DEFAULT 0,
  StartAt datetime DEFAULT NULL,
  EndAt datetime DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The automation events on the timeline of an element.
CREATE TABLE zn_events (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Position int(11) DEFAULT 0,
  Item varchar(255) DEFAULT NULL,
  Param text,
  TimeRef int(11) DEFAULT 0,
  TimeStart int(11) DEFAULT 0,
  TimeEnd int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  TimeEnter int(11) DEFAULT 0,
  TimeExit int(11) DEFAULT 0,
  TimeShow int(11) DEFAULT 0,
  EventType int(11) DEFAULT 0,
  PosX int(11) DEFAULT 0,
  PosY int(11) DEFAULT 0,
  EventLoop tinyint(1) DEFAULT 0,
  Segment int(11) DEFAULT 0,
  Destination int(11) DEFAULT 0,
  Enable tinyint(1) DEFAULT 1,
  Hide tinyint(1) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY Element (ID_Element, Table_Element)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_rules_detail (
  ID int(11) NOT NULL AUTO_INCREMENT,
  IDRules int(11) NOT NULL,
  RuleType int(11) DEFAULT 0,
  FieldName varchar(100) DEFAULT NULL,
  Value varchar(255) DEFAULT NULL,
  ValueUndefined tinyint(1) DEFAULT NULL,
  ValueMin int(11) DEFAULT 0,
  ValueMax int(11) DEFAULT 0,
  Distance int(11) DEFAULT 0,
  MaxNumber int(11) DEFAULT 0,
  DistanceType int(11) DEFAULT 0,
  SelectionMode int(11) DEFAULT 0,
  MaxDays int(11) DEFAULT 0,
  ApplyTo int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY IDRules (IDRules)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_compositions_detail (
  ID int(11) NOT NULL AUTO_INCREMENT,
  IDComposition int(11) NOT NULL,
  Position int(11) DEFAULT 0,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  Mode varchar(2) DEFAULT NULL,
  Command varchar(50) DEFAULT NULL,
  ValidityTime int(11) DEFAULT 0,
  Chain tinyint(1) DEFAULT 0,
  ValidityDayOfWeek int(11) DEFAULT 0,
  ValidityGroup int(11) DEFAULT 0,
  GainDB int(11) DEFAULT 0,
  Agc tinyint(1) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY IDComposition (IDComposition)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_manual_playlist_detail (
  ID int(11) NOT NULL AUTO_INCREMENT,
  ID_Parent int(11) NOT NULL,
  Position int(11) DEFAULT 0,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  Note text,
  Category varchar(100) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  Adjustable tinyint(1) DEFAULT 0,
  Chain tinyint(1) DEFAULT 0,
  ModifiedByUser tinyint(1) DEFAULT 0,
  IntermissionType int(11) DEFAULT 0,
  IntermissionStartAt int(11) DEFAULT 0,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  MixIn int(11) DEFAULT 0,
  MixOut int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  Volume int(11) DEFAULT 100,
  ExecutionMode int(11) DEFAULT 0,
  FadeInOffset int(11) DEFAULT 0,
  FadeOutOffset int(11) DEFAULT 0,
  ShortMarkFadeInOffset int(11) DEFAULT 0,
  ShortMarkFadeOutOffset int(11) DEFAULT 0,
  ShortMarkMixIn int(11) DEFAULT 0,
  ShortMarkMixOut int(11) DEFAULT 0,
  RefrainFadeInOffset int(11) DEFAULT 0,
  RefrainFadeOutOffset int(11) DEFAULT 0,
  RefrainMixIn int(11) DEFAULT 0,
  RefrainMixOut int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ID_Parent (ID_Parent)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Which users may edit which clocks.
CREATE TABLE zn_user_clock_rights (
  ID int(11) NOT NULL AUTO_INCREMENT,
  UserID int(11) NOT NULL,
  ClockID int(11) NOT NULL,
  EditScheduler tinyint(1) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The scheduling periods of each commercial.
CREATE TABLE zn_commercials_scheduling (
  ID int(11) NOT NULL AUTO_INCREMENT,
  IDCommercial int(11) NOT NULL,
  Channel varchar(10) DEFAULT NULL,
  DateStart date DEFAULT NULL,
  DateEnd date DEFAULT NULL,
  Days varchar(7) DEFAULT NULL,
  TimeList varchar(255) DEFAULT NULL,
  Priority int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY IDCommercial (IDCommercial)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Shows: their clock elements, segments and episode schedule lists.
CREATE TABLE zn_shows_clock_element (
  ID int(11) NOT NULL AUTO_INCREMENT,
  ID_Clock int(11) NOT NULL,
  Channel varchar(10) DEFAULT NULL,
  Position int(11) DEFAULT 0,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  Category varchar(100) DEFAULT NULL,
  Note text,
  Filename varchar(255) DEFAULT NULL,
  Fileaudio varchar(255) DEFAULT NULL,
  RadioFileaudio varchar(255) DEFAULT NULL,
  Duration int(11) DEFAULT 0,
  RunTime int(11) DEFAULT 0,
  Adjustable tinyint(1) DEFAULT 0,
  Suspended tinyint(1) DEFAULT 0,
  Chain tinyint(1) DEFAULT 0,
  ModifiedByUser tinyint(1) DEFAULT 0,
  ID_EpisodeSchedule int(11) DEFAULT 0,
  Segment int(11) DEFAULT 0,
  BlockDays int(11) DEFAULT 0,
  BlockType int(11) DEFAULT 0,
  SkipIfWithoutAnnounce tinyint(1) DEFAULT 0,
  MarkIn int(11) DEFAULT 0,
  MarkOut int(11) DEFAULT 0,
  Intro int(11) DEFAULT 0,
  Outtro int(11) DEFAULT 0,
  RefrainIn int(11) DEFAULT 0,
  RefrainOut int(11) DEFAULT 0,
  MixIn int(11) DEFAULT 0,
  MixOut int(11) DEFAULT 0,
  ShortMarkIn int(11) DEFAULT 0,
  ShortMarkOut int(11) DEFAULT 0,
  Volume int(11) DEFAULT 100,
  ExecutionMode int(11) DEFAULT 0,
  FadeInOffset int(11) DEFAULT 0,
  FadeOutOffset int(11) DEFAULT 0,
  ShortMarkFadeInOffset int(11) DEFAULT 0,
  ShortMarkFadeOutOffset int(11) DEFAULT 0,
  ShortMarkMixIn int(11) DEFAULT 0,
  ShortMarkMixOut int(11) DEFAULT 0,
  RefrainFadeInOffset int(11) DEFAULT 0,
  RefrainFadeOutOffset int(11) DEFAULT 0,
  RefrainMixIn int(11) DEFAULT 0,
  RefrainMixOut int(11) DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ID_Clock (ID_Clock)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- A show's segments by number, with the automation event each one starts.
CREATE TABLE zn_shows_segment (
  ID int(11) NOT NULL AUTO_INCREMENT,
  ID_Shows int(11) NOT NULL,
  SegmentNumber int(11) DEFAULT 0,
  ID_Automation int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_shows_episodes_schedule_list (
  ID int(11) NOT NULL AUTO_INCREMENT,
  ID_Shows int(11) NOT NULL,
  Channel varchar(10) DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  Name varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE zn_shows_episodes_schedule_element (
  ID int(11) NOT NULL AUTO_INCREMENT,
  ID_Element int(11) NOT NULL,
  ID_Episode int(11) DEFAULT 0,
  Position int(11) DEFAULT 0,
  Scheduled datetime DEFAULT NULL,
  EpisodesNumber int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
