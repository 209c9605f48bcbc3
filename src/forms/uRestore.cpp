/*
 * Builds the empty database-restore form, setting only its window title.
 */
#include "forms/uRestore.h"

Tfrm_restore::Tfrm_restore(core::App& app) : core::Form(app, QStringLiteral("frm_restore")) {
    setWindowTitle(QStringLiteral("Restore Database"));
}
