/*
 * Builds the empty tracer form, setting only its window title.
 */
#include "forms/uTracer.h"

Tfrm_tracer::Tfrm_tracer(core::App& app) : core::Form(app, QStringLiteral("frm_tracer")) {
    setWindowTitle(QStringLiteral("Tracer"));
}
