#pragma once

#include "core/CallerScreen.h"

#include <QObject>

class TFLayarClient;

namespace desk {

// Makes the caller screen reachable by the forms below it as a
// core::CallerScreen; the link belongs to the screen. Returns it.
core::CallerScreen* linkCallerScreen(TFLayarClient& screen);

} // namespace desk
