#pragma once

#include "core/App.h"
#include "platform/ui/Printer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

// A fresh database, a working folder with a settings file that points at it,
// scripted dialogs, and Apps made on demand for any deliverable.
class AppFixture : public ::testing::Test {
protected:
    AppFixture();
    ~AppFixture() override;

    // Writes the [db] section for the test database into the settings file.
    void writeDatabaseSettings();
    QString settingsPath() const { return workDir.filePath(QStringLiteral("koneksi.jjk")); }
    QString workPath(const QString& name) const { return workDir.filePath(name); }
    // Makes an App; with createForms the form set exists (and the first connection is made).
    core::App& makeApp(core::Deliverable deliverable = core::Deliverable::TandroReg_u3_2024,
                       bool createForms = true);

    TestDatabase db;
    QTemporaryDir workDir;
    ScriptedDialogs dialogs;
    // Printed reports become an image in the work folder; no test reaches a printer.
    platform::FilePrinter printer{workDir.filePath(QStringLiteral("printed.png"))};
    platform::InstalledPrinter installedPrinter{printer};
    std::unique_ptr<core::App> app;
    int quitCount = 0;
    int startedInstances = 0;

private:
    QString m_previousDir;
};

} // namespace testing_support
