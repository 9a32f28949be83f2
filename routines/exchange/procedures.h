#pragma once
// The exported procedures of data exchange and maintenance, opened by the menu program.

// Comma-delimited import and export, one window per file kind.
void WIN_IMPORTINVENTORY();
void WIN_IMPORTCUSTOMER();
void WIN_IMPORTVENDOR();
void WIN_IMPORTBUSINESSEXPENSE();
void WIN_IMPORTCHECKBOOK();
void WIN_IMPORTCUSTOMERFINANCE();
void WIN_IMPORTVENDORFINANCE();
void WIN_EXPORTINVENTORY();
void WIN_EXPORTBUSINESSEXPENSE();
void WIN_EXPORTCHECKBOOK();
void WIN_EXPORTCUSTOMER();
void WIN_EXPORTCUSTOMERFINANCE();
void WIN_EXPORTVENDOR();
void WIN_EXPORTVENDORFINANCE();

// Backup and restore of the data folder.
void WIN_ARCHIVEBACKUPDATAFILE();
void WIN_ARCHIVERESTOREDATAFILE();
// The backup the company setup's "Backup Data Files when exiting Program." asks for: the menu
// program runs it as it ends; nothing when the box is clear.
void WIN_BACKUPONEXIT();

// The year-end closeout.
void WIN_EOFY();

// File maintenance.
void WIN_FILEMAINTENANCE();
