/*
 * Builds the backup form with its object name and title.
 */
#include "forms/uBackup.h"

Tfrm_backup::Tfrm_backup(core::App& app) : core::Form(app, QStringLiteral("frm_backup")) {
    setWindowTitle(QStringLiteral("Backup Database"));
}
