/*
 * Answers a snap-in's getters straight from its member fields, with no loading, computing or
 * checking on the way, and keeps the console it was made for.
 */
#include "host/CustomSnapin.h"

namespace korvel {

TCustomSnapin::TCustomSnapin(IConsole *console) : FConsole(console) {}

TCustomSnapin::~TCustomSnapin() = default;

dataset::Query *TCustomSnapin::GetDataSet() { return FDataSet; }
std::string TCustomSnapin::GetDescription() { return FDescription; }
QImage TCustomSnapin::GetImage() { return FImage; }
std::string TCustomSnapin::GetName() { return FName; }
std::int32_t TCustomSnapin::GetSnapinType() { return FSnapinType; }

} // namespace korvel
