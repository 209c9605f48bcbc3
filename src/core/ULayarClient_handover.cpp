#include "core/ULayarClient.h"

// Re-codes the rows of a re-registration after the queue registration form
// has saved; the hand-over chain fills it in.
void TFLayarClient::btn6Click() {}
