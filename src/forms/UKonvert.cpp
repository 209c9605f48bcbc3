#include "forms/UKonvert.h"

// Only names the form and sets its title; it creates no controls.
Tfrm_konvert::Tfrm_konvert(core::App& app) : core::Form(app, QStringLiteral("frm_konvert")) {
    setWindowTitle(QStringLiteral("Konversi Data Pasien"));
}
