/*
 * Checks that makeApp creates the backup and restore forms with their window titles, and that the
 * backup form stays hidden.
 */
#include "core/App.h"
#include "forms/uBackup.h"
#include "forms/uRestore.h"
#include "support/AppFixture.h"

namespace {

class PlaceholderForms : public testing_support::AppFixture {};

TEST_F(PlaceholderForms, BackupAndRestoreAreEmptyFormsWithTheirTitles) {
    makeApp();
    EXPECT_EQ(app->frm_backup->windowTitle(), QStringLiteral("Backup Database"));
    EXPECT_EQ(app->frm_restore->windowTitle(), QStringLiteral("Restore Database"));
    EXPECT_FALSE(app->frm_backup->isVisible());
}

} // namespace
