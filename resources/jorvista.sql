-- The database the app ships with. The app copies it into Documents on first use and never
-- issues CREATE TABLE itself, so a change here reaches only new installs.
-- Columns are in the order the row models declare them. Required columns carry no NOT NULL:
-- the row models decide whether a row is complete, and a row that is not is skipped on reading.

-- The app's mark ("JVST"): a file at the database's path without it, and without exactly these
-- tables and columns, is not the app's.
PRAGMA application_id = 1247171412;

-- The signed-in user (at most one row).
CREATE TABLE uc_user (
    id INTEGER PRIMARY KEY,
    uid TEXT,
    username TEXT,
    email TEXT,
    phone_zone TEXT,
    phone TEXT,
    create_time TEXT,
    status INTEGER,
    nick_name TEXT,
    avatar_large TEXT,
    avatar_small TEXT,
    gender INTEGER,
    address_normal TEXT
);

-- The user's token (at most one row). Both tokens are stored sealed, as text.
CREATE TABLE uc_access_token (
    access_token TEXT NOT NULL PRIMARY KEY,
    uid TEXT,
    refresh_token TEXT,
    token_type TEXT,
    expires_in INTEGER,
    scope TEXT,
    create_time TEXT,
    update_time TEXT
);

-- Clips recorded on this device. video_id is the row id, never reused: it also names the
-- clip's cover in the image cache.
CREATE TABLE jv_videos (
    video_id INTEGER PRIMARY KEY AUTOINCREMENT,
    video_name TEXT,
    create_time TEXT,
    lat REAL,
    lng REAL,
    qn_bucket INTEGER,
    qn_key TEXT
);

-- Comments this device marked useful.
CREATE TABLE cmnt_useful (
    cmnt_id INTEGER PRIMARY KEY
);
