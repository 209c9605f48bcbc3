#include "core/ULayarClient.h"

// Queue-entry marks come with their own change; the popup item exists already.
void TFLayarClient::idakAda1Click() {}
