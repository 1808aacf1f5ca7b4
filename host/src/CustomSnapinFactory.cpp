/*
 * Supplies the defaulted constructor and destructor of the snap-in factory class.
 */
#include "host/CustomSnapinFactory.h"

namespace korvel {

TCustomSnapinFactory::TCustomSnapinFactory() = default;

TCustomSnapinFactory::~TCustomSnapinFactory() = default;

} // namespace korvel
