/*
 * Defines the destructor of the transport module interface outside its class.
 */
#include "host/TransportIntf.h"

namespace korvel {

ITransportModule::~ITransportModule() = default;

} // namespace korvel
