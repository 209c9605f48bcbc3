#include "core/ULayarClient.h"

void TFLayarClient::cbb1Select() {}
void TFLayarClient::cbb2Select() {}
