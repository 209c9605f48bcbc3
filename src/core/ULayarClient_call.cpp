/*
 * TFLayarClient's click handlers; only Ulang1Click does anything, by pressing BitUlang in code.
 */
#include "core/ULayarClient.h"

void TFLayarClient::BitUlangClick() {}
void TFLayarClient::Ulang1Click() { BitUlang->click(); }
void TFLayarClient::Button6Click() {}
void TFLayarClient::dbgrdVolgaDBGrid4ActionClick(int) {}
void TFLayarClient::lewat1Click() {}
