-- The card database on SQLite. Text columns use the NORDIC collation that
-- the program registers on every connection (case folding with Å Ä Ö).

CREATE TABLE IF NOT EXISTS "Data" (
    "CardID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "PersonID" INTEGER,
    "Status" INTEGER,
    "ProdStatus" INTEGER,
    "Group" NVARCHAR(50) COLLATE NORDIC,
    "Layout" NVARCHAR(100) COLLATE NORDIC,
    "CardNumber" NVARCHAR(50) COLLATE NORDIC,
    "ValidFrom" DATE,
    "ValidTo" DATE,
    "Created" DATETIME,
    "Changed" DATETIME,
    "Printed" DATETIME,
    "User" NVARCHAR(50) COLLATE NORDIC,
    "Delivered" DATE,
    "Invoiced" DATE,
    "Extra" NVARCHAR(255) COLLATE NORDIC,
    "ExtPersonID" NVARCHAR(50) COLLATE NORDIC,
    "ExtSync" SMALLINT,
    "ClientName" NVARCHAR(100) COLLATE NORDIC,
    "ClientNumber" NVARCHAR(100) COLLATE NORDIC,
    "Ref" NVARCHAR(100) COLLATE NORDIC,
    "Contact" NVARCHAR(100) COLLATE NORDIC,
    "Email" NVARCHAR(100) COLLATE NORDIC,
    "Telephone" NVARCHAR(100) COLLATE NORDIC,
    "Mobile" NVARCHAR(100) COLLATE NORDIC,
    "AddressRef" NVARCHAR(100) COLLATE NORDIC,
    "CoAddress" NVARCHAR(100) COLLATE NORDIC,
    "StreetAddress" NVARCHAR(100) COLLATE NORDIC,
    "PostalAddress" NVARCHAR(100) COLLATE NORDIC,
    "Country" NVARCHAR(100) COLLATE NORDIC,
    "DelAddressRef" NVARCHAR(100) COLLATE NORDIC,
    "DelCoAddress" NVARCHAR(100) COLLATE NORDIC,
    "DelStreetAddress" NVARCHAR(100) COLLATE NORDIC,
    "DelPostalAddress" NVARCHAR(100) COLLATE NORDIC,
    "DelCountry" NVARCHAR(100) COLLATE NORDIC,
    "Field1" NVARCHAR(100) COLLATE NORDIC,
    "Field2" NVARCHAR(100) COLLATE NORDIC,
    "Field3" NVARCHAR(100) COLLATE NORDIC,
    "Field4" NVARCHAR(100) COLLATE NORDIC,
    "Field5" NVARCHAR(100) COLLATE NORDIC
);

CREATE INDEX IF NOT EXISTS "Data_PersonID" ON "Data" ("PersonID");

-- Card-number lookups compare with the column's NORDIC collation.
CREATE INDEX IF NOT EXISTS "Data_CardNumber" ON "Data" ("CardNumber");

CREATE TABLE IF NOT EXISTS "Images" (
    "PersonID" INTEGER NOT NULL,
    "Photo" BLOB,
    "PhotoMini" BLOB,
    "PhotoDate" DATETIME,
    "Signature" BLOB,
    "SignatureMini" BLOB,
    "SignatureDate" DATETIME
);

CREATE UNIQUE INDEX IF NOT EXISTS "Images_PersonID" ON "Images" ("PersonID");

CREATE TABLE IF NOT EXISTS "Notes" (
    "NoteID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "NoteType" INTEGER,
    "ID" INTEGER,
    "Data" NTEXT COLLATE NORDIC
);

CREATE INDEX IF NOT EXISTS "Notes_ID" ON "Notes" ("NoteType", "ID");

-- One card note per card and one person note per person (long setting
-- values, type 10, all have ID -1 and are addressed by NoteID).
CREATE UNIQUE INDEX IF NOT EXISTS "Notes_Key" ON "Notes" ("NoteType", "ID") WHERE "NoteType" <> 10;

CREATE TABLE IF NOT EXISTS "Log" (
    "LogID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Event" INTEGER,
    "CardID" INTEGER,
    "Client" NVARCHAR(12) COLLATE NORDIC,
    "LogDate" DATETIME,
    "LogUser" NVARCHAR(50) COLLATE NORDIC
);

CREATE TABLE IF NOT EXISTS "Settings" (
    "settingID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Workstation" NVARCHAR(100) COLLATE NORDIC NOT NULL DEFAULT '',
    "Section" NVARCHAR(100) COLLATE NORDIC NOT NULL DEFAULT '',
    "Name" NVARCHAR(100) COLLATE NORDIC NOT NULL DEFAULT '',
    "Value" NTEXT COLLATE NORDIC
);

CREATE TABLE IF NOT EXISTS "System" (
    "Name" NVARCHAR(100) COLLATE NORDIC NOT NULL DEFAULT '',
    "Value" NTEXT COLLATE NORDIC
);

CREATE TABLE IF NOT EXISTS "Fields" (
    "FieldID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Name" NVARCHAR(100) COLLATE NORDIC NOT NULL DEFAULT '',
    "Display" NVARCHAR(100) COLLATE NORDIC,
    "Width" INTEGER,
    "OrderIndex" INTEGER,
    "Visible" BIT,
    "propSettings" NTEXT COLLATE NORDIC,
    "propData" NTEXT COLLATE NORDIC
);

CREATE UNIQUE INDEX IF NOT EXISTS "Settings_Key" ON "Settings" ("Workstation" COLLATE NORDIC, "Section" COLLATE NORDIC, "Name" COLLATE NORDIC);

CREATE UNIQUE INDEX IF NOT EXISTS "System_Name" ON "System" ("Name" COLLATE NORDIC);

CREATE UNIQUE INDEX IF NOT EXISTS "Fields_Name" ON "Fields" ("Name" COLLATE NORDIC);

-- The program's own: what an application import stored, by the file's
-- name, the stamp of its bytes, how it was read and the application's place,
-- with the token of the import folder whose run took it ('' for none), kept
-- until no run works in that folder and the file's bytes are gone from it
-- (no table list shows it). Names compare exactly. The place leads the key,
-- so that an insert's search compares numbers.
CREATE TABLE IF NOT EXISTS "PermitImportTaken" (
    "FileName" NVARCHAR(255) COLLATE BINARY NOT NULL,
    "FileSize" BIGINT NOT NULL,
    "Stamp" NVARCHAR(64) COLLATE BINARY NOT NULL,
    "ReadAs" NVARCHAR(255) COLLATE BINARY NOT NULL,
    "Place" INTEGER NOT NULL,
    "CardID" INTEGER,
    "Folder" NVARCHAR(64) COLLATE BINARY NOT NULL DEFAULT ''
);

CREATE UNIQUE INDEX IF NOT EXISTS "PermitImportTaken_Key" ON "PermitImportTaken" ("Place", "FileName", "Stamp", "ReadAs", "FileSize");
