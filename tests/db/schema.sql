-- The shared tables and the prefixed catalog tables (prefix "zn", InnoDB) that the built
-- code touches, loaded into the test schema by scripts/test. It grows with the code.
SET NAMES utf8mb4;
