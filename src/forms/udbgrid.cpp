#include "forms/udbgrid.h"

#include <QHeaderView>

TDBGrid::TDBGrid(QWidget* parent) : platform::DataGrid(parent) {}

void TDBGrid::SetRowHeight(int pixels) { verticalHeader()->setDefaultSectionSize(pixels); }
