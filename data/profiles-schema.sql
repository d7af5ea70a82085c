-- Schema of the profile database shipped as qlform_db.db. The program never
-- creates or alters tables; it expects exactly these.
--
-- Text columns use the default collation so that a database opened without
-- the program's own SQL functions still answers every query.
-- AUTOINCREMENT keeps an id from being handed out twice: rows that older
-- versions left behind for a deleted profile can never attach themselves to
-- a new one.
-- No column is declared BLOB: such columns are read back as raw bytes.

PRAGMA encoding = "UTF-8";
PRAGMA auto_vacuum = 0;

CREATE TABLE qf_profiles (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT,
    description TEXT
);

CREATE TABLE qf_profile_autofill (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    id_profile   INTEGER NOT NULL,
    int_name     TEXT,
    disp_name    TEXT,
    tag_name     TEXT,
    tag_value    TEXT,
    control_name TEXT
);
CREATE INDEX qf_profile_autofill_by_profile ON qf_profile_autofill (id_profile);

CREATE TABLE qf_profile_autofill_default (
    id           INTEGER PRIMARY KEY,
    int_name     TEXT,
    disp_name    TEXT,
    tag_name     TEXT,
    control_name TEXT
);

CREATE TABLE qf_profile_custom (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    id_profile INTEGER NOT NULL,
    tag_name   TEXT,
    tag_value  TEXT
);
CREATE INDEX qf_profile_custom_by_profile ON qf_profile_custom (id_profile);
