/*
 * Declares the tracer form, which is constructed from the application object alone.
 */
#pragma once

#include "core/Form.h"

class Tfrm_tracer : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_tracer(core::App& app);
};
