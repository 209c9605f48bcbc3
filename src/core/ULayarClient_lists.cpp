/*
 * List building, list binding and the grid, button, radio and search handlers of TFLayarClient;
 * every body here is empty, so calling any of them has no effect.
 */
#include "core/ULayarClient.h"

void TFLayarClient::buildLists() {}
void TFLayarClient::bindListHandlers() {}
void TFLayarClient::Button5Click() {}
void TFLayarClient::Button7Click() {}
void TFLayarClient::chk_tampilClick() {}
void TFLayarClient::RzRadioButton1Click() {}
void TFLayarClient::RzRadioButton2Click() {}
void TFLayarClient::VolgaDBGrid1CellClick() {}
void TFLayarClient::VolgaDBGrid1ColEnter() {}
void TFLayarClient::VolgaDBGrid2CellClick() {}
void TFLayarClient::VolgaDBGrid2ColEnter() {}
void TFLayarClient::VolgaDBGrid3CellClick() {}
void TFLayarClient::dbgrdVolgaDBGrid4CellClick() {}
void TFLayarClient::btn_cariClick() {}
void TFLayarClient::edt_cariKeyPress(QChar) {}
