/*
 * Defines the destructor of the vehicle module interface outside its class.
 */
#include "host/VehicleIntf.h"

namespace korvel {

IVehicleModule::~IVehicleModule() = default;

} // namespace korvel
